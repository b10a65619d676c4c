// Frames gathered for one write: the pieces hold exactly the tags the copying writer builds,
// point into the payloads instead of copying them, stay within their limits; and the link
// sends them, queueing only what the socket did not take.
#include "relay/broadcasterlink.h"
#include "relay/flvmuxer.h"
#include "relay/flvwriter.h"
#include "relay/tagbatch.h"

#include <QtTest>

#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

const std::uint8_t *u8(const QByteArray &bytes) { return reinterpret_cast<const std::uint8_t *>(bytes.constData()); }
QByteArray bytes(const std::uint8_t *data, std::size_t length)
{
    return QByteArray(reinterpret_cast<const char *>(data), int(length));
}

QByteArray gathered(const TagBatch &batch)
{
    QByteArray all;
    for (int i = 0; i < batch.pieceCount(); ++i)
        all += bytes(batch.pieces()[i].data, batch.pieces()[i].length);
    return all;
}

const QByteArray kConfig = QByteArray::fromHex("00000001 6764001facd9405005bb011000000300100000030320f1831960"
                                               "00000001 68ebe3cb22c0");

// A frame of `units` slices with 3- and 4-byte start codes by turns.
QByteArray frame(int units, char type, int sliceSize)
{
    QByteArray bytes;
    for (int i = 0; i < units; ++i)
        bytes += (i % 2 ? QByteArray::fromHex("000001") : QByteArray::fromHex("00000001")) + type
                 + QByteArray(sliceSize, char(0x30 + i % 40));
    return bytes;
}

} // namespace

class TestTagBatch : public QObject
{
    Q_OBJECT

private slots:
    void framesInOneBatch_data();
    void framesInOneBatch();
    void limits();
    void linkQueuesWhatTheSocketLeaves_data();
    void linkQueuesWhatTheSocketLeaves();
};

void TestTagBatch::framesInOneBatch_data()
{
    QTest::addColumn<QList<int>>("units"); // per frame; the first frame is a key frame
    QTest::addColumn<int>("sliceSize");
    QTest::newRow("one frame, one unit") << QList<int>{1} << 500;
    QTest::newRow("key frame then inter frames of four slices") << QList<int>{4, 4, 4, 4} << 3000;
    QTest::newRow("units of one byte") << QList<int>{TagBatch::kMostUnits, 2, TagBatch::kMostUnits} << 0;
}

// Each frame through the muxer into one batch (times from the packets, sound on) against the
// same frames through a second muxer's copying writer, tag after tag.
void TestTagBatch::framesInOneBatch()
{
    QFETCH(QList<int>, units);
    QFETCH(int, sliceSize);

    const QByteArray aac = QByteArray::fromHex("1190");
    FlvMuxer gathering;
    FlvMuxer copying;
    for (FlvMuxer *muxer : {&gathering, &copying}) {
        QVERIFY(muxer->setAudio(u8(aac), aac.size()));
        QVERIFY(muxer->sequenceHeader(u8(kConfig), kConfig.size()).length > 0);
    }
    TagBatch batch;
    QByteArray expected;
    std::vector<QByteArray> frames;
    for (int i = 0; i < units.size(); ++i)
        frames.push_back(frame(units[i], i == 0 ? 0x65 : 0x41, sliceSize));
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QByteArray &payload = frames[i];
        const std::uint64_t pts = 16667 * i;
        QVERIFY(gathering.batchVideoTag(batch, i == 0, u8(payload), payload.size(), pts));
        const FlvMuxer::Chunk tag = copying.videoTag(i == 0, u8(payload), payload.size(), pts);
        expected += bytes(tag.data, std::size_t(tag.length));
    }
    QCOMPARE(gathered(batch), expected);
    QCOMPARE(batch.bytes(), std::size_t(expected.size()));
    // The units themselves are not copied: each lies in its frame.
    int inPayloads = 0;
    for (int i = 0; i < batch.pieceCount(); ++i) {
        for (const QByteArray &payload : frames) {
            const std::uint8_t *data = batch.pieces()[i].data;
            inPayloads += data >= u8(payload) && data < u8(payload) + payload.size();
        }
    }
    int unitCount = 0;
    for (const int count : units)
        unitCount += count;
    QCOMPARE(inPayloads, unitCount);
    batch.clear();
    QVERIFY(batch.empty());
    QCOMPARE(batch.bytes(), std::size_t(0));
}

