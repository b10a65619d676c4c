// Decoding the capture server's headers and telling configuration from frames.
#include "relaystream.h"

#include "relay/flvmuxer.h"
#include "relay/streamreader.h"

#include <QtTest>

using namespace relaystream;

namespace {
// Gives a view, not a copy: the pointer holds only while the byte array lives and is not changed.
const std::uint8_t *u8(const QByteArray &a) { return reinterpret_cast<const std::uint8_t *>(a.constData()); }
} // namespace

// Lets the enum be a column type for addColumn and QFETCH. It has to stand outside any namespace
// and before the first such use.
Q_DECLARE_METATYPE(FlvMuxer::PacketKind)

class TestStreamReader : public QObject
{
    Q_OBJECT

private slots:
    void deviceHeader_data();
    void deviceHeader();
    void packetHeader_data();
    void packetHeader();
    void classify_data();
    void classify();
    void configurationNeedsTwoStartCodes();
};

void TestStreamReader::deviceHeader_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("short name") << QByteArray("Pixel 7") << QByteArray("Pixel 7");
    // The name is compared byte for byte, with no decoding. In the literals each hex escape must
    // be followed by a character that is not a hex digit, as "l" and "p" are here, or the escape
    // would swallow it.
    QTest::newRow("UTF-8 name") << QByteArray("T\xc3\xa9l\xc3\xa9phone") << QByteArray("T\xc3\xa9l\xc3\xa9phone");
    // A name that fills its field has no terminator. The parser must stop by itself, and it keeps
    // 63 bytes and drops the last.
    QTest::newRow("64 bytes without zero: 63 kept") << QByteArray(64, 'n') << QByteArray(63, 'n');
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void TestStreamReader::deviceHeader()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);
    // The helper puts one byte ahead of the header, which mid(1) drops. The width 0x00010438 needs
    // more than 16 bits: a parser reading just the lower two bytes would return 0x0438, which is
    // 1080.
    const QByteArray header = relaystream::deviceHeader(name, 0x00010438, 0x00000780).mid(1);
    // The parser gets a bare pointer without a length, so the size is checked first; on a mismatch
    // the test ends before anything is read.
    QCOMPARE(header.size(), streamreader::kDeviceHeaderSize);
    const streamreader::DeviceInfo info = streamreader::parseDeviceHeader(u8(header));
    QCOMPARE(QByteArray::fromStdString(info.name), expected);
    QCOMPARE(info.width, 0x00010438u);
    QCOMPARE(info.height, 0x00000780u);
}

// A header is twelve bytes, big-endian: eight for the time with the flags in its top two bits,
// then four for the size. In the first row 0x80 sets the configuration bit and 0000001c is 28.
// fromHex skips the blanks.
void TestStreamReader::packetHeader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("config");
    QTest::addColumn<bool>("key");
    QTest::addColumn<int>("size");
    QTest::newRow("configuration") << QByteArray::fromHex("8000000000000000 0000001c") << true << false << 28;
    QTest::newRow("key frame") << QByteArray::fromHex("4000000000123456 00012345") << false << true << 0x12345;
    // Every bit below the two flags is set, so a mask that is too wide would report a flag here.
    QTest::newRow("inter frame, both flags clear") << QByteArray::fromHex("3fffffffffffffff 00000001") << false
                                                  << false << 1;
    // The size is read as signed, so ffffffff comes out as -1 and can be refused later.
    QTest::newRow("negative size") << QByteArray::fromHex("0000000000000000 ffffffff") << false << false << -1;
}

void TestStreamReader::packetHeader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, config);
    QFETCH(bool, key);
    QFETCH(int, size);
    const streamreader::PacketHeader header = streamreader::parsePacketHeader(u8(bytes));
    QCOMPARE(header.configFlag(), config);
    QCOMPARE(header.keyFrame(), key);
    QCOMPARE(int(header.size), size);
}

// Until a configuration has been handled the size decides and the flag is ignored: 17 to 511 bytes
// count as configuration. Afterwards the flag decides and the size does not. The rows sit on both
// sides of each border.
void TestStreamReader::classify_data()
{
    using Kind = FlvMuxer::PacketKind;
    QTest::addColumn<bool>("configHandled");
    QTest::addColumn<quint64>("flags");
    QTest::addColumn<int>("size");
    QTest::addColumn<Kind>("kind");

    QTest::newRow("first: 16 bytes is a frame") << false << kConfigFlag << 16 << Kind::EarlyFrame;
    QTest::newRow("first: 17 bytes is configuration") << false << quint64(0) << 17 << Kind::Config;
    QTest::newRow("first: 511 bytes is configuration") << false << kKeyFlag << 511 << Kind::Config;
    QTest::newRow("first: 512 bytes is a frame") << false << kConfigFlag << 512 << Kind::EarlyFrame;
    QTest::newRow("later: flag makes configuration") << true << kConfigFlag << 40 << Kind::Config;
    QTest::newRow("later: large flagged configuration") << true << kConfigFlag << 1500 << Kind::Config;
    QTest::newRow("later: config-sized frame") << true << kKeyFlag << 40 << Kind::Frame;
    QTest::newRow("largest payload") << true << quint64(0) << 0x1FFFFF << Kind::Frame;
    // The largest size accepted is 0x1FFFFF, or 2097151 bytes; this is one more.
    QTest::newRow("too large") << true << quint64(0) << 0x200000 << Kind::TooLarge;
    // Too large is a verdict of its own even before the configuration, where a size over 511 would
    // otherwise make an EarlyFrame.
    QTest::newRow("too large before configuration") << false << quint64(0) << 0x7FFFFFFF << Kind::TooLarge;
    QTest::newRow("negative") << true << quint64(0) << -5 << Kind::Invalid;
}

void TestStreamReader::classify()
{
    QFETCH(bool, configHandled);
    QFETCH(quint64, flags);
    QFETCH(int, size);
    QFETCH(FlvMuxer::PacketKind, kind);

    FlvMuxer muxer;
    // The muxer has no setter in use here: it is brought to the later state by a real
    // configuration, as in a stream.
    if (configHandled) {
        const QByteArray config = configPayload();
        QVERIFY(muxer.sequenceHeader(u8(config), config.size()).length > 0);
    }
    QCOMPARE(muxer.configHandled(), configHandled);
    streamreader::PacketHeader header;
    header.ptsAndFlags = flags;
    header.size = size;
    QCOMPARE(muxer.classify(header), kind);
}

// A frame that only looks like configuration by its size is refused and does not count as one.
void TestStreamReader::configurationNeedsTwoStartCodes()
{
    FlvMuxer muxer;
    const QByteArray frame = framePayload(0x41, 100);
    // The frame has the size of a configuration but not its two start codes, so the length is -1
    // in place of a tag.
    QCOMPARE(muxer.sequenceHeader(u8(frame), frame.size()).length, -1);
    QVERIFY(!muxer.configHandled());
    streamreader::PacketHeader header;
    // At 100 bytes this is Config only while the first configuration is still awaited; afterwards
    // an unflagged packet of that size is a Frame. The verdict thus proves that the refused one
    // left no trace.
    header.size = 100;
    QCOMPARE(muxer.classify(header), FlvMuxer::PacketKind::Config);
}

QTEST_GUILESS_MAIN(TestStreamReader)
#include "tst_streamreader.moc"
