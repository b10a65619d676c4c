/*
 * Checks switching the app's language: names map to indexes and back, and loading a language
 * changes the translated texts, stores the name in the config and emits languageChanged. Every
 * test works on the one shared LanguageTranslator, so a language loaded by one test is still
 * active in the next. Tests that depend on the starting language therefore load it themselves.
 * Texts are looked up both directly and through a QML binding, which needs the translator to know
 * the engine.
 */
#include "app/languagetranslator.h"
#include "config/configagent.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

class TestLanguageTranslator : public QObject
{
    Q_OBJECT
private:
    LanguageTranslator &translator() { return LanguageTranslator::instance(); }

private slots:
    // Qt derives its default settings and data locations from these two names, so they are set
    // before any test loads a language.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("Orvale"));
        QCoreApplication::setApplicationName(QStringLiteral("Tavimo"));
    }

    void indexAndName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::newRow("English") << "English" << 0;
        QTest::newRow("Japanese") << "Japanese" << 1;
        QTest::newRow("Korean") << "Korean" << 9;
        QTest::newRow("ChineseSimp") << "ChineseSimp" << 10;
        // Names are matched with their case. An unknown name gives 0, which is also the index of
        // English.
        QTest::newRow("lower case is unknown") << "english" << 0;
        QTest::newRow("unknown") << "Klingon" << 0;
    }
    void indexAndName()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QCOMPARE(translator().getLanguageInt(name), index);
    }

    // 10 is still a language; 11 and -1 lie just outside the range and fall back to English.
    void nameForIndex()
    {
        QCOMPARE(translator().getLanguageString(7), QStringLiteral("ChineseTrad"));
        QCOMPARE(translator().getLanguageString(10), QStringLiteral("ChineseSimp"));
        QCOMPARE(translator().getLanguageString(11), QStringLiteral("English"));
        QCOMPARE(translator().getLanguageString(-1), QStringLiteral("English"));
    }

    void loadSwitchesTextsStoresAndAnnounces_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("settingsTitle");
        QTest::addColumn<QString>("fileDialogOpen"); // Qt's own text, from the system's catalogue
        QTest::newRow("Chinese") << "ChineseSimp" << 10 << QStringLiteral("常规设置") << QStringLiteral("打开(&O)");
        QTest::newRow("English") << "English" << 0 << "General Settings" << "&Open";
        // Korean has no catalogue: English texts, Qt's too, but the choice is still kept.
        QTest::newRow("Korean") << "Korean" << 9 << "General Settings" << "&Open";
        // The index and the texts fall back to English, but the config and the signal carry
        // "Klingon" unchanged.
        QTest::newRow("unknown name kept as given") << "Klingon" << 0 << "General Settings" << "&Open";
    }
    void loadSwitchesTextsStoresAndAnnounces()
    {
        QFETCH(QString, lang);
        QFETCH(int, index);
        QFETCH(QString, settingsTitle);
        QFETCH(QString, fileDialogOpen);

        // Start from Chinese so that a switch to English shows.
        translator().loadLanguage(QStringLiteral("ChineseSimp"));
        // Created after the first load, so the single signal counted below belongs to the switch
        // under test.
        QSignalSpy changed(&translator(), &LanguageTranslator::languageChanged);
        translator().loadLanguage(lang);

        QCOMPARE(QCoreApplication::translate("SettingsDialog", "General Settings"), settingsTitle);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "&Open"), fileDialogOpen);
        // Read through a new ConfigAgent, so the check looks at the stored value and not at the
        // translator.
        QCOMPARE(ConfigAgent().getConfig(QStringLiteral("language")), lang);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), index);
        QCOMPARE(changed.at(0).at(1).toString(), lang);
    }

    void boundTextsFollowTheLanguage()
    {
        QQmlEngine engine;
        // The translator needs the engine to have bindings evaluated again after a switch; without
        // that the text would keep its first value.
        translator().setEngine(&engine);
        QQmlComponent component(&engine);
        // qsTr() takes its context from the file name in the URL, here "MenuDialog". Another name
        // would miss the catalogue entry for "Support". The QML itself comes from the string.
        component.setData("import QtQml 2.14\nQtObject { property string text: qsTr(\"Support\") }",
                          QUrl(QStringLiteral("qrc:/dialog/MenuDialog.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));

        translator().loadLanguage(QStringLiteral("ChineseSimp"));
        QCOMPARE(object->property("text").toString(), QStringLiteral("技术支持"));
        translator().loadLanguage(QStringLiteral("English"));
        QCOMPARE(object->property("text").toString(), QStringLiteral("Support"));
        // The translator outlives this local engine, so it must let go of the pointer before the
        // engine is destroyed.
        translator().setEngine(nullptr);
    }
};

QTEST_MAIN(TestLanguageTranslator)
#include "tst_languagetranslator.moc"
