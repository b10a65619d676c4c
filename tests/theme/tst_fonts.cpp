#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QXmlStreamReader>
#include <QtTest>

// The interface fonts in the resources, registered as the documents' font loaders do: the
// family and weight the text widgets ask for find each of them, and each draws every
// character of every interface text in the translation catalogues, so no text shows boxes.
class TestFonts : public QObject
{
    Q_OBJECT
private:
    static QString catalogueTexts()
    {
        QString texts;
        const QDir languages(testenv::sourceDir() + QStringLiteral("/qml/language"));
        for (const QString &name : languages.entryList({QStringLiteral("*.ts")})) {
            QFile file(languages.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QXmlStreamReader xml(&file);
            while (xml.readNextStartElement() || !xml.atEnd()) {
                if (xml.isStartElement()
                    && (xml.name() == QLatin1String("source") || xml.name() == QLatin1String("translation")))
                    texts += xml.readElementText();
                else
                    xml.readNext();
            }
        }
        return texts;
    }

private slots:
    void fonts_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("weight");
        QTest::newRow("regular") << ":/fonts/NotoSansSC-Regular.otf" << int(QFont::Normal);
        QTest::newRow("semibold") << ":/fonts/NotoSansSC-Medium.otf" << int(QFont::Medium);
        QTest::newRow("bold") << ":/fonts/NotoSansSC-Bold.otf" << int(QFont::Bold);
    }
    void fonts()
    {
        QFETCH(QString, file);
        QFETCH(int, weight);
        QFile data(file);
        QVERIFY2(data.open(QIODevice::ReadOnly), qPrintable(file));
        const QByteArray bytes = data.readAll();
        const int id = QFontDatabase::addApplicationFontFromData(bytes);
        QVERIFY(id >= 0);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        QVERIFY(!families.isEmpty());
        QVERIFY2(families.first().startsWith(QLatin1String("Noto Sans CJK SC")), qPrintable(families.first()));

        QFont requested(families.first());
        requested.setWeight(weight);
        requested.setPixelSize(14);
        const QFontInfo found(requested);
        QCOMPARE(found.family(), families.first());
        QCOMPARE(found.weight(), weight);
        // The file's own glyphs: the system may hold a font of the same name.
        const QRawFont font(bytes, 14);
        QVERIFY(font.isValid());

        const QString texts = catalogueTexts();
        QVERIFY2(texts.contains(QString::fromUtf8("设置")), "the catalogues hold Chinese texts");
        QString missing;
        for (const QChar c : texts) {
            if (!c.isSpace() && !font.supportsCharacter(c) && !missing.contains(c))
                missing += c;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no glyph for: ") + missing));
    }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
