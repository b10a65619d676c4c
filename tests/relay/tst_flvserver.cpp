// The relay thread against small in-test peers: a capture server that sends chosen bytes and
// a broadcaster socket that collects what the relay sends.
#include "fakecaptureserver.h"
#include "relaystream.h"
#include "slowreader.h"
#include "testenv.h"

#include "relay/flvserver.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace relaystream;

namespace {

const QByteArray kEndTag = QByteArray::fromHex("0900000500000100000000270200000000000010");

// The relay with its codes collected on the test's thread and a broadcaster to read with.
struct Relay
{
    Relay(QObject *context, quint16 devicePort, quint16 listenPort = testenv::freeTcpPort(),
          std::size_t queueLimit = FLVServer::kDefaultQueueLimit, bool sound = false)
        : listenPort(listenPort), server("phone-1", devicePort, listenPort)
    {
        server.setQueueLimit(queueLimit);
        server.setAudio(sound);
        QObject::connect(
            &server, &FLVServer::stateChange, context,
            [this](const QString &serial, int code) {
                codes << code;
                serials << serial;
            },
            Qt::QueuedConnection);
        server.start();
    }

    QList<Tag> tags(bool *ok) { return parseFlv(received(), ok); }
    const QByteArray &received()
    {
        bytes += broadcaster.readAll();
        return bytes;
    }

    quint16 listenPort;
    FLVServer server;
    QTcpSocket broadcaster;
    QByteArray bytes;
    QList<int> codes;
    QStringList serials;
};

// A next broadcaster, and the letters of the tags it has received so far.
struct Reader
{
    QList<Tag> tags(bool *ok)
    {
        bytes += socket.readAll();
        return parseFlv(bytes, ok);
    }
    QByteArray letters(bool *ok) { return tagLetters(tags(ok)); }
    bool matches(const QString &pattern)
    {
        bool ok = false;
        const QByteArray tags = letters(&ok);
        return ok && QRegularExpression(pattern).match(QString::fromLatin1(tags)).hasMatch();
    }

    QTcpSocket socket;
    QByteArray bytes;
};

// The held sequence header, maybe the one the phone sent with its new key frame, that key
// frame, then the stream.
const QString kJoined = QStringLiteral("^MCC?KP+$");
// With sound: the sound's sequence header follows the picture's; sound frames come with the
// picture from the key frame on.
const QString kJoinedWithSound = QStringLiteral("^MCAC?K[Pa]+$");
// The first broadcaster with sound: its headers at once, and sound from the first key frame on,
// though the phone's sound came before it.
const QString kFirstWithSound = QStringLiteral("^MCAK[Pa]+$");

// Why the times of a broadcaster's tags are wrong, or "" when they start from 0 at its first
// frame and never go back within the picture or the sound, and go on with the stream.
QString timesFault(const QList<Tag> &tags)
{
    QHash<int, quint32> last;
    bool first = true;
    for (const Tag &tag : tags) {
        const char letter = tagLetters({tag}).at(0);
        if (letter != 'K' && letter != 'P' && letter != 'a')
            continue;
        if (first && tag.time != 0)
            return QStringLiteral("the first frame at %1 ms").arg(tag.time);
        first = false;
        if (tag.time < last.value(tag.type))
            return QStringLiteral("back from %1 to %2 ms").arg(last.value(tag.type)).arg(tag.time);
        last[tag.type] = tag.time;
    }
    if (last.value(9) == 0 || last.value(8) == 0)
        return QStringLiteral("no time goes on: picture %1 ms, sound %2 ms").arg(last.value(9)).arg(last.value(8));
    return QString();
}

// Plain blocking loopback sockets, for peers on their own threads.
int listenLoopback(quint16 &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(fd, 4) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

int connectLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t sent = ::send(fd, bytes.constData() + done, std::size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += sent;
    }
    return true;
}

} // namespace

