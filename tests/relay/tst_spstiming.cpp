// Timing information added to real encoders' SPS, bit for bit. The samples come from
// make_sps_samples.py (beside this file): x264's SPS for several profiles (made with
// ffmpeg/libx264), that SPS with its VUI timing fields taken out (as an Android phone's encoder
// typically sends it: a VUI with bitstream_restriction, no timing) and with no VUI at all.
#include "relay/spstiming.h"

#include <QtTest>

namespace {

QByteArray hex(const char *text) { return QByteArray::fromHex(text); }
const std::uint8_t *u8(const QByteArray &a) { return reinterpret_cast<const std::uint8_t *>(a.constData()); }

struct Sample
{
    const char *name;
    std::uint32_t unitsInTick; // what x264 wrote; its fixed_frame_rate_flag is 0
    std::uint32_t timeScale;
    const char *timed;       // x264's SPS
    const char *untimed;     // its VUI without the timing fields
    const char *noVui;       // without a VUI
    const char *noVuiTimed;  // without a VUI, once the timing is added
};

const Sample kSamples[] = {
    {"baseline", 1, 60, "6742c00dda0507ec0440000003004000000f03c50aa8",
     "6742c00dda0507ec04078a1550",
     "6742c00dda0507e4",
     "6742c00dda0507e840000003004000000f01"},
    {"main", 1, 60, "674d401eda0280bfe5c044000003000400000300f03c58ba80",
     "674d401eda0280bfe5c04078b175",
     "674d401eda0280bfe540",
     "674d401eda0280bfe584000003000400000300f010"},
    {"high", 1, 120, "67640020acb402802dd80880000003008000003c078c1950",
     "67640020acb402802dd8080f1832a0",
     "67640020acb402802dc8",
     "67640020acb402802dd080000003008000003c02"},
    {"high-cropped-sar-colour", 1, 60, "67640028acb402201e3cb580b501010140000003004000000f03c60ca8",
     "67640028acb402201e3cb580b5010101078c1950",
     "67640028acb402201e3cb480",
     "67640028acb402201e3cb508000003000800000301e020"},
    {"high-interlaced", 1, 50, "6764001eace80b424d808800000300080000030190f8a155",
     "6764001eace80b424d8081f142aa",
     "6764001eace80b424c80",
     "6764001eace80b424d080000030008000003019020"},
    {"high444", 1, 50, "67f4000d9196816096c044000003000400000300c83c50aa80",
     "67f4000d9196816096c04078a155",
     "67f4000d919681609640",
     "67f4000d919681609684000003000400000300c810"},
};

QByteArray addTiming(const QByteArray &sps, const spstiming::Timing &timing, int capacity = 256)
{
    std::uint8_t out[256];
    const int length = spstiming::addTiming(u8(sps), sps.size(), timing, out, capacity);
    return QByteArray(reinterpret_cast<const char *>(out), length);
}

} // namespace

class TestSpsTiming : public QObject
{
    Q_OBJECT

private slots:
    void samples_data();
    void samples();
    void leftAlone_data();
    void leftAlone();
};

void TestSpsTiming::samples_data()
{
    QTest::addColumn<QByteArray>("sps");
    QTest::addColumn<uint>("unitsInTick");
    QTest::addColumn<uint>("timeScale");
    QTest::addColumn<QByteArray>("expected");
    for (const Sample &s : kSamples) {
        // Put back into the phone-like SPS, x264's own timing gives x264's SPS again.
        QTest::newRow(QByteArray(s.name) + ", VUI without timing")
            << hex(s.untimed) << uint(s.unitsInTick) << uint(s.timeScale) << hex(s.timed);
        QTest::newRow(QByteArray(s.name) + ", no VUI")
            << hex(s.noVui) << uint(s.unitsInTick) << uint(s.timeScale) << hex(s.noVuiTimed);
    }
}

void TestSpsTiming::samples()
{
    QFETCH(QByteArray, sps);
    QFETCH(uint, unitsInTick);
    QFETCH(uint, timeScale);
    QFETCH(QByteArray, expected);
    spstiming::Timing timing;
    timing.unitsInTick = unitsInTick;
    timing.timeScale = timeScale;
    const QByteArray rewritten = addTiming(sps, timing);
    QCOMPARE(rewritten.toHex(), expected.toHex());
    QVERIFY(rewritten.size() - sps.size() <= spstiming::kMaxGrowth);
    // Timed now: a second pass leaves it alone.
    QCOMPARE(addTiming(rewritten, timing).size(), 0);
}

// Nothing is written for an SPS that has timing, one that is cut short or is no SPS, or when
// the result does not fit.
void TestSpsTiming::leftAlone_data()
{
    QTest::addColumn<QByteArray>("nal");
    QTest::addColumn<int>("capacity");
    for (const Sample &s : kSamples)
        QTest::newRow(QByteArray(s.name) + ", timed already") << hex(s.timed) << 256;
    const QByteArray untimed = hex(kSamples[2].untimed);
    QTest::newRow("cut before the VUI") << untimed.left(6) << 256;
    QTest::newRow("header byte only") << untimed.left(1) << 256;
    QTest::newRow("empty") << QByteArray() << 256;
    QTest::newRow("a PPS") << hex("68ee3c80") << 256;
    QTest::newRow("all zeros after the header") << hex("6764000000000000") << 256;
    QTest::newRow("no room") << untimed << untimed.size() + 2;
    // Zero bytes a valid NAL unit would have escaped: written back escaped, it grows too much.
    QTest::newRow("unescaped zero run") << hex("674d405d1eda0280e5bfc0") + QByteArray(21, '\0') + hex("4078b175") << 256;
}

void TestSpsTiming::leftAlone()
{
    QFETCH(QByteArray, nal);
    QFETCH(int, capacity);
    QCOMPARE(addTiming(nal, spstiming::Timing(), capacity).size(), 0);
}

QTEST_GUILESS_MAIN(TestSpsTiming)
#include "tst_spstiming.moc"
