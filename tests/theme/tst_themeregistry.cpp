/*
 * Writes small theme folders to a temporary directory, loads them through the one shared registry
 * and checks which theme, groups and signals result. The registry keeps its theme from one case to
 * the next, so each case loads what it needs before it looks. The last cases load the Light theme
 * from the program's resources and check sample values and that its pictures exist.
 */
#include "theme/themelookup.h"
#include "theme/themeregistry.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// Loading a theme from its folder: main.ini names the class files, the first path that holds
// the theme wins, a missing theme keeps the one loaded before. Also the Light theme shipped
// in the resources.
class TestThemeRegistry : public QObject
{
    Q_OBJECT
private:
    // Filled once by initTestCase and only read afterwards; the folder goes when the test object
    // does.
    QTemporaryDir m_dir;

    void write(const QString &relative, const QByteArray &text)
    {
        const QString path = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        // A failed QVERIFY leaves only this helper: the case is marked as failed, but its caller
        // runs on. The file is closed, and so flushed, when it goes out of scope at the end.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    static QString value(const QString &className, const QString &group, const QString &key)
    {
        // Looks in the normal state of whatever theme is loaded now; "-" stands for no value.
        const auto found = themeValue(ThemeRegistry::instance().classGroups(className), group,
                                      QStringLiteral("normal"), key);
        return found.value_or(QStringLiteral("-"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // missing.ini is named here but not written, which gives XText a class entry without a
        // file.
        write("first/Dark/main.ini", "[CONTROLS]\nXRectangle = rect.ini\nXText = missing.ini\n");
        // Two [bg] groups in one file: the later one must win, so #222222 is the colour that marks
        // this folder. The same theme under "second" has #333333.
        write("first/Dark/rect.ini", "[bg]\ncolor = #111111\n[bg]\ncolor = #222222\n");
        write("second/Dark/main.ini", "[CONTROLS]\nXRectangle = rect.ini\n");
        write("second/Dark/rect.ini", "[bg]\ncolor = #333333\n");
        write("second/Other/main.ini", "[CONTROLS]\nXImage = image.ini\n");
        write("second/Other/image.ini", "[logo]\nsource = qrc:/images/logo.ico\n");
    }

    void paths_data()
    {
        QTest::addColumn<QStringList>("paths");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QString>("color");

        const QString first = m_dir.filePath("first");
        const QString second = m_dir.filePath("second");
        // Each row loads a theme called Dark, so the colour alone tells which folder it was read
        // from.
        QTest::newRow("plain folder, later group replaces") << QStringList{first} << "Dark" << "#222222";
        QTest::newRow("file address") << QStringList{QUrl::fromLocalFile(second).toString()} << "Dark" << "#333333";
        QTest::newRow("first path holding the theme wins") << QStringList{first, second} << "Dark" << "#222222";
        QTest::newRow("paths without the theme are passed over")
            << QStringList{m_dir.filePath("nowhere"), second} << "Dark" << "#333333";
    }
    void paths()
    {
        QFETCH(QStringList, paths);
        QFETCH(QString, theme);
        QFETCH(QString, color);
        // The spy must exist before load, or the signal would be missed. One signal is expected
        // even when the theme loaded before has the same name.
        QSignalSpy changed(&ThemeRegistry::instance(), &ThemeRegistry::themeChanged);
        QVERIFY(ThemeRegistry::instance().load(paths, theme));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ThemeRegistry::instance().themeName(), theme);
        QCOMPARE(value("XRectangle", "bg", "color"), color);
    }

    void classWithoutItsFileHasNoGroups()
    {
        // Loading succeeds although one class file is missing. A class without its file and a
        // class main.ini does not name both give an empty set of groups.
        QVERIFY(ThemeRegistry::instance().load({m_dir.filePath("first")}, "Dark"));
        QVERIFY(ThemeRegistry::instance().classGroups("XText").isEmpty());
        QVERIFY(ThemeRegistry::instance().classGroups("NotAClass").isEmpty());
    }

    void missingThemeKeepsTheLoadedOne()
    {
        // A known theme is loaded first, so that name and colour can show that the failed load
        // changed nothing and sent no signal.
        QVERIFY(ThemeRegistry::instance().load({m_dir.filePath("second")}, "Dark"));
        QSignalSpy changed(&ThemeRegistry::instance(), &ThemeRegistry::themeChanged);
        QVERIFY(!ThemeRegistry::instance().load({m_dir.filePath("second")}, "Light"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(ThemeRegistry::instance().themeName(), QStringLiteral("Dark"));
        QCOMPARE(value("XRectangle", "bg", "color"), QStringLiteral("#333333"));
    }

    void newThemeDropsTheOldClasses()
    {
        // Other names only XImage. Had the classes of the theme loaded before been kept,
        // XRectangle would still have its groups here.
        QVERIFY(ThemeRegistry::instance().load({m_dir.filePath("second")}, "Other"));
        QVERIFY(ThemeRegistry::instance().classGroups("XRectangle").isEmpty());
        QCOMPARE(value("XImage", "logo", "source"), QStringLiteral("qrc:/images/logo.ico"));
    }

    void lightThemeFromTheResources_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("rectangle") << "XRectangle" << "main_dialog_layout_bg" << "color" << "#9ED337";
        QTest::newRow("border") << "XRectangle" << "dropdown_border_color_active" << "border.color" << "#02C160";
        QTest::newRow("text") << "XText" << "style_clickable_14" << "color" << "#3BA08C";
        QTest::newRow("image") << "XImage" << "setting_dropdown_icon" << "source" << "qrc:/images/dialog/icon_xiala.png";
        QTest::newRow("image button") << "XImageButton" << "main_topbar_imagebutton_close" << "pressColor" << "#FFFF3456";
    }
    void lightThemeFromTheResources()
    {
        QFETCH(QString, className);
        QFETCH(QString, group);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QVERIFY(ThemeRegistry::instance().load({QStringLiteral("qrc:/themes/")}, QStringLiteral("Light")));
        QCOMPARE(value(className, group, key), expected);
    }

    // Every picture the Light theme names is in the resources.
    void lightThemePicturesExist()
    {
        QVERIFY(ThemeRegistry::instance().load({QStringLiteral("qrc:/themes/")}, QStringLiteral("Light")));
        int checked = 0;
        for (const QString &className : {QStringLiteral("XImage"), QStringLiteral("XImageButton")}) {
            const ThemeGroups &groups = ThemeRegistry::instance().classGroups(className);
            for (const ThemeGroup &group : groups) {
                for (auto it = group.cbegin(); it != group.cend(); ++it) {
                    if (!it.value().startsWith(QLatin1String("qrc:")))
                        continue;
                    // QFile knows resources by a leading colon, not by the qrc scheme:
                    // "qrc:/images/logo.ico" has the path "/images/logo.ico" and becomes
                    // ":/images/logo.ico".
                    const QString file = QLatin1Char(':') + QUrl(it.value()).path();
                    QVERIFY2(QFile::exists(file), qPrintable(file));
                    ++checked;
                }
            }
        }
        // Without a minimum the case would pass when the theme had no pictures or its classes came
        // back empty.
        QVERIFY(checked >= 16);
    }
};

QTEST_GUILESS_MAIN(TestThemeRegistry)
#include "tst_themeregistry.moc"