class TestFlvServer : public QObject
{
    Q_OBJECT

private slots:
    void streams_data();
    void streams();
    void pausingBroadcaster_data();
    void pausingBroadcaster();
    void fastPeers();
    void deviceHeaderMissing_data();
    void deviceHeaderMissing();
    void secondBroadcasterRefused_data();
    void secondBroadcasterRefused();
    void nextBroadcasters_data();
    void nextBroadcasters();
    void tunnelClosingAtOnceIsRetried();
    void silentDeviceEndsWithoutRetry();
    void nothingListeningOnDevicePort();
    void listenPortTaken();
    void stopWhileWaitingForBroadcaster();
    void listensOnLoopbackOnly();
};

// What ends the stream: the phone side closing, a stop request once the tags but the last are
// in, the stream itself (the phone side stays open), or, after the broadcaster has gone and
// while none is connected, a stop, the phone closing, or the phone falling silent.
enum class Ending {
    PhoneCloses,
    Stop,
    Itself,
    BroadcasterLeavesThenStop,
    BroadcasterLeavesThenPhoneCloses,
    BroadcasterLeavesThenPhoneSilent
};
Q_DECLARE_METATYPE(Ending)

void TestFlvServer::streams_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QList<int>>("codes");
    QTest::addColumn<QByteArray>("tags");

    const QByteArray start = streamStart();
    const QByteArray inter = packet(0, framePayload(0x41, 500));
    const QList<int> closed{0, 2, 6, 4, 7};

    QTest::newRow("phone closes") << start + inter << 0 << Ending::PhoneCloses << closed << QByteArray("MCKPE");
    QTest::newRow("stop while the phone is silent")
        << start + inter << 0 << Ending::Stop << QList<int>{0, 2, 6, 7} << QByteArray("MCKPE");
    // The phone's session outlives its broadcaster (8), until a stop or the phone ends it.
    QTest::newRow("broadcaster leaves, then a stop")
        << start << 0 << Ending::BroadcasterLeavesThenStop << QList<int>{0, 2, 6, 8, 7} << QByteArray();
    QTest::newRow("broadcaster leaves, then the phone closes")
        << start << 0 << Ending::BroadcasterLeavesThenPhoneCloses << QList<int>{0, 2, 6, 8, 4, 7} << QByteArray();
    // Waiting for the phone, the relay still sees its broadcaster go; a phone that then stays
    // silent with nobody watching has stopped.
    QTest::newRow("broadcaster leaves, the phone is silent")
        << start << 0 << Ending::BroadcasterLeavesThenPhoneSilent << QList<int>{0, 2, 6, 8, 4, 7} << QByteArray();
    QTest::newRow("headers arrive in pieces") << start + inter << 5 << Ending::PhoneCloses << closed
                                              << QByteArray("MCKPE");
    QTest::newRow("frame before configuration dropped")
        << deviceHeader() + packet(kKeyFlag, framePayload(0x65, 1000)) + packet(0, framePayload(0x41, 100))
               + packet(kConfigFlag, configPayload()) + packet(kKeyFlag, framePayload(0x65, 300))
        << 0 << Ending::PhoneCloses << closed << QByteArray("MCKE");
    QTest::newRow("oversized payload skipped")
        << start + packet(0, framePayload(0x41, 0x200000)) + inter << 0 << Ending::PhoneCloses << closed
        << QByteArray("MCKPE");
    QTest::newRow("largest payload kept")
        << start + packet(0, framePayload(0x41, 0x1FFFFF - 4)) + inter << 0 << Ending::PhoneCloses << closed
        << QByteArray("MCKPPE");
    QTest::newRow("rotation: new sequence header")
        << start + inter + packet(kConfigFlag, configPayload(0x4d, 24)) + packet(kKeyFlag, framePayload(0x65, 300))
        << 0 << Ending::PhoneCloses << closed << QByteArray("MCKPCKE");
    QTest::newRow("negative payload size") << start + be32(0) + be32(0) + be32(0xFFFFFFFF) << 0 << Ending::Itself
                                           << closed << QByteArray("MCKE");
    // The rows below hold the last 100 payload bytes back: 3000 ms after its header, a
    // payload that is still short fails the read. The late tail comes 7 s after that deadline,
    // so a relay thread starved on a loaded machine still meets it short.
    QTest::newRow("payload completes in time") << start + inter << 0 << Ending::PhoneCloses << closed
                                               << QByteArray("MCKPE");
    QTest::newRow("payload completes after the deadline") << start + inter << 0 << Ending::Itself << closed
                                                          << QByteArray("MCKE");
    QTest::newRow("empty payload") << start + packet(0, QByteArray()) << 0 << Ending::Itself << closed
                                   << QByteArray("MCKE");
}