// A frame of more units than a batch takes is refused and changes nothing; a batch takes
// frames until its pieces run out, and its pieces always fit one gathered write.
void TestTagBatch::limits()
{
    flv::ParameterSets store;
    std::vector<std::uint8_t> scratch(1024);
    QVERIFY(flv::writeAvcConfig(scratch.data(), u8(kConfig), kConfig.size(), 0, store) > 0);
    TagBatch batch;
    const QByteArray tooMany = frame(TagBatch::kMostUnits + 1, 0x65, 10);
    QVERIFY(!batch.prepare(u8(tooMany), tooMany.size()));
    QVERIFY(batch.empty());
    QVERIFY(store.prepend);

    const QByteArray slices = frame(4, 0x41, 10);
    int frames = 0;
    while (batch.prepare(u8(slices), slices.size())) {
        batch.append(false, 0, store);
        ++frames;
    }
    // The first tag takes 9 pieces (its start with the first length, a piece per unit, a length
    // per later unit, its PreviousTagSize), each next one 8 (its start joins the PreviousTagSize
    // before it); a frame of four units is taken while 14 pieces are left.
    QCOMPARE(frames, (TagBatch::kMostPieces - 1 - 14) / 8 + 1);
    QVERIFY(batch.pieceCount() <= platform::kMostSendPieces);
    QVERIFY(store.prepend);
}

void TestTagBatch::linkQueuesWhatTheSocketLeaves_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("sliceSize");
    QTest::newRow("all taken at once") << 2 << 100;
    QTest::newRow("more than the socket takes") << 40 << 20000;
}

// Over a socket pair with a small send buffer: what the gathered write did not take waits in
// the queue and leaves with the next flushes, in order, every byte once.
void TestTagBatch::linkQueuesWhatTheSocketLeaves()
{
    QFETCH(int, frames);
    QFETCH(int, sliceSize);

    int pair[2];
    QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    const int small = 16 * 1024;
    ::setsockopt(pair[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    flv::ParameterSets store;
    std::vector<std::uint8_t> scratch(1024);
    QVERIFY(flv::writeAvcConfig(scratch.data(), u8(kConfig), kConfig.size(), 0, store) > 0);
    const QByteArray payload = frame(4, 0x41, sliceSize);
    TagBatch batch;
    for (int i = 0; i < frames; ++i) {
        QVERIFY(batch.prepare(u8(payload), payload.size()));
        batch.append(false, std::uint32_t(i), store);
    }
    const QByteArray expected = gathered(batch);

    BroadcasterLink link(pair[0]);
    QVERIFY(link.offer(batch.pieces(), batch.pieceCount()));
    QCOMPARE(std::size_t(link.sent()) + link.queued(), std::size_t(expected.size()));
    // The payloads may change once offered: the queue holds its own copy.
    batch.clear();
    QByteArray received;
    QDeadlineTimer deadline(20000);
    while (received.size() < expected.size() && !deadline.hasExpired()) {
        char buffer[65536];
        const ssize_t got = ::read(pair[1], buffer, sizeof buffer);
        if (got > 0)
            received.append(buffer, int(got));
        QVERIFY(link.flush());
    }
    QCOMPARE(received.size(), expected.size());
    QVERIFY(received == expected);
    QCOMPARE(link.queued(), std::size_t(0));
    ::close(pair[1]);
    // A broadcaster that has gone takes nothing more.
    QVERIFY(!link.offer(u8(payload), std::size_t(payload.size())));
    QVERIFY(link.gone());
    ::close(pair[0]);
}

QTEST_GUILESS_MAIN(TestTagBatch)
#include "tst_tagbatch.moc"
