// The capture-server file: where it is found, how it is recognised, and taking a chosen file
// into the data folder, with the log line that names file and checksum.
#include "util/serverfile.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// A short write counts as failure. The file is closed on return, so callers can read the bytes
// back at once.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

// Each test works in a temporary folder with a "program" and a "data" folder inside, which stand
// for the two places that ServerFile searches.
class TestServerFile : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Runs before every test and every data row, so no server file carries over; assigning the
        // new folder deletes the previous one.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Only the program folder is made here. The data folder stays absent, so tests also cover
        // the case where it does not exist yet.
        QVERIFY(QDir().mkpath(program()));
    }

    void foundInProgramThenDataFolder_data()
    {
        QTest::addColumn<bool>("inProgram");
        QTest::addColumn<bool>("inData");
        QTest::addColumn<QString>("expected"); // "program", "data" or ""
        QTest::newRow("none") << false << false << "";
        QTest::newRow("program folder") << true << false << "program";
        QTest::newRow("data folder, without root") << false << true << "data";
        // With a file in both places the program folder wins, so a copy in the data folder does
        // not override an installed one.
        QTest::newRow("both: the installation's first") << true << true << "program";
    }
    void foundInProgramThenDataFolder()
    {
        QFETCH(bool, inProgram);
        QFETCH(bool, inData);
        QFETCH(QString, expected);
        if (inData)
            QVERIFY(QDir().mkpath(data()));
        if (inProgram)
            QVERIFY(writeFile(program() + "/scrcpy-server", "p"));
        if (inData)
            QVERIFY(writeFile(data() + "/scrcpy-server", "d"));
        ServerFile file(nullptr, program(), data());
        QCOMPARE(file.refresh(), !expected.isEmpty());
        // In the "none" row this value goes unused, because an empty path is expected there.
        const QString where = expected == "program" ? program() : data();
        QCOMPARE(file.path(), expected.isEmpty() ? QString() : QDir::toNativeSeparators(where + "/scrcpy-server"));
        // Both folders are listed in search order whether or not a file was found, or the data
        // folder even exists.
        QCOMPARE(file.folders(), (QStringList{QDir::toNativeSeparators(program()), QDir::toNativeSeparators(data())}));
    }

    void checksum_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("sha256");
        // An empty file still has a checksum, the SHA-256 of zero bytes, and counts as found.
        QTest::newRow("empty") << QByteArray()
                               << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        QTest::newRow("abc") << QByteArray("abc")
                             << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    }
    void checksum()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, sha256);
        QVERIFY(writeFile(program() + "/scrcpy-server", content));
        QCOMPARE(ServerFile::sha256Of(program() + "/scrcpy-server"), sha256);
        ServerFile file(nullptr, program(), data());
        // Registered before refresh(), which writes the line; the test fails if the message is
        // missing or differs. The line names the path, the checksum and whether it is the expected
        // release.
        QTest::ignoreMessage(QtInfoMsg, qPrintable("Capture server file: " + QDir::toNativeSeparators(program())
                                                   + "/scrcpy-server SHA-256 " + sha256
                                                   + " (not the scrcpy 3.0.2 server)"));
        QVERIFY(file.refresh());
        // An unknown checksum does not make refresh() fail: the file is still used and only
        // knownRelease() turns false.
        QVERIFY(!file.knownRelease());
    }

    void knownReleaseByItsChecksum()
    {
        // Repeats the constant on purpose, so moving to another server release means changing both
        // places.
        QCOMPARE(QByteArray(ServerFile::ReleaseSha256),
                 QByteArray("e19fe024bfa3367809494407ad6ca809a6f6e77dac95e99f85ba75144e0ba35d"));
    }

    void chosenFileIsCopiedToTheDataFolder()
    {
        const QString chosen = dir_->filePath("Downloads/scrcpy-server-v3.0.2");
        QVERIFY(QDir().mkpath(dir_->filePath("Downloads")));
        QVERIFY(writeFile(chosen, "server bytes"));
        ServerFile file(nullptr, program(), data());
        // Shows that nothing is found at first, so the path checked later can only come from
        // adopt().
        QVERIFY(!file.refresh());
        QSignalSpy changed(&file, &ServerFile::changed);
        // An empty string means success; otherwise adopt() returns the error text. This call
        // passes a file URL, the later ones a plain path, and both forms have to work.
        QCOMPARE(file.adopt(QUrl::fromLocalFile(chosen).toString()), QString());
        QCOMPARE(file.path(), QDir::toNativeSeparators(data() + "/scrcpy-server"));
        QVERIFY(changed.count() >= 1);
        QFile copy(data() + "/scrcpy-server");
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("server bytes"));
        // No file with the .part ending may remain beside the finished copy.
        QVERIFY(!QFile::exists(data() + "/scrcpy-server.part"));

        // A second choice replaces the first; a missing file changes nothing.
        QVERIFY(writeFile(chosen, "newer bytes"));
        QCOMPARE(file.adopt(chosen), QString());
        QCOMPARE(ServerFile::sha256Of(file.path()), ServerFile::sha256Of(chosen));
        // A failed choice must leave both the path and the earlier copy as they were, which the
        // next comparison confirms.
        QVERIFY(file.adopt(dir_->filePath("nothing")).contains("no such file"));
        QCOMPARE(ServerFile::sha256Of(file.path()), ServerFile::sha256Of(chosen));
    }

private:
    QString program() const { return dir_->filePath("program"); }
    QString data() const { return dir_->filePath("data"); }
    // A pointer, so that init() can swap in a new folder; program() and data() work only after
    // init() has run.
    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_GUILESS_MAIN(TestServerFile)
#include "tst_serverfile.moc"