void TestFlvServer::streams()
{
    QFETCH(QByteArray, script);
    QFETCH(int, pieceSize);
    QFETCH(Ending, ending);
    QFETCH(QList<int>, codes);
    QFETCH(QByteArray, tags);

    FakeCaptureServer phone;
    phone.setScript(script, ending == Ending::PhoneCloses ? FakeCaptureServer::After::Close
                                                          : FakeCaptureServer::After::StayOpen,
                    pieceSize);
    const QByteArray row = QTest::currentDataTag();
    if (row.startsWith("payload completes"))
        phone.setLateTail(100, row.endsWith("in time") ? 1500 : 10000);
    const bool leaves = ending == Ending::BroadcasterLeavesThenStop || ending == Ending::BroadcasterLeavesThenPhoneCloses;
    if (leaves)
        phone.setRepeat(packet(0, framePayload(0x41, 2000)), 5);
    Relay relay(this, phone.port());
    QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(relay.broadcaster, relay.listenPort), 5000);

    bool ok = false;
    if (ending == Ending::Stop) {
        QSignalSpy sent(&phone, &FakeCaptureServer::scriptSent);
        QVERIFY(sent.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(tagLetters(relay.tags(&ok)), tags.chopped(1), 10000);
        relay.server.requestStop();
    } else if (leaves || ending == Ending::BroadcasterLeavesThenPhoneSilent) {
        QTRY_VERIFY_WITH_TIMEOUT(relay.codes.contains(6), 10000);
        relay.broadcaster.abort();
        QTRY_VERIFY_WITH_TIMEOUT(relay.codes.contains(8), 10000);
        // Waiting for the next broadcaster on the same port.
        QTRY_VERIFY_WITH_TIMEOUT(testenv::tcpListening(relay.listenPort), 5000);
        if (ending == Ending::BroadcasterLeavesThenStop) {
            relay.server.requestStop();
        } else if (ending == Ending::BroadcasterLeavesThenPhoneCloses) {
            phone.stopRepeat();
            phone.closeVideo();
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(relay.codes, codes, 30000);
    QVERIFY(relay.server.wait(5000));
    for (const QString &serial : qAsConst(relay.serials))
        QCOMPARE(serial, QStringLiteral("phone-1"));
    // The listen port goes with the relay.
    QVERIFY(!testenv::tcpListening(relay.listenPort));
    if (tags.isEmpty())
        return;
    QTRY_VERIFY_WITH_TIMEOUT(relay.received().endsWith(kEndTag), 5000);
    QCOMPARE(tagLetters(relay.tags(&ok)), tags);
    QVERIFY(ok);
}

void TestFlvServer::pausingBroadcaster_data()
{
    QTest::addColumn<int>("queueLimit"); // MiB
    QTest::addColumn<bool>("trickles");  // the broadcaster reads on at a trickle instead of pausing
    QTest::addColumn<int>("ahead");      // MiB the phone gets ahead of what the broadcaster has taken
    QTest::addColumn<QString>("tags");   // pattern of the tags the broadcaster gets
    QTest::addColumn<bool>("resetAsked");

    // Far more than the socket buffers hold; the relay queues it all and loses nothing.
    QTest::newRow("pause within the queue limit") << 64 << false << 24 << "^MCKP+E$" << false;
    // Past the limit frames are dropped; once the queue has drained the phone is asked for a
    // key frame, and the stream resumes with its configuration and that key frame.
    QTest::newRow("pause past the queue limit") << 2 << false << 24 << "^MCKP+CKP+E$" << true;
    // About 3 MB/s taken against 25 MB/s sent, without a stop long enough to count as a pause:
    // the broadcaster holds the phone back as a plain forwarder would, so the stream waits on
    // the phone's side, not in the queue, and nothing is dropped.
    QTest::newRow("reading at a trickle holds the phone back") << 2 << true << 24 << "^MCKP+E$" << false;
}

void TestFlvServer::pausingBroadcaster()
{
    QFETCH(int, queueLimit);
    QFETCH(bool, trickles);
    QFETCH(int, ahead);
    QFETCH(QString, tags);
    QFETCH(bool, resetAsked);

    const QByteArray frame = packet(0, framePayload(0x41, 50000));
    FakeCaptureServer phone;
    phone.setScript(streamStart(), FakeCaptureServer::After::StayOpen);
    phone.setRepeat(frame, 2);
    phone.setResetAnswer(packet(kConfigFlag, configPayload()) + packet(kKeyFlag, framePayload(0x65, 3000)));
    Relay relay(this, phone.port(), testenv::freeTcpPort(), std::size_t(queueLimit) * 1024 * 1024);
    SlowReader broadcaster;
    QTRY_VERIFY_WITH_TIMEOUT(testenv::tcpListening(relay.listenPort), 5000);
    QVERIFY(broadcaster.connectTo(relay.listenPort));
    QTRY_VERIFY_WITH_TIMEOUT(relay.codes.contains(6), 10000);

    if (trickles)
        broadcaster.trickle();
    else
        broadcaster.pause();
    QTRY_VERIFY_WITH_TIMEOUT(phone.repeatsSent() * frame.size() - broadcaster.received().size() >= ahead * 1024 * 1024,
                             30000);
    broadcaster.resume();
    if (resetAsked)
        QTRY_COMPARE_WITH_TIMEOUT(phone.controlReceived(), QByteArray(1, char(17)), 10000);
    // A few more frames after the pause, then the phone hangs up.
    const int sentBefore = phone.repeatsSent();
    QTRY_VERIFY_WITH_TIMEOUT(phone.repeatsSent() >= sentBefore + 20, 10000);
    phone.stopRepeat();
    phone.closeVideo();
    QTRY_COMPARE_WITH_TIMEOUT(relay.codes, (QList<int>{0, 2, 6, 4, 7}), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(broadcaster.received().endsWith(kEndTag), 10000);
    bool ok = false;
    const QByteArray letters = tagLetters(parseFlv(broadcaster.received(), &ok));
    QVERIFY(ok);
    QVERIFY2(QRegularExpression(tags).match(QString::fromLatin1(letters)).hasMatch(), letters.right(200).constData());
    if (!resetAsked) {
        QCOMPARE(letters.count('P'), phone.repeatsSent());
        QCOMPARE(phone.controlReceived(), QByteArray());
    }
}

// A phone and a broadcaster at full speed, each on its own thread with blocking calls, as
// a plain forwarder's peers would be. The broadcaster often falls behind for a moment, so the
// relay keeps holding the phone back and letting it go again; letting go must happen as soon
// as the queue has gone out, never only when the relay's wait runs out (its 50 ms slice): the
// broadcaster must never wait that long for bytes the phone has long sent.
void TestFlvServer::fastPeers()
{
    const QByteArray frames = packet(0, framePayload(0x41, 40000)).repeated(100);
    const int plays = 600; // about 2.4 GB
    quint16 phonePort = 0;
    const int listener = listenLoopback(phonePort);
    QVERIFY(listener >= 0);
    std::thread phone([&] {
        const int video = ::accept(listener, nullptr, nullptr);
        sendAll(video, streamStart());
        const int control = ::accept(listener, nullptr, nullptr);
        for (int i = 0; i < plays; ++i) {
            if (!sendAll(video, frames))
                break;
        }
        ::close(video);
        ::close(control);
    });
    Relay relay(this, phonePort);
    QTRY_VERIFY_WITH_TIMEOUT(testenv::tcpListening(relay.listenPort), 5000);
    qint64 longestGapMs = 0;
    qint64 received = 0;
    std::thread broadcaster([&] {
        const int fd = connectLoopback(relay.listenPort);
        std::vector<char> buffer(256 * 1024);
        QElapsedTimer sinceRead;
        for (;;) {
            const ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got <= 0)
                break;
            if (received > 0)
                longestGapMs = std::max(longestGapMs, sinceRead.elapsed());
            sinceRead.start();
            received += got;
        }
        ::close(fd);
    });
    broadcaster.join();
    // A relay that never connected leaves the phone waiting in accept: this wakes it.
    ::shutdown(listener, SHUT_RDWR);
    phone.join();
    ::close(listener);
    QTRY_COMPARE_WITH_TIMEOUT(relay.codes, (QList<int>{0, 2, 6, 4, 7}), 10000);
    QVERIFY2(received > qint64(plays) * frames.size(), qPrintable(QString::number(received)));
    QVERIFY2(longestGapMs < 40, qPrintable(QStringLiteral("the broadcaster waited %1 ms").arg(longestGapMs)));
}

void TestFlvServer::deviceHeaderMissing_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("close");

    QTest::newRow("silent after the leading byte") << QByteArray(1, '\0') << false;
    QTest::newRow("closed after the leading byte") << QByteArray(1, '\0') << true;
    QTest::newRow("header cut short") << deviceHeader().left(40) << true;
    QTest::newRow("header cut short, then silent") << deviceHeader().left(76) << false;
}

// Without a device header no stream begins: the broadcaster gets no bytes at all (an end tag
// without a file header would not be FLV), and its connection is closed.
void TestFlvServer::deviceHeaderMissing()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, close);

    FakeCaptureServer phone;
    phone.setScript(script, close ? FakeCaptureServer::After::Close : FakeCaptureServer::After::StayOpen);
    Relay relay(this, phone.port());
    QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(relay.broadcaster, relay.listenPort), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(relay.codes, (QList<int>{0, 3, 7}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(relay.broadcaster.state(), QAbstractSocket::UnconnectedState, 5000);
    QCOMPARE(relay.received(), QByteArray());
}

void TestFlvServer::secondBroadcasterRefused_data()
{
    QTest::addColumn<bool>("reconnect");
    QTest::newRow("while the first is served") << false;
    QTest::newRow("while a next one is served") << true;
}

// While one broadcaster is served, another is refused at once, not left waiting; the served
// one's stream goes on.
void TestFlvServer::secondBroadcasterRefused()
{
    QFETCH(bool, reconnect);
    FakeCaptureServer phone;
    phone.setScript(streamStart(), FakeCaptureServer::After::StayOpen);
    phone.setRepeat(packet(0, framePayload(0x41, 500)), 10);
    phone.setResetAnswer(packet(kConfigFlag, configPayload()) + packet(kKeyFlag, framePayload(0x65, 3000)));
    Relay relay(this, phone.port());
    QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(relay.broadcaster, relay.listenPort), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(relay.codes.contains(6), 10000);
    QList<int> codes{0, 2, 6};
    Reader next;
    QTcpSocket *served = &relay.broadcaster;
    if (reconnect) {
        relay.broadcaster.abort();
        QTRY_VERIFY_WITH_TIMEOUT(relay.codes.contains(8), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(next.socket, relay.listenPort), 5000);
        codes << 8 << 9 << 6;
        QTRY_COMPARE_WITH_TIMEOUT(relay.codes, codes, 10000);
        served = &next.socket;
    }

    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, relay.listenPort);
    QVERIFY(!second.waitForConnected(5000));
    QCOMPARE(second.error(), QAbstractSocket::ConnectionRefusedError);

    QByteArray received = served->readAll();
    QTRY_VERIFY_WITH_TIMEOUT(!(received += served->readAll()).isEmpty(), 5000);
    relay.server.requestStop();
    codes << 7;
    QTRY_COMPARE_WITH_TIMEOUT(relay.codes, codes, 5000);
}

