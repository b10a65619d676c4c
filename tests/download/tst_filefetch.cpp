// Downloads against a local HTTP server: what is kept (only the checked file, in place) and
// what is not (everything else, with the reason), one download per file, Cancel and the end
// of the program midway; and the two files a first run needs, configured from the
// installation's Config.ini only.
#include "download/downloads.h"
#include "download/filefetch.h"
#include "httpserver.h"
#include "testenv.h"
#include "util/appdata.h"
#include "util/placefile.h"
#include "util/serverfile.h"
#include "ziptestfile.h"

#include <QCryptographicHash>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Lets a served answer be a column of a test table and be read back with QFETCH. It has to stand
// at global scope, before the first use of the type.
Q_DECLARE_METATYPE(HttpServer::Answer)

namespace {
// The length is 20 + 300000 = 300020 bytes, so half of it is 150010. That is large enough to be
// caught midway.
const QByteArray Payload = QByteArray("PK\x03\x04 a release file ") + QByteArray(300000, 'x');
// Computed from Payload, so the two cannot drift apart. Constants in one source file are
// initialised in order, so this must stay below Payload.
const QByteArray PayloadSha = QCryptographicHash::hash(Payload, QCryptographicHash::Sha256).toHex();
// Short enough for a test, long enough for a loaded machine to send what it has.
constexpr int TestStallMs = 1500;
// The upper limit for waiting on a signal. It must stay well above TestStallMs, or the rows that
// stall would fail before the fetch gives up.
constexpr int FinishMs = 30000;

QByteArray readAll(const QString &path)
{
    // A file that cannot be opened reads as empty. That still fails a comparison with Payload, but
    // it cannot be told from a file that is really empty.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

HttpServer::Answer answer(const QByteArray &body)
{
    // Fields other than the body keep their defaults. The callers change single ones afterwards,
    // such as sent or contentType.
    HttpServer::Answer a;
    a.body = body;
    return a;
}

// Half the payload, then the connection stays open and silent.
HttpServer::Answer halfThenSilence()
{
    HttpServer::Answer a = answer(Payload);
    // Sends 150010 of 300020 bytes. Holding the connection open makes this a stall; if it closed
    // here, the download would count as short instead.
    a.sent = Payload.size() / 2;
    a.holdOpen = true;
    return a;
}

// `text` starts with `start`; an empty start wants an empty text.
bool saysFirst(const QString &text, const QString &start)
{
    // Every string starts with the empty string, so without the first case a row that wants no
    // detail would accept any text.
    return start.isEmpty() ? text.isEmpty() : text.startsWith(start);
}

// The files in a folder, hidden ones too.
QStringList filesIn(const QString &dir)
{
    // Sorted by name, so the result can be compared with a fixed list. Folders are left out.
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void writeIni(const QString &path, const QMap<QString, QString> &values)
{
    // The values reach the disk at the latest when the QSettings object is destroyed at the end of
    // this function, so callers can read the file at once. Keys already in the file and not named
    // here stay.
    QSettings ini(path, QSettings::IniFormat);
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        ini.setValue(it.key(), it.value());
}
} // namespace

class TestFileFetch : public QObject
{
    Q_OBJECT
private:
    // A fetch into `dir`/file.part whose settle step moves the file to `dir`/file.
    struct Fixture {
        // Members are destroyed in reverse order, so the fetch goes first, while the network
        // manager and the folder it works with still exist.
        QTemporaryDir dir;
        QNetworkAccessManager network;
        // Counts the runs of the settle step, which must not happen for a download that fails or
        // is cancelled.
        int settled = 0;
        std::unique_ptr<FileFetch> fetch;
        explicit Fixture(int stallMs = TestStallMs)
        {
            // The lambda keeps a pointer to this fixture, so a fixture must stay where it was
            // built.
            fetch = std::make_unique<FileFetch>(network, dir.filePath("file.part"), [this](const QString &part) {
                ++settled;
                // placeFile() returns the reason for a failure, and an empty text means the file
                // is in place.
                const QString why = placeFile(part, dir.filePath("file"));
                return FetchCheck::Verdict{why.isEmpty() ? FetchOutcome::DONE : FetchOutcome::PLACE_FAILED, why};
            }, stallMs);
        }
    };

private slots:
    void outcomes_data()
    {
        QTest::addColumn<HttpServer::Answer>("served");
        QTest::addColumn<QString>("path"); // what the fetch asks for; "refused" for a closed port
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("detail"); // its start

        QTest::newRow("the file") << answer(Payload) << "/file" << int(FetchOutcome::DONE) << "";
        QTest::newRow("redirect within http") << answer(Payload) << "/moved" << int(FetchOutcome::DONE) << "";
        // One byte more than the expected file. The detail must be the checksum of what came.
        QTest::newRow("another checksum") << answer(Payload + "!") << "/file" << int(FetchOutcome::WRONG_CHECKSUM)
                                          << QString::fromLatin1(QCryptographicHash::hash(Payload + "!", QCryptographicHash::Sha256).toHex());
        QTest::newRow("empty") << answer(QByteArray()) << "/file" << int(FetchOutcome::EMPTY) << "";
        HttpServer::Answer cut = answer(Payload);
        // The connection is not held open, so the transfer ends after 1000 of the announced 300020
        // bytes and the detail reads 1000/300020.
        cut.sent = 1000;
        QTest::newRow("cut short") << cut << "/file" << int(FetchOutcome::SHORT)
                                   << QStringLiteral("1000/%1").arg(Payload.size());
        HttpServer::Answer page = answer("<!DOCTYPE html><html><body>Release not found</body></html>");
        QTest::newRow("html page") << page << "/file" << int(FetchOutcome::HTML_PAGE) << "";
        // The body is the right file with the right checksum, yet the declared type alone has to
        // reject it.
        HttpServer::Answer typedPage = answer(Payload);
        typedPage.contentType = "text/html; charset=utf-8";
        QTest::newRow("typed as a page") << typedPage << "/file" << int(FetchOutcome::HTML_PAGE) << "";
        QTest::newRow("not found") << answer(Payload) << "/nothing" << int(FetchOutcome::HTTP_ERROR) << "404";
        QTest::newRow("redirect to ftp") << answer(Payload) << "/to-ftp" << int(FetchOutcome::UNSAFE_REDIRECT)
                                         << "ftp://127.0.0.1/file";
        QTest::newRow("redirect to a local file") << answer(Payload) << "/to-file"
                                                  << int(FetchOutcome::UNSAFE_REDIRECT) << "file:///etc/passwd";
        QTest::newRow("stalls midway") << halfThenSilence() << "/file" << int(FetchOutcome::STALLED) << "1";
        HttpServer::Answer silent = answer(Payload);
        // The delay is longer than both the stall limit of 1500 ms and the waiting limit of 30000
        // ms, so only the stall limit can end this row in time.
        silent.delayMs = 60000;
        QTest::newRow("never answers") << silent << "/file" << int(FetchOutcome::STALLED) << "1";
        QTest::newRow("refused") << answer(Payload) << "refused" << int(FetchOutcome::NETWORK_ERROR)
                                 << "Connection refused";
    }
    void outcomes()
    {
        QFETCH(HttpServer::Answer, served);
        QFETCH(QString, path);
        QFETCH(int, outcome);
        QFETCH(QString, detail);
        HttpServer server;
        server.serve("/file", served);
        // Fixed routes for all rows. The path of the row picks one of them, and a path not set up
        // here, "/nothing", is answered with 404.
        server.redirect("/moved", server.url("/file"));
        server.redirect("/to-ftp", "ftp://127.0.0.1/file");
        server.redirect("/to-file", "file:///etc/passwd");
        const testenv::HeldPort closed;
        const QString url = path == "refused" ? QStringLiteral("http://127.0.0.1:%1/file").arg(closed.port())
                                              : server.url(path);
        // Declared after the server, so the fetch is gone before the server is.
        Fixture f;
        f.fetch->setSource(QUrl(url), PayloadSha);
        // The spy has to be connected before start(), because it records nothing that was emitted
        // earlier.
        QSignalSpy finished(f.fetch.get(), &FileFetch::finished);
        QVERIFY(f.fetch->start());
        QVERIFY(f.fetch->running());
        QVERIFY(finished.wait(FinishMs));
        // Exactly one signal is allowed: a download that failed must not report a second time
        // while it is cleaned up.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), outcome);
        QVERIFY2(saysFirst(finished.at(0).at(1).toString(), detail), qPrintable(finished.at(0).at(1).toString()));
        QCOMPARE(int(f.fetch->outcome()), outcome);
        QVERIFY(!f.fetch->running());
        const bool kept = outcome == FetchOutcome::DONE;
        QCOMPARE(f.settled, kept ? 1 : 0);
        // After a failure the folder must be empty, so the part file has to be gone too. After a
        // success only the final name may remain.
        QCOMPARE(filesIn(f.dir.path()), kept ? QStringList{"file"} : QStringList());
        if (kept) {
            QCOMPARE(readAll(f.dir.filePath("file")), Payload);
            QCOMPARE(f.fetch->received(), qint64(Payload.size()));
            QCOMPARE(f.fetch->percent(), 100);
        }
    }

    // A second press while one runs shows the same download; Cancel midway keeps nothing.
    void secondStartThenCancel()
    {
        HttpServer server;
        server.serve("/file", halfThenSilence());
        // Uses the program's own stall limit. With the 1500 ms of the other tests, the silent
        // server could end the fetch as stalled before Cancel is tried.
        Fixture f(FileFetch::StallLimitMs);
        f.fetch->setSource(QUrl(server.url("/file")), PayloadSha);
        QSignalSpy finished(f.fetch.get(), &FileFetch::finished);
        QVERIFY(f.fetch->start());
        // Waiting for exactly half makes the figures below fixed: 150010 of 300020 is 50 percent.
        QTRY_VERIFY_WITH_TIMEOUT(f.fetch->received() == Payload.size() / 2, FinishMs);
        QCOMPARE(f.fetch->total(), qint64(Payload.size()));
        QCOMPARE(f.fetch->percent(), 50);
        QVERIFY(QFile::exists(f.fetch->partPath()));
        // A second start() returns false and must leave the running download alone: the same byte
        // count, and still one request at the server.
        QVERIFY(!f.fetch->start());
        QVERIFY(f.fetch->running());
        QCOMPARE(f.fetch->received(), qint64(Payload.size() / 2));
        QCOMPARE(server.requests("/file"), 1);
        f.fetch->cancel();
        // The condition is polled because cancel() may emit the signal before it returns, and a
        // wait() begun after that would miss it.
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, FinishMs);
        QCOMPARE(finished.at(0).at(0).toInt(), int(FetchOutcome::CANCELLED));
        QVERIFY(!f.fetch->running());
        QCOMPARE(f.settled, 0);
        QCOMPARE(filesIn(f.dir.path()), QStringList());
        // And it can be started again after that.
        server.serve("/file", answer(Payload));
        // The source is not set again, so a cancelled fetch has to keep its address and checksum.
        QVERIFY(f.fetch->start());
        QVERIFY(finished.wait(FinishMs));
        // The spy goes on collecting: entry 0 is the cancelled run and entry 1 is this one.
        QCOMPARE(finished.at(1).at(0).toInt(), int(FetchOutcome::DONE));
        QCOMPARE(filesIn(f.dir.path()), QStringList{"file"});
    }

    // The program closing midway: the fetch goes with it and so does its `.part` file.
    void endedMidway()
    {
        HttpServer server;
        server.serve("/file", halfThenSilence());
        Fixture f(FileFetch::StallLimitMs);
        f.fetch->setSource(QUrl(server.url("/file")), PayloadSha);
        QVERIFY(f.fetch->start());
        // Some bytes must have arrived first, otherwise there might be no part file whose removal
        // could be shown.
        QTRY_VERIFY_WITH_TIMEOUT(f.fetch->received() > 0, FinishMs);
        QCOMPARE(filesIn(f.dir.path()), QStringList{"file.part"});
        // The folder is looked at right after this without the event loop running, so the
        // destructor itself has to remove the part file and cannot leave it for later.
        f.fetch.reset();
        QCOMPARE(filesIn(f.dir.path()), QStringList());
        QCOMPARE(f.settled, 0);
    }

    void refusedBeforeAsking_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("sha");
        QTest::addColumn<QString>("partFolder"); // below the fixture's folder
        QTest::addColumn<int>("outcome");
        QTest::newRow("no address") << "" << PayloadSha << "" << int(FetchOutcome::NOT_CONFIGURED);
        QTest::newRow("no checksum") << "http://127.0.0.1:9/file" << QByteArray() << ""
                                     << int(FetchOutcome::NOT_CONFIGURED);
        // "blocker" is an ordinary file, so no folder can be created below it.
        QTest::newRow("folder cannot be made") << "http://127.0.0.1:9/file" << PayloadSha << "blocker/sub"
                                               << int(FetchOutcome::WRITE_FAILED);
    }
    void refusedBeforeAsking()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, sha);
        QFETCH(QString, partFolder);
        QFETCH(int, outcome);
        QTemporaryDir dir;
        QFile blocker(dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QNetworkAccessManager network;
        int settled = 0;
        // This settle step would report success, so its counter is what shows that it never ran.
        FileFetch fetch(network, QDir(dir.path()).filePath(partFolder + "/file.part"), [&settled](const QString &) {
            ++settled;
            return FetchCheck::Verdict{FetchOutcome::DONE, QString()};
        });
        fetch.setSource(QUrl(url), sha);
        QSignalSpy finished(&fetch, &FileFetch::finished);
        // A refusal is reported twice: start() returns false, and finished has already been
        // emitted by the time it returns. The count is read without waiting, so a delayed signal
        // would fail here.
        QVERIFY(!fetch.start());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), outcome);
        QVERIFY(!fetch.running());
        QCOMPARE(settled, 0);
        // The blocking file must survive, and nothing may have been added beside it.
        QCOMPARE(filesIn(dir.path()), QStringList{"blocker"});
    }

    // The two files a first run needs, from the installation's Config.ini; the user's own
    // Config.ini files cannot point them elsewhere.
    void firstRunFiles_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("detail");
        // The app lies inside a folder of the archive, so it has to be found by its file name and
        // not at the top level.
        QTest::newRow("archive with the app") << ziptestfile::bytes({{"sndcpy-v1.1/sndcpy", "script"},
                                                                     {"sndcpy-v1.1/sndcpy.apk", Payload}})
                                              << int(FetchOutcome::DONE) << "";
        // The archive is readable and its checksum will match, so the failure can come only from
        // the missing entry.
        QTest::newRow("archive without the app") << ziptestfile::bytes({{"sndcpy", "script"}})
                                                 << int(FetchOutcome::BAD_ARCHIVE)
                                                 << "the archive holds no sndcpy.apk";
    }
    void firstRunFiles()
    {
        QFETCH(QByteArray, archive);
        QFETCH(int, outcome);
        QFETCH(QString, detail);
        HttpServer server;
        server.route("/scrcpy-server-v3.0.2", Payload);
        server.route("/sndcpy-v1.1.zip", archive);
        // This address serves a perfectly good file, so following it would not fail by itself. The
        // request count at the end is what would show it.
        server.route("/elsewhere", Payload);
        QTemporaryDir program;
        QTemporaryDir data;
        // The archive's checksum is computed from the bytes of the row, which lets even the
        // unsuitable archive pass that check and reach the unpacking step.
        writeIni(program.filePath("Config.ini"),
                 {{"download/serverUrl", server.url("/scrcpy-server-v3.0.2")},
                  {"download/serverSha256", QString::fromLatin1(PayloadSha)},
                  {"download/sndcpyUrl", server.url("/sndcpy-v1.1.zip")},
                  {"download/sndcpySha256",
                   QString::fromLatin1(QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex())}});
        // These addresses go into two places, the data folder and the application data folder, and
        // neither may override the installation.
        const QMap<QString, QString> theUsers{{"download/serverUrl", server.url("/elsewhere")},
                                              {"download/sndcpyUrl", server.url("/elsewhere")}};
        writeIni(data.filePath("Config.ini"), theUsers);
        QDir().mkpath(appDataDir());
        writeIni(QDir(appDataDir()).filePath("Config.ini"), theUsers);

        // Declared before the Downloads object that uses it, so it is also destroyed after it.
        ServerFile serverFile(nullptr, program.path(), data.path());
        Downloads downloads(serverFile, program.path(), data.path());
        QSignalSpy serverDone(downloads.server(), &FileFetch::finished);
        QSignalSpy soundDone(downloads.soundApp(), &FileFetch::finished);
        // Both downloads are started before either is awaited, so they have to work side by side.
        QVERIFY(downloads.server()->start());
        QVERIFY(downloads.soundApp()->start());
        // The count is checked first because wait() notices only new signals. One download may
        // finish while the other is being waited for.
        QVERIFY(serverDone.count() == 1 || serverDone.wait(FinishMs));
        QVERIFY(soundDone.count() == 1 || soundDone.wait(FinishMs));
        // The server file must arrive in both rows: an unsuitable sound archive must not affect
        // it.
        QCOMPARE(serverDone.at(0).at(0).toInt(), int(FetchOutcome::DONE));
        // The object was created before the file existed, so it has to take notice of the finished
        // download.
        QCOMPARE(serverFile.path(), QDir::toNativeSeparators(data.filePath("scrcpy-server")));
        QCOMPARE(readAll(data.filePath("scrcpy-server")), Payload);
        QCOMPARE(soundDone.at(0).at(0).toInt(), outcome);
        QVERIFY2(saysFirst(soundDone.at(0).at(1).toString(), detail), qPrintable(soundDone.at(0).at(1).toString()));
        QCOMPARE(server.requests("/elsewhere"), 0);
        // In name order, as filesIn() returns them. Neither a part file nor the archive itself may
        // be left behind.
        QStringList expected{"Config.ini", "scrcpy-server"};
        if (outcome == FetchOutcome::DONE) {
            QCOMPARE(readAll(data.filePath("sndcpy.apk")), Payload);
            expected << "sndcpy.apk";
        }
        QCOMPARE(filesIn(data.path()), expected);
    }

    // The build fills the installation's Config.ini with the real releases.
    void buildConfiguresTheReleases()
    {
        // Reads the file the build produced and makes no request, so this runs without a network.
        const QString ini = testenv::buildDir() + "/Config.ini";
        QVERIFY(QFile::exists(ini));
        const QSettings settings(ini, QSettings::IniFormat);
        const QUrl server(settings.value("download/serverUrl").toString());
        const QUrl sound(settings.value("download/sndcpyUrl").toString());
        QCOMPARE(server.scheme(), QStringLiteral("https"));
        QCOMPARE(sound.scheme(), QStringLiteral("https"));
        // The version is part of the expected path, so moving to another release means changing
        // these lines together with the build's configuration.
        QVERIFY(server.path().endsWith("/v3.0.2/scrcpy-server-v3.0.2"));
        QVERIFY(sound.path().endsWith("/v1.1/sndcpy-v1.1.zip"));
        // The configured checksum must equal the one compiled into ServerFile. Changing one
        // without the other fails here.
        QCOMPARE(settings.value("download/serverSha256").toString(), QString::fromLatin1(ServerFile::ReleaseSha256));
        // There is no constant to compare the sound archive with, so its address and checksum are
        // checked for usable form and not for their exact value.
        QVERIFY(FetchCheck::sourceUsable(sound, settings.value("download/sndcpySha256").toString().toLatin1()));
    }
};

// The guiless main still provides the event loop that the network classes and the waiting signal
// spies need.
QTEST_GUILESS_MAIN(TestFileFetch)
#include "tst_filefetch.moc"
