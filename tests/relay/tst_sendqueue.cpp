// What a relay keeps for a broadcaster that falls behind: the byte queue and the rule for
// which frames wait in it. Pure logic, no sockets.
#include "relay/framegate.h"
#include "relay/sendqueue.h"

#include <QtTest>

#include <vector>

namespace {

// One call on a FrameGate of limit 1000 and what it must give.
struct GateStep
{
    // Admit reads every field, Ask only queued and expected, Decoding only expected. Await reads
    // none: gate() checks dropping() instead, so the true that await() fills in is never compared.
    enum Call { Admit, Ask, Await, Decoding } call;
    bool keyFrame;
    int length;
    int queued;
    bool expected;
};

GateStep admit(bool keyFrame, int length, int queued, bool expected)
{
    return {GateStep::Admit, keyFrame, length, queued, expected};
}
GateStep ask(int queued, bool expected) { return {GateStep::Ask, false, 0, queued, expected}; }
GateStep await() { return {GateStep::Await, false, 0, 0, true}; }
GateStep decoding(bool expected) { return {GateStep::Decoding, false, 0, 0, expected}; }

// i * 7 alone repeats every 256 bytes. The i / 251 term breaks that period, so bytes lost or
// doubled in a stretch of 256 still show: with seed 0, byte 0 is 0 and byte 256 is 1793 cut to
// eight bits, which is 1.
std::vector<std::uint8_t> pattern(std::size_t length, std::uint8_t seed)
{
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = std::uint8_t(seed + i * 7 + i / 251);
    return bytes;
}

} // namespace

// Needed for addColumn and QFETCH to carry the steps. It has to stand at global scope, ahead of
// the first use in gate_data().
Q_DECLARE_METATYPE(QVector<GateStep>)

class TestSendQueue : public QObject
{
    Q_OBJECT
private slots:
    void keepsOrderAcrossBlocks_data();
    void keepsOrderAcrossBlocks();
    void gate_data();
    void gate();
};

void TestSendQueue::keepsOrderAcrossBlocks_data()
{
    QTest::addColumn<QVector<int>>("appends");
    QTest::addColumn<int>("popStep"); // bytes taken per send, at most one run
    const int block = int(SendQueue::kBlockSize);
    QTest::newRow("small pieces") << QVector<int>{13, 113, 55, 4000} << 100;
    QTest::newRow("one piece over several blocks") << QVector<int>{2 * block + 1000} << block / 3;
    // The first two pieces add up to exactly one block, the third is a whole block, and the last
    // byte has to start another.
    QTest::newRow("pieces ending on block edges") << QVector<int>{block - 10, 10, block, 1} << 7;
}

// Whatever was appended comes out in order, in runs that lie together, as a socket would
// take it; a drained queue is empty.
void TestSendQueue::keepsOrderAcrossBlocks()
{
    QFETCH(QVector<int>, appends);
    QFETCH(int, popStep);

    SendQueue queue;
    std::vector<std::uint8_t> expected;
    for (int i = 0; i < appends.size(); ++i) {
        // The index as seed makes neighbouring pieces differ. The piece is freed at the end of
        // each round, so the comparison below holds only if the queue took its own copy.
        const std::vector<std::uint8_t> piece = pattern(std::size_t(appends[i]), std::uint8_t(i));
        queue.append(piece.data(), piece.size());
        expected.insert(expected.end(), piece.begin(), piece.end());
    }
    QCOMPARE(queue.size(), expected.size());

    std::vector<std::uint8_t> out;
    while (!queue.empty()) {
        const SendQueue::Run run = queue.front();
        // An empty run here would leave the loop popping nothing for ever; a failed check returns
        // from the test.
        QVERIFY(run.length > 0);
        // A run may be shorter than the step, and pop() is not asked for more than front() showed.
        const std::size_t taken = std::min(run.length, std::size_t(popStep));
        out.insert(out.end(), run.data, run.data + taken);
        queue.pop(taken);
        QCOMPARE(queue.size(), expected.size() - out.size());
    }
    QVERIFY(out == expected);
    QCOMPARE(queue.front().length, std::size_t(0));
    // Usable again after draining.
    queue.append(expected.data(), 5);
    QCOMPARE(queue.front().length, std::size_t(5));
}

