// The verdicts on a download without any network: redirects, the configured source, what
// came, and the progress figure.
#include "download/fetchcheck.h"

#include <QtTest>

namespace {
// Sha is the checksum verdicts() expects, and OtherSha is a well-formed one that differs from it.
// Both are in lower case and contain letters, which the rows with capitals depend on.
const QByteArray Sha = "e19fe024bfa3367809494407ad6ca809a6f6e77dac95e99f85ba75144e0ba35d";
const QByteArray OtherSha = "b045320ddddbc5a237d6d95213c664f03b2f46ef8bbfcef91c2d95644ed42bbc";
} // namespace

// The slots pass the values of a row straight to FetchCheck and compare what comes back. They
// share no state, so rows can be added or reordered freely.
class TestFetchCheck : public QObject
{
    Q_OBJECT
private slots:
    void redirects_data()
    {
        QTest::addColumn<QString>("configured");
        // The hop being left is a column of its own, because after an earlier redirect it is no
        // longer the configured address.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("allowed");
        const QString https = "https://github.example/release/file";
        const QString http = "http://127.0.0.1:8000/file";
        QTest::newRow("https to https") << https << https << "https://objects.example/abc" << true;
        QTest::newRow("https to http") << https << https << "http://objects.example/abc" << false;
        QTest::newRow("https, later hop to http") << https << "https://mirror.example/x" << "http://objects.example/abc" << false;
        // QUrl lower-cases the scheme when it parses an address, so this must be refused just like
        // the plain http row.
        QTest::newRow("https to HTTP in capitals") << https << https << "HTTP://objects.example/abc" << false;
        QTest::newRow("http to https") << http << http << "https://objects.example/abc" << true;
        QTest::newRow("http to http") << http << http << "http://127.0.0.1:8000/other" << true;
        // The configured address is http here, which alone would allow http. The hop being left is
        // https, and that protection must not be lost again.
        QTest::newRow("http, upgraded, then back to http") << http << "https://objects.example/abc"
                                                           << "http://127.0.0.1:8000/other" << false;
        QTest::newRow("to ftp") << https << https << "ftp://objects.example/abc" << false;
        QTest::newRow("to file") << http << http << "file:///etc/passwd" << false;
        QTest::newRow("to data") << http << http << "data:text/plain,hello" << false;
        // The scheme is right but the host is empty, so a check of the scheme alone would let this
        // through.
        QTest::newRow("https without host") << https << https << "https:///abc" << false;
    }
    void redirects()
    {
        QFETCH(QString, configured);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, allowed);
        QCOMPARE(FetchCheck::redirectAllowed(QUrl(configured), QUrl(from), QUrl(to)), allowed);
    }

    void sources_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QByteArray>("sha");
        QTest::addColumn<bool>("usable");
        QTest::newRow("https and checksum") << "https://github.example/a" << Sha << true;
        // Plain http to the loopback address has to stay usable, since the tests that download
        // from a local server configure such addresses.
        QTest::newRow("loopback http") << "http://127.0.0.1:9/a" << Sha << true;
        QTest::newRow("checksum in capitals") << "https://github.example/a" << Sha.toUpper() << true;
        QTest::newRow("empty address") << "" << Sha << false;
        QTest::newRow("no host") << "https:///a" << Sha << false;
        QTest::newRow("ftp") << "ftp://github.example/a" << Sha << false;
        QTest::newRow("local file") << "file:///tmp/a" << Sha << false;
        QTest::newRow("no checksum") << "https://github.example/a" << QByteArray() << false;
        // A SHA-256 in hex has 64 digits, so this one has 63.
        QTest::newRow("checksum one digit short") << "https://github.example/a" << Sha.left(63) << false;
        // Swapping letters keeps the length at 64, so the digits themselves have to be looked at.
        // The copy is needed because replace() changes the array in place and Sha is const.
        QTest::newRow("checksum not hex") << "https://github.example/a" << QByteArray(Sha).replace('e', 'g') << false;
    }
    void sources()
    {
        QFETCH(QString, url);
        QFETCH(QByteArray, sha);
        QFETCH(bool, usable);
        QCOMPARE(FetchCheck::sourceUsable(QUrl(url), sha), usable);
    }

    void verdicts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<qint64>("received");
        // A value of -1 means that no length was announced, in which case the amount received
        // cannot be judged as short.
        QTest::addColumn<qint64>("announced");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("sha");
        // The outcome travels as an int, so the rows cast the enum going in and verdicts() casts
        // the result before comparing.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("detail");
        // The head is set independently of the received count: the same few bytes go with 90000 in
        // one row and 10 in another. The space after \x04 also ends the escape, which would
        // otherwise swallow following hex digits.
        const QByteArray jar = "PK\x03\x04 the server";
        QTest::newRow("the file") << 200 << qint64(90000) << qint64(90000) << QByteArray("application/octet-stream")
                                  << jar << Sha << int(FetchOutcome::DONE) << "";
        QTest::newRow("no length given") << 200 << qint64(90000) << qint64(-1) << QByteArray() << jar << Sha
                                         << int(FetchOutcome::DONE) << "";
        QTest::newRow("checksum in capitals") << 200 << qint64(10) << qint64(10) << QByteArray() << jar << Sha.toUpper()
                                              << int(FetchOutcome::DONE) << "";
        // A status of 0 stands for no HTTP status at all and is not an error by itself, so the
        // checksum decides.
        QTest::newRow("no transport status") << 0 << qint64(10) << qint64(-1) << QByteArray() << jar << Sha
                                             << int(FetchOutcome::DONE) << "";
        // The detail is the checksum that was found, not the one that was expected.
        QTest::newRow("another checksum") << 200 << qint64(90000) << qint64(90000) << QByteArray() << jar << OtherSha
                                          << int(FetchOutcome::WRONG_CHECKSUM) << QString::fromLatin1(OtherSha);
        // The checksum is wrong here too, but the more telling reason must win: nothing came at
        // all.
        QTest::newRow("empty") << 200 << qint64(0) << qint64(0) << QByteArray() << QByteArray() << OtherSha
                               << int(FetchOutcome::EMPTY) << "";
        // Too few bytes also mean a wrong checksum. The length is reported first, as
        // received/announced, here 400/90000.
        QTest::newRow("short") << 200 << qint64(400) << qint64(90000) << QByteArray() << jar << OtherSha
                               << int(FetchOutcome::SHORT) << "400/90000";
        // The type carries a charset parameter, so it cannot be compared as a whole. The head
        // shows no markup, which leaves the type as the only sign of a page.
        QTest::newRow("html by type") << 200 << qint64(300) << qint64(300) << QByteArray("text/html; charset=utf-8")
                                      << QByteArray("hello") << OtherSha << int(FetchOutcome::HTML_PAGE) << "";
        // The declared type looks like a file, so the head has to reveal the page, even after a
        // line break and spaces.
        QTest::newRow("html by doctype") << 200 << qint64(300) << qint64(300) << QByteArray("application/octet-stream")
                                         << QByteArray("\r\n  <!DOCTYPE html><html>") << OtherSha
                                         << int(FetchOutcome::HTML_PAGE) << "";
        // Three BOM bytes come before the tag and the tag is in capitals. Neither may hide the
        // page.
        QTest::newRow("html tag after a BOM") << 200 << qint64(300) << qint64(300) << QByteArray()
                                              << QByteArray("\xEF\xBB\xBF<HTML><body>") << OtherSha
                                              << int(FetchOutcome::HTML_PAGE) << "";
        // The length is complete and the head looks like the file, yet the status settles the
        // matter.
        QTest::newRow("status 500") << 500 << qint64(30) << qint64(30) << QByteArray() << jar << OtherSha
                                    << int(FetchOutcome::HTTP_ERROR) << "500";
        // Nothing was received, but the status is judged before the emptiness: the result is
        // HTTP_ERROR and not EMPTY.
        QTest::newRow("status 304") << 304 << qint64(0) << qint64(0) << QByteArray() << QByteArray() << OtherSha
                                    << int(FetchOutcome::HTTP_ERROR) << "304";
        // Checked whatever else is true: a page that happens to have the checksum is still a page.
        QTest::newRow("html with the checksum") << 200 << qint64(30) << qint64(30) << QByteArray("text/html")
                                                << QByteArray("<html>") << Sha << int(FetchOutcome::HTML_PAGE) << "";
    }
    void verdicts()
    {
        QFETCH(int, status);
        QFETCH(qint64, received);
        QFETCH(qint64, announced);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, sha);
        QFETCH(int, outcome);
        QFETCH(QString, detail);
        FetchCheck::Answer answer;
        answer.httpStatus = status;
        answer.received = received;
        answer.announced = announced;
        answer.contentType = contentType;
        answer.head = head;
        answer.sha256Hex = sha;
        // The checksum in the row is the one computed from the download. The expected one is the
        // constant Sha throughout, so a row varies only what came.
        const FetchCheck::Verdict verdict = FetchCheck::verdict(answer, Sha);
        QCOMPARE(int(verdict.outcome), outcome);
        QCOMPARE(verdict.detail, detail);
    }

    void percents_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("percent");
        // Without a usable total there is no figure, and -1 says so. Zero is treated the same way,
        // which also avoids a division by zero.
        QTest::newRow("unknown total") << qint64(500) << qint64(-1) << -1;
        QTest::newRow("zero total") << qint64(0) << qint64(0) << -1;
        QTest::newRow("nothing yet") << qint64(0) << qint64(1000) << 0;
        // 999 of 1000 is 99.9 percent. Rounding it up would show 100 before the last byte has
        // come.
        QTest::newRow("rounds down") << qint64(999) << qint64(1000) << 99;
        QTest::newRow("half") << qint64(45000) << qint64(90000) << 50;
        QTest::newRow("all") << qint64(1000) << qint64(1000) << 100;
        // 1200 of 1000 would be 120 percent, so the result is capped at 100.
        QTest::newRow("more than announced") << qint64(1200) << qint64(1000) << 100;
        // Both sizes exceed a signed 32-bit integer, and multiplying by 100 gives 300000000000.
        // The arithmetic has to stay in 64 bits to arrive at 75.
        QTest::newRow("large file, no overflow") << qint64(3000000000LL) << qint64(4000000000LL) << 75;
    }
    void percents()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(int, percent);
        QCOMPARE(FetchCheck::percent(received, total), percent);
    }
};

// No window is involved, so the guiless main with its QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestFetchCheck)
#include "tst_fetchcheck.moc"
