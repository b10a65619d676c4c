#include "tools/capturesim/h264splitter.h"

#include <QtTest>

namespace {

// Parameter sets as libx264 writes them (with emulation-prevention bytes), for the sizes named.
const QByteArray kSps720p = QByteArray::fromHex("67640020acb402802dd80880000003008000003c078c1950");
const QByteArray kSpsPortrait = QByteArray::fromHex("67640020acb405a050d80880000003008000003c078c1950");
const QByteArray kPps = QByteArray::fromHex("68ebe3cb22c0");

QByteArray sc4() { return QByteArray::fromHex("00000001"); }
QByteArray sc3() { return QByteArray::fromHex("000001"); }
// Slice units: the byte after the header starts first_mb_in_slice, zero when its top bit is set.
QByteArray idr(char tag, bool firstSlice) { return QByteArray::fromHex(firstSlice ? "6588" : "6540") + QByteArray(6, tag); }
QByteArray inter(char tag, bool firstSlice) { return QByteArray::fromHex(firstSlice ? "4188" : "4140") + QByteArray(6, tag); }
QByteArray sei() { return QByteArray::fromHex("0605011180"); }

} // namespace

class TestH264Splitter : public QObject
{
    Q_OBJECT
private slots:
    void pictureSizeFromSps_data()
    {
        QTest::addColumn<QByteArray>("sps");
        QTest::addColumn<QSize>("size");
        QTest::newRow("high 1280x720") << kSps720p << QSize(1280, 720);
        QTest::newRow("high 720x1280") << kSpsPortrait << QSize(720, 1280);
        // 1088 coded lines cropped to 1080.
        QTest::newRow("high 1920x1080 cropped") << QByteArray::fromHex("6764002aacb403c0113f2e0220000003002000000f01e30654") << QSize(1920, 1080);
        QTest::newRow("high 320x240") << QByteArray::fromHex("67640015acb40a0fd80880000003008000003c078b1750") << QSize(320, 240);
        QTest::newRow("high 176x144") << QByteArray::fromHex("6764000cacb416276022000003000200000300f01e285540") << QSize(176, 144);
        QTest::newRow("baseline 1280x720") << QByteArray::fromHex("6742c020d9005005bb0110000003001000000780f1832480") << QSize(1280, 720);
        QTest::newRow("truncated") << kSps720p.left(6) << QSize();
        QTest::newRow("a PPS, not an SPS") << kPps << QSize();
        QTest::newRow("empty") << QByteArray() << QSize();
    }
    void pictureSizeFromSps()
    {
        QFETCH(QByteArray, sps);
        QFETCH(QSize, size);
        QCOMPARE(H264Splitter::spsPictureSize(sps), size);
    }

    void findsNalUnitsBehindBothStartCodes()
    {
        // Zero bytes before a start code belong to no unit.
        const QByteArray stream = sc4() + kSps720p + sc4() + kPps + QByteArray(2, '\0') + sc3() + sei()
                                  + sc3() + idr('a', true);
        const QVector<NalUnit> units = H264Splitter::nalUnits(stream);
        QCOMPARE(units.size(), 4);
        const QVector<int> types{7, 8, 6, 5};
        const QVector<int> startCodes{4, 4, 4, 3};
        const QVector<QByteArray> bytes{kSps720p, kPps, sei(), idr('a', true)};
        for (int i = 0; i < units.size(); ++i) {
            QCOMPARE(units[i].type, types[i]);
            QCOMPARE(units[i].startCode, startCodes[i]);
            QCOMPARE(stream.mid(units[i].offset, units[i].length), bytes[i]);
        }
    }

    void groupsUnitsIntoPhonePackets()
    {
        // Encoder output: parameter sets repeated before every key frame, an SEI in the first
        // access unit, two slices per picture (the second behind a 3-byte start code), and a
        // rotation to portrait with new parameter sets.
        const QByteArray headers = sc4() + kSps720p + sc4() + kPps;
        const QByteArray pic1 = sc3() + sei() + sc3() + idr('a', true) + sc3() + idr('b', false);
        const QByteArray pic2 = sc4() + inter('c', true) + sc3() + inter('d', false);
        const QByteArray pic3 = sc4() + idr('e', true) + sc3() + idr('f', false);
        const QByteArray pic4 = sc4() + idr('g', true);
        const QByteArray stream = headers + pic1 + pic2 + headers + pic3
                                  + sc4() + kSpsPortrait + sc4() + kPps + pic4;

        QString error;
        const QVector<StreamPacket> packets = H264Splitter::packets(stream, &error);
        QVERIFY2(!packets.isEmpty(), qPrintable(error));

        QCOMPARE(packets.size(), 6);
        // Configuration packets: both sets behind 4-byte start codes, with the picture size.
        QVERIFY(packets[0].config);
        QCOMPARE(packets[0].payload, headers);
        QCOMPARE(packets[0].size, QSize(1280, 720));
        QVERIFY(packets[4].config);
        QCOMPARE(packets[4].payload, sc4() + kSpsPortrait + sc4() + kPps);
        QCOMPARE(packets[4].size, QSize(720, 1280));

        // Frames: the first start code becomes 4 bytes, the others are kept as they came.
        const QVector<QByteArray> frames{sc4() + sei() + sc3() + idr('a', true) + sc3() + idr('b', false),
                                         pic2, pic3, pic4};
        const QVector<bool> keys{true, false, true, true};
        const QVector<int> frameAt{1, 2, 3, 5};
        for (int i = 0; i < frames.size(); ++i) {
            const StreamPacket &packet = packets[frameAt[i]];
            QVERIFY(!packet.config);
            QCOMPARE(packet.keyFrame, keys[i]);
            QCOMPARE(packet.payload, frames[i]);
        }
    }

    void refusesStreamsItCannotServe_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::newRow("picture before parameter sets") << sc4() + idr('a', true) + sc4() + kSps720p + sc4() + kPps;
        QTest::newRow("no picture") << sc4() + kSps720p + sc4() + kPps;
        QTest::newRow("unparsable SPS") << sc4() + kSps720p.left(5) + sc4() + kPps + sc4() + idr('a', true);
        QTest::newRow("no start code") << QByteArray("not h264 at all");
    }
    void refusesStreamsItCannotServe()
    {
        QFETCH(QByteArray, stream);
        QString error;
        QVERIFY(H264Splitter::packets(stream, &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestH264Splitter)
#include "tst_h264splitter.moc"