void TestSendQueue::gate_data()
{
    QTest::addColumn<QVector<GateStep>>("steps");
    // 100 + 900 is exactly 1000, so the limit itself still fits. With no gap open there is no key
    // frame to ask for.
    QTest::newRow("up to the limit every frame waits")
        << QVector<GateStep>{admit(false, 100, 0, true), admit(false, 100, 900, true), ask(900, false)};
    // 950 + 100 opens the gap. The key frame at 600 would fit but is refused, as more than 500 is
    // still queued; the inter frame at 100 is refused because only a key frame ends a gap.
    QTest::newRow("past the limit: dropped until drained to half, then at a key frame")
        << QVector<GateStep>{admit(false, 100, 950, false), admit(true, 100, 600, false),
                             admit(false, 100, 100, false), admit(true, 100, 400, true), admit(false, 100, 500, true)};
    // With 500 queued the gate is drained enough, yet 600 + 500 passes the limit; 500 + 500 just
    // meets it.
    QTest::newRow("a key frame that does not fit is dropped too")
        << QVector<GateStep>{admit(false, 200, 900, false), admit(true, 600, 500, false), admit(true, 500, 500, true)};
    // The ask at 600 comes too early, the one at 500 succeeds and the one at 100 repeats it. The
    // admitted key frame closes the gap, so the next gap, opened by 300 + 800, may ask again.
    QTest::newRow("asked once per gap, once drained")
        << QVector<GateStep>{ask(0, false), admit(false, 100, 950, false), ask(600, false), ask(500, true),
                             ask(100, false), admit(true, 100, 100, true), ask(0, false),
                             admit(false, 300, 800, false), ask(200, true)};
    // A broadcaster joining a running stream: the relay has asked for the key frame itself.
    QTest::newRow("awaiting a key frame: inter frames dropped, not asked again")
        << QVector<GateStep>{await(), admit(false, 100, 0, false), ask(0, false), admit(false, 100, 0, false),
                             admit(true, 100, 0, true), admit(false, 100, 100, true)};
    // What a broadcaster's sound waits for: a key frame let through, and no gap since.
    QTest::newRow("decoding from the first key frame, not in a gap")
        << QVector<GateStep>{decoding(false), admit(false, 100, 0, true), decoding(false), admit(true, 100, 0, true),
                             decoding(true), admit(false, 100, 950, false), decoding(false),
                             admit(true, 100, 100, true), decoding(true)};
    QTest::newRow("decoding after an awaited key frame")
        << QVector<GateStep>{await(), decoding(false), admit(true, 100, 0, true), decoding(true)};
}

void TestSendQueue::gate()
{
    QFETCH(QVector<GateStep>, steps);
    // One gate serves all steps of a row, so each result depends on the steps before it.
    FrameGate gate(1000);
    int dropped = 0;
    for (int i = 0; i < steps.size(); ++i) {
        const GateStep &step = steps[i];
        if (step.call == GateStep::Await) {
            gate.awaitKeyFrame();
            QVERIFY(gate.dropping());
            continue;
        }
        if (step.call == GateStep::Decoding) {
            QVERIFY2(gate.decoding() == step.expected, qPrintable(QStringLiteral("step %1").arg(i)));
            continue;
        }
        const bool result = step.call == GateStep::Admit
                                ? gate.admit(step.keyFrame, std::size_t(step.length), std::size_t(step.queued))
                                : gate.askForKeyFrame(std::size_t(step.queued));
        QVERIFY2(result == step.expected, qPrintable(QStringLiteral("step %1").arg(i)));
        // A refused ask drops no frame, so only refused admits count towards droppedFrames().
        if (step.call == GateStep::Admit && !result)
            ++dropped;
    }
    QCOMPARE(gate.droppedFrames(), std::uint64_t(dropped));
}

QTEST_GUILESS_MAIN(TestSendQueue)
#include "tst_sendqueue.moc"
