// Taking the sound app out of its release archive: found wherever it lies in the archive,
// written only where we say, and nothing left behind when the archive is not right.
#include "download/zipentry.h"
#include "ziptestfile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The words near the front are searched for by the "damaged entry" row below, so changing them
// means changing that row too. The padding brings the content to 200019 bytes.
const QByteArray App = QByteArray("PK\x03\x04 the sound app ") + QByteArray(200000, 'a');

// A file that cannot be opened reads as empty, which matches neither App nor "older app", so a
// missing target still fails the comparison.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

class TestZipEntry : public QObject
{
    Q_OBJECT
private slots:
    // Each row holds the archive's bytes, the expected Failure as an int, and how the reason must
    // begin. An empty reason column means that extraction must leave the reason empty.
    void extract_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("failure");
        QTest::addColumn<QString>("why");
        QTest::newRow("at the top") << ziptestfile::bytes({{"sndcpy", "script"}, {"sndcpy.apk", App}})
                                    << int(ZipEntry::Failure::None) << "";
        QTest::newRow("in a folder") << ziptestfile::bytes({{"sndcpy-v1.1/sndcpy.bat", "bat"},
                                                            {"sndcpy-v1.1/sndcpy.apk", App}})
                                     << int(ZipEntry::Failure::None) << "";
        // A path climbing out of the folder does not decide where the file goes.
        QTest::newRow("climbing path") << ziptestfile::bytes({{"../../sndcpy.apk", App}}) << int(ZipEntry::Failure::None)
                                       << "";
        QTest::newRow("no such entry") << ziptestfile::bytes({{"sndcpy", "script"}, {"other.apk", App}})
                                       << int(ZipEntry::Failure::Archive) << "the archive holds no sndcpy.apk";
        // One name begins with the wanted name and the other ends with it, so matching by prefix
        // or by suffix alone would take the wrong entry.
        QTest::newRow("similar name only") << ziptestfile::bytes({{"sndcpy.apk.sig", "x"}, {"xsndcpy.apk", App}})
                                           << int(ZipEntry::Failure::Archive) << "the archive holds no sndcpy.apk";
        QTest::newRow("not an archive") << QByteArray("<!DOCTYPE html><html>not found</html>")
                                        << int(ZipEntry::Failure::Archive) << "not a readable zip archive";
        QTest::newRow("empty file") << QByteArray() << int(ZipEntry::Failure::Archive) << "not a readable zip archive";
        // Entries are stored uncompressed, so the text can be found in the raw archive. Changing
        // one letter keeps sizes and offsets right; only the entry's checksum no longer fits its
        // content.
        QByteArray damaged = ziptestfile::bytes({{"sndcpy.apk", App}});
        const int at = damaged.indexOf("the sound app");
        damaged[at] = 'T';
        QTest::newRow("damaged entry") << damaged << int(ZipEntry::Failure::Archive) << "sndcpy.apk is damaged";
    }
    void extract()
    {
        QFETCH(QByteArray, archive);
        QFETCH(int, failure);
        QFETCH(QString, why);
        QTemporaryDir dir;
        QFile zip(dir.filePath("release.zip"));
        QVERIFY(zip.open(QIODevice::WriteOnly));
        QCOMPARE(zip.write(archive), archive.size());
        // Closing flushes the bytes to disk before the extraction opens the archive by its name.
        zip.close();
        QVERIFY(QDir().mkpath(dir.filePath("data")));
        const QString target = dir.filePath("data/sndcpy.apk");
        // An older copy is replaced when the new one is whole, and kept otherwise.
        QFile old(target);
        // 9 is the length of "older app": a short write fails here rather than in the comparison
        // after the extraction.
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("older app") == 9);
        old.close();

        QString reason;
        QCOMPARE(int(ZipEntry::extract(zip.fileName(), "sndcpy.apk", target, &reason)), failure);
        // The empty case is tested apart because an empty prefix would also match a reason that
        // has text. Otherwise only the beginning is compared, so details may follow it.
        QVERIFY2(why.isEmpty() ? reason.isEmpty() : reason.startsWith(why), qPrintable(reason));
        QCOMPARE(readAll(target), failure == int(ZipEntry::Failure::None) ? App : QByteArray("older app"));
        // Only the archive, the data folder and its one file: nothing written elsewhere.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"data", "release.zip"}));
        // Hidden files are listed as well, so a leftover sndcpy.apk.part beside the target would
        // fail this.
        QCOMPARE(QDir(dir.filePath("data")).entryList(QDir::Files | QDir::Hidden), QStringList{"sndcpy.apk"});
    }

    // The target's parent folders are not created, so the write must fail. The reason has to name
    // the .part file, and no target may appear.
    void unwritableTarget()
    {
        QTemporaryDir dir;
        const QString zip = dir.filePath("release.zip");
        QVERIFY(ziptestfile::make(zip, {{"sndcpy.apk", App}}));
        QString reason;
        const QString target = dir.filePath("no/such/folder/sndcpy.apk");
        QCOMPARE(ZipEntry::extract(zip, "sndcpy.apk", target, &reason), ZipEntry::Failure::Write);
        QVERIFY2(reason.contains("sndcpy.apk.part"), qPrintable(reason));
        QVERIFY(!QFile::exists(target));
    }
};

QTEST_GUILESS_MAIN(TestZipEntry)
#include "tst_zipentry.moc"