void TestFlvServer::nextBroadcasters_data()
{
    QTest::addColumn<int>("visits");
    QTest::addColumn<bool>("earlyLeaver"); // one that leaves before its key frame comes first
    QTest::addColumn<bool>("sound");
    QTest::newRow("a second broadcaster") << 1 << false << false;
    QTest::newRow("ten reconnects in a row") << 10 << false << false;
    // It leaves nothing behind: the next one is served as usual.
    QTest::newRow("one leaves before its key frame, the next is served") << 1 << true << false;
    QTest::newRow("with sound: each one's times from 0, sound from the key frame on") << 3 << false << true;
}

// Broadcasters that come one after the other on the same port, while the phone sends inter
// frames only (its own next key frame is far away): each gets the file header, metadata and
// sequence header at once, then, once the phone has answered the relay's RESET_VIDEO, a key
// frame as its first frame (the phone sends no other), then the stream. With sound the phone's
// sound runs for a while before its first key frame, as a real phone's does.
void TestFlvServer::nextBroadcasters()
{
    QFETCH(int, visits);
    QFETCH(bool, earlyLeaver);
    QFETCH(bool, sound);

    const QByteArray resetAnswer = packet(kConfigFlag, configPayload()) + packet(kKeyFlag, framePayload(0x65, 3000));
    FakeCaptureServer phone;
    phone.setScript(streamStart(), FakeCaptureServer::After::StayOpen);
    phone.setRepeat(packet(0, framePayload(0x41, 2000)), 10);
    if (sound) {
        phone.setSound(soundStart(), QByteArray(200, '\x21'));
        phone.setLateTail(startKeyFrame().size(), 300);
    }
    if (!earlyLeaver)
        phone.setResetAnswer(resetAnswer);
    Relay relay(this, phone.port(), testenv::freeTcpPort(), FLVServer::kDefaultQueueLimit, sound);
    QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(relay.broadcaster, relay.listenPort), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(relay.codes.contains(6), 10000);
    if (sound) {
        bool ok = false;
        QTRY_VERIFY_WITH_TIMEOUT(tagLetters(relay.tags(&ok)).count('a') >= 5, 10000);
        const QByteArray first = tagLetters(relay.tags(&ok));
        QVERIFY2(QRegularExpression(kFirstWithSound).match(QString::fromLatin1(first)).hasMatch(), first.constData());
        const QString fault = timesFault(relay.tags(&ok));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    relay.broadcaster.abort();
    QList<int> codes{0, 2, 6, 8};
    QTRY_COMPARE_WITH_TIMEOUT(relay.codes, codes, 10000);
    int resets = 0;

    if (earlyLeaver) {
        // The phone does not answer this RESET_VIDEO: inter frames keep coming and are held back.
        Reader early;
        bool ok = false;
        QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(early.socket, relay.listenPort), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(phone.controlReceived(), QByteArray(1, char(17)), 10000);
        const int repeats = phone.repeatsSent();
        QTRY_VERIFY_WITH_TIMEOUT(phone.repeatsSent() >= repeats + 10, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(early.letters(&ok), QByteArray("MC"), 5000);
        QVERIFY(ok);
        early.socket.abort();
        codes << 9 << 6 << 8;
        QTRY_COMPARE_WITH_TIMEOUT(relay.codes, codes, 10000);
        phone.setResetAnswer(resetAnswer);
        resets = 1;
    }

    for (int visit = 1; visit <= visits; ++visit) {
        Reader next;
        bool ok = false;
        QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(next.socket, relay.listenPort), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(next.letters(&ok).contains('K'), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(next.letters(&ok).count('P') >= 2 && (!sound || next.letters(&ok).count('a') >= 2),
                                 10000);
        QVERIFY2(next.matches(sound ? kJoinedWithSound : kJoined), next.letters(&ok).constData());
        QCOMPARE(phone.controlReceived(), QByteArray(resets + visit, char(17)));
        if (sound) {
            const QString fault = timesFault(next.tags(&ok));
            QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("broadcaster %1: %2").arg(visit).arg(fault)));
        }
        next.socket.abort();
        codes << 9 << 6 << 8;
        QTRY_COMPARE_WITH_TIMEOUT(relay.codes, codes, 10000);
    }
    relay.server.requestStop();
    codes << 7;
    QTRY_COMPARE_WITH_TIMEOUT(relay.codes, codes, 10000);
    QVERIFY(!testenv::tcpListening(relay.listenPort));
}

void TestFlvServer::tunnelClosingAtOnceIsRetried()
{
    FakeCaptureServer phone;
    phone.setRejectFirst(4); // four attempts at the video connection; control follows the fifth
    phone.setScript(streamStart(), FakeCaptureServer::After::StayOpen);
    Relay relay(this, phone.port());
    QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(relay.broadcaster, relay.listenPort), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(relay.codes, (QList<int>{0, 2, 6}), 10000);
    QCOMPARE(phone.connectionCount(), 6);
    relay.server.requestStop();
    QTRY_COMPARE_WITH_TIMEOUT(relay.codes, (QList<int>{0, 2, 6, 7}), 5000);
}

void TestFlvServer::silentDeviceEndsWithoutRetry()
{
    FakeCaptureServer phone;
    phone.setScript(QByteArray(), FakeCaptureServer::After::StayOpen);
    Relay relay(this, phone.port());
    QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(relay.broadcaster, relay.listenPort), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(relay.codes, QList<int>{1}, 15000);
    // Without the leading byte on the video connection nothing else is opened.
    QCOMPARE(phone.connectionCount(), 1);
    QVERIFY(relay.server.wait(5000));
}

void TestFlvServer::nothingListeningOnDevicePort()
{
    const testenv::HeldPort device;
    Relay relay(this, device.port());
    QTRY_VERIFY_WITH_TIMEOUT(testenv::connectTo(relay.broadcaster, relay.listenPort), 5000);
    // Nine attempts, 500 ms apart.
    QTRY_COMPARE_WITH_TIMEOUT(relay.codes, QList<int>{1}, 30000);
    QVERIFY(relay.server.wait(5000));
    QVERIFY(!testenv::tcpListening(relay.listenPort));
}

void TestFlvServer::listenPortTaken()
{
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    FakeCaptureServer phone;
    Relay relay(this, phone.port(), taken.serverPort());
    QVERIFY(relay.server.wait(5000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(relay.codes, QList<int>{});
}

// The relay waits for its broadcaster without a time limit; a stop still ends it, frees the
// port, and the phone side never saw a connection.
void TestFlvServer::stopWhileWaitingForBroadcaster()
{
    FakeCaptureServer phone;
    Relay relay(this, phone.port());
    QTRY_VERIFY_WITH_TIMEOUT(testenv::tcpListening(relay.listenPort), 5000);
    relay.server.requestStop();
    QVERIFY(relay.server.wait(5000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(relay.codes, QList<int>{});
    QCOMPARE(phone.connectionCount(), 0);
    QVERIFY(!testenv::tcpListening(relay.listenPort));
}

void TestFlvServer::listensOnLoopbackOnly()
{
    FakeCaptureServer phone;
    Relay relay(this, phone.port());
    QTRY_VERIFY_WITH_TIMEOUT(testenv::tcpListening(relay.listenPort), 5000);
    // 0100007F is 127.0.0.1 as the kernel writes it.
    const QByteArray port = QByteArray::number(relay.listenPort, 16).toUpper().rightJustified(4, '0');
    QCOMPARE(testenv::listeningAddresses(relay.listenPort), QByteArrayList{"0100007F:" + port});
    relay.server.requestStop();
}

QTEST_GUILESS_MAIN(TestFlvServer)
#include "tst_flvserver.moc"
