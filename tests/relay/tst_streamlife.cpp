// A phone's stream through its events (Start, Stop, relay reports, the phone listed or gone,
// the server ending, the jar refreshed), and the choice of its listen port.
#include "relay/flvserver.h"
#include "relay/streamlife.h"

#include <QMetaEnum>
#include <QtTest>

#include <set>

using streamlife::Life;
using streamlife::Steps;

namespace {

// Turns the enum value into its key text, so a failed comparison prints a name such as NO_PORT. A
// value without a key gives an empty string.
QString problemName(StreamState::Problem problem)
{
    return QString::fromLatin1(QMetaEnum::fromType<StreamState::Problem>().valueToKey(problem));
}

// The reverse of problemName, for the "said:" events. A misspelt name in a row aborts the whole
// run through qFatal; otherwise keyToValue's failure value would be fed to streamlife as if it
// were a problem.
StreamState::Problem problemByName(const QString &name)
{
    bool ok = false;
    const int value = QMetaEnum::fromType<StreamState::Problem>().keyToValue(name.toLatin1().constData(), &ok);
    if (!ok)
        qFatal("unknown problem %s", qPrintable(name));
    return static_cast<StreamState::Problem>(value);
}

QString stateName(int state)
{
    return QString::fromLatin1(QMetaEnum::fromType<StreamState::State>().valueToKey(state));
}

// Runs the events and returns every step asked for, in order. The relay starts and ends the
// way PhoneStreams carries it out: a started relay is alive until "finished".
QStringList run(Life &life, const QStringList &events, bool resume)
{
    // Steps and problem names share this one list, so a row checks their order across events as
    // well as their presence. Steps are lower case and problems upper case, which keeps the two
    // apart.
    QStringList asked;
    for (const QString &event : events) {
        // Fresh for each event, so a step asked for by one event is not recorded again for the
        // next.
        Steps steps;
        if (event == QLatin1String("start"))
            steps = streamlife::start(life);
        else if (event == QLatin1String("stop"))
            steps = streamlife::stop(life);
        else if (event.startsWith(QLatin1String("code:")))
            steps = streamlife::relayReport(life, event.mid(5).toInt(), resume);
        else if (event == QLatin1String("finished"))
            steps = streamlife::relayFinished(life);
        else if (event == QLatin1String("refresh"))
            steps = streamlife::refreshDone(life);
        else if (event == QLatin1String("exit"))
            steps = streamlife::serverExited(life, resume);
        else if (event == QLatin1String("listed"))
            steps = streamlife::listed(life, resume);
        else if (event == QLatin1String("gone"))
            steps = streamlife::gone(life, resume);
        else if (event == QLatin1String("off"))
            steps = streamlife::resumeSwitchedOff(life);
        else if (event.startsWith(QLatin1String("said:")))
            steps = streamlife::serverSaid(life, problemByName(event.mid(5)));
        else
            qFatal("unknown event %s", qPrintable(event));
        // Within one event the order is fixed here: stop, teardown, start, problem. A stop event
        // that sets both flags therefore reads "stop", "teardown" in the table, whatever order a
        // caller might carry them out in.
        if (steps.stopRelay)
            asked << QStringLiteral("stop");
        if (steps.teardown)
            asked << QStringLiteral("teardown");
        // This helper stands in for the caller that launches the relay, so it must mark the relay
        // alive itself. Without that, a later start could not be held back by a relay that has not
        // ended. It does not clear the flag on "finished"; that is left to relayFinished.
        if (steps.startRelay) {
            asked << QStringLiteral("start");
            life.relayAlive = true;
            life.relayStopping = false;
        }
        if (steps.problem != StreamState::NO_PROBLEM)
            asked << problemName(steps.problem);
    }
    return asked;
}

} // namespace

// Qt Test calls each slot once per row of the slot with the same name plus _data, so the pairs
// must keep matching names. The events and soundNote tables both go through run(); the other two
// tests call streamlife directly.
class TestStreamLife : public QObject
{
    Q_OBJECT

private slots:
    void events_data();
    void events();
    void changedOnlyWhenTheRowChanges();
    void soundNote_data();
    void soundNote();
    void chooseListenPort_data();
    void chooseListenPort();
};

// Each row plays its events on a new Life and names the state reached and all steps asked for on
// the way. Rows beginning with "..." continue the situation of the row before them.
void TestStreamLife::events_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("resume");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("asked");

    // The enum value is written into the event as a number, and run() reads it back with mid(5),
    // "code:" being five characters long.
    const QString running = QStringLiteral("code:%1").arg(FLVServer::StreamRunning);
    const QString left = QStringLiteral("code:%1").arg(FLVServer::BroadcasterLeft);
    const QString next = QStringLiteral("code:%1").arg(FLVServer::BroadcasterConnected);
    const QString readFailed = QStringLiteral("code:%1").arg(FLVServer::PacketReadFailed);
    const QString ended = QStringLiteral("code:%1").arg(FLVServer::StreamEnded);
    const QString sendFailed = QStringLiteral("code:%1").arg(FLVServer::SendFailed);
    const QString connectFailed = QStringLiteral("code:%1").arg(FLVServer::DeviceConnectFailed);
    const QString startCode = QStringLiteral("code:20");
    const QStringList start{"start"};
    // One stop event asks for two steps: end the relay, then tear down. Many rows expect exactly
    // this list, which also proves that nothing was started or stopped a second time.
    const QStringList startStop{"start", "stop", "teardown"};

    QTest::newRow("start serves the code") << QStringList{"start", startCode} << true << "WAITING" << start;
    QTest::newRow("a broadcaster plays") << QStringList{"start", running} << true << "STREAMING" << start;
    // The relay outlives its broadcaster here: the state falls back from STREAMING to WAITING and
    // no step is asked for.
    QTest::newRow("the broadcaster leaves: the stream waits")
        << QStringList{"start", running, left} << true << "WAITING" << start;
    QTest::newRow("the next broadcaster plays")
        << QStringList{"start", running, left, next, running} << true << "STREAMING" << start;
    // No report follows either start, so this also shows that start itself leads to WAITING,
    // before the relay has said anything.
    QTest::newRow("a second start does nothing") << QStringList{"start", "start"} << true << "WAITING" << start;
    QTest::newRow("stop while waiting ends everything")
        << QStringList{"start", "stop"} << true << "IDLE" << startStop;
    QTest::newRow("stop while streaming") << QStringList{"start", running, "stop"} << true << "IDLE" << startStop;
    // The relay's end after a requested stop is expected and brings no problem. Compare the row
    // where the relay finishes without a stop and NO_PORT is told.
    QTest::newRow("a second stop does nothing")
        << QStringList{"start", "stop", "stop", "finished"} << true << "IDLE" << startStop;
    // Two things must happen before the new relay may start: the old one ends and the refresh is
    // done. Until both have come, the state is STARTING and no second "start" is asked for.
    QTest::newRow("start after stop waits for the relay and the refresh")
        << QStringList{"start", "stop", "start"} << true << "STARTING" << startStop;
    QTest::newRow("... still for the refresh")
        << QStringList{"start", "stop", "start", "finished"} << true << "STARTING" << startStop;
    QTest::newRow("... then starts")
        << QStringList{"start", "stop", "start", "finished", "refresh"} << true << "WAITING"
        << startStop + start;
    // The two may come in either order; whichever is last releases the start.
    QTest::newRow("... refresh first, relay last")
        << QStringList{"start", "stop", "start", "refresh", "finished"} << true << "WAITING"
        << startStop + start;
    // The second stop cancels the pending start without asking for another stop or teardown. When
    // refresh and finished arrive later, they find nothing to release.
    QTest::newRow("stop while starting: nothing starts")
        << QStringList{"start", "stop", "start", "stop", "refresh", "finished"} << true << "IDLE" << startStop;
    // The old relay is still alive after the new start, so its late reports must not count. Taken
    // at face value, the running code would show STREAMING for a stream that has not begun.
    QTest::newRow("a stopped relay's reports are not the stream's")
        << QStringList{"start", "stop", "start", running, ended} << true << "STARTING" << startStop;

    // The failed read is treated as the phone going away, and gone merely confirms it: stop and
    // teardown are in the list once. With resuming on, no problem is told.
    QTest::newRow("phone gone while streaming waits for it")
        << QStringList{"start", running, readFailed, ended, "finished", "gone"} << true << "DISCONNECTED"
        << startStop;
    // There is no refresh among these events. After the phone was gone, its being listed again is
    // enough to start, unlike a start that follows a stop.
    QTest::newRow("... and resumes when it is back")
        << QStringList{"start", running, readFailed, ended, "finished", "gone", "listed"} << true << "WAITING"
        << startStop + start;
    // Here the poll notices before the relay does, and gone itself asks for stop and teardown. The
    // finished event that follows adds no problem.
    QTest::newRow("unplugged while waiting, seen by the poll first")
        << QStringList{"start", "gone", "finished", "listed"} << true << "WAITING"
        << QStringList{"start", "stop", "teardown", "start"};
    // The phone is back before the old relay has finished, so the resumed start is held in
    // STARTING just like one asked for by hand.
    QTest::newRow("a resumed start waits for its relay to end")
        << QStringList{"start", running, "gone", "listed"} << true << "STARTING" << startStop;
    // With resuming off the stream goes to IDLE at once and listed does not bring it back. A phone
    // that simply went away is not told as a problem.
    QTest::newRow("phone gone, resuming off: Start again")
        << QStringList{"start", running, "gone", "listed"} << false << "IDLE" << startStop;
    // The same reports as in the resuming rows, but nobody will restart the stream, so the reason
    // is told.
    QTest::newRow("phone ended, resuming off")
        << QStringList{"start", running, readFailed, ended} << false << "IDLE" << startStop + QStringList{"PHONE_ENDED"};
    // The server may end just before the poll sees the phone leave. One listing is therefore not
    // taken as proof that the phone stayed, and the stream waits in DISCONNECTED.
    QTest::newRow("server ended at once on a phone still there")
        << QStringList{"start", "exit", "listed"} << true << "DISCONNECTED" << startStop;
    // The second listing settles it: the phone never left, so the stream gives up and
    // SERVER_EXITED is told once.
    QTest::newRow("... told after the second poll")
        << QStringList{"start", "exit", "listed", "listed"} << true << "IDLE" << startStop + QStringList{"SERVER_EXITED"};
    // The same exit, but gone comes before any listing. That explains the server's end, so the
    // return of the phone starts the stream anew and no problem is told.
    QTest::newRow("server ended with its phone unplugged")
        << QStringList{"start", "exit", "gone", "finished", "refresh", "listed"} << true << "WAITING"
        << startStop + start;
    // This stream had played before the server ended. Two listings lead to a new start here, not
    // to SERVER_EXITED as for a server that ended at once.
    QTest::newRow("server ended mid-stream on a phone still there: resumes")
        << QStringList{"start", running, "exit", "finished", "refresh", "listed", "listed"} << true << "WAITING"
        << startStop + start;
    // With no resuming there is nothing to wait for, so the problem is told with the exit itself
    // and no poll is needed.
    QTest::newRow("server ended, resuming off")
        << QStringList{"start", "exit"} << false << "IDLE" << startStop + QStringList{"SERVER_EXITED"};
    QTest::newRow("no video")
        << QStringList{"start", connectFailed, "finished"} << false << "IDLE" << startStop + QStringList{"NO_VIDEO"};
    // No "stop" is expected, because the relay ends by itself and needs no order. Resuming is on,
    // yet the stream goes to IDLE: the phone was not the cause.
    QTest::newRow("a relay that ends with its broadcaster")
        << QStringList{"start", running, sendFailed, ended, "finished"} << true << "IDLE"
        << QStringList{"start", "teardown", "BROADCASTER_LEFT"};
    // The relay finished without a single report and without being told to stop. That is read as a
    // listen port it could not get.
    QTest::newRow("a relay that ends without a word")
        << QStringList{"start", "finished"} << true << "IDLE" << QStringList{"start", "teardown", "NO_PORT"};
    // The resume column stays true; the "off" event alone ends the wait, and quietly, with no
    // problem.
    QTest::newRow("setting switched off while the phone is away")
        << QStringList{"start", running, "gone", "off"} << true << "IDLE" << startStop;
    // Relay and teardown were already dealt with when the phone went, so this stop adds no steps.
    // It cancels the resume, which is why listed starts nothing.
    QTest::newRow("stop while the phone is away")
        << QStringList{"start", running, "gone", "stop", "listed"} << true << "IDLE" << startStop;
    // The refresh never comes in this row. Being listed after gone takes its place, while the old
    // relay's end is still required.
    QTest::newRow("gone while starting, back later")
        << QStringList{"start", "stop", "start", "gone", "finished", "listed"} << true << "WAITING"
        << startStop + start;
}

void TestStreamLife::events()
{
    QFETCH(QStringList, events);
    QFETCH(bool, resume);
    QFETCH(QString, state);
    QFETCH(QStringList, asked);
    Life life;
    // The steps are compared before the state, so a wrong sequence is reported first; a failed
    // QCOMPARE leaves the function.
    QCOMPARE(run(life, events, resume), asked);
    QCOMPARE(stateName(life.state), state);
}

// Checks the changed flag, which run() ignores. It must be set when an event alters what the row
// shows and stay clear for repeats.
void TestStreamLife::changedOnlyWhenTheRowChanges()
{
    Life life;
    QVERIFY(streamlife::start(life).changed);
    // run() is not used here, so the test marks the relay alive itself before sending reports on
    // its behalf.
    life.relayAlive = true;
    // A connected broadcaster is not yet a playing one: the state stays WAITING until the running
    // code, and a repeat of that code changes nothing more.
    QVERIFY(!streamlife::relayReport(life, FLVServer::BroadcasterConnected, true).changed);
    QVERIFY(streamlife::relayReport(life, FLVServer::StreamRunning, true).changed);
    QVERIFY(!streamlife::relayReport(life, FLVServer::StreamRunning, true).changed);
    QVERIFY(!streamlife::listed(life, true).changed);
    QVERIFY(streamlife::stop(life).changed);
    QVERIFY(!streamlife::stop(life).changed);
}

// Here the state, the lasting note and the steps are checked apart. A note describes a stream that
// goes on without sound; a problem, which ends it, shows up in the asked list instead.
void TestStreamLife::soundNote_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QStringList>("asked");

    const QString running = QStringLiteral("code:%1").arg(FLVServer::StreamRunning);
    const QString unavailable = QStringLiteral("code:%1").arg(FLVServer::AudioUnavailable);
    const QString failed = QStringLiteral("code:%1").arg(FLVServer::AudioFailed);
    const QString ended = QStringLiteral("code:%1").arg(FLVServer::StreamEnded);
    const QStringList start{"start"};
    const QStringList startStop{"start", "stop", "teardown"};

    QTest::newRow("no sound from the phone: the picture goes on, noted")
        << QStringList{"start", unavailable} << "WAITING" << "SOUND_UNAVAILABLE" << start;
    QTest::newRow("... and is played")
        << QStringList{"start", unavailable, running} << "STREAMING" << "SOUND_UNAVAILABLE" << start;
    // Stopping does not clear the note. The next row shows that a new start does.
    QTest::newRow("... kept while idle, where the row shows no note")
        << QStringList{"start", unavailable, "stop"} << "IDLE" << "SOUND_UNAVAILABLE" << startStop;
    QTest::newRow("... and with the next start")
        << QStringList{"start", unavailable, "stop", "finished", "refresh", "start"} << "WAITING" << "NO_PROBLEM"
        << startStop + start;
    // Reports from a relay already told to stop are ignored for notes too.
    QTest::newRow("a stopped relay's word is not noted")
        << QStringList{"start", "stop", unavailable} << "IDLE" << "NO_PROBLEM" << startStop;
    // The capture server's own line says why; it may reach us before or after the relay's word.
    QTest::newRow("locked phone, the server's line first")
        << QStringList{"start", "said:SOUND_NEEDS_UNLOCK", unavailable} << "WAITING" << "SOUND_NEEDS_UNLOCK" << start;
    // The general reason comes first and the exact one replaces it, even though another general
    // line lies between.
    QTest::newRow("locked phone, the relay's word first")
        << QStringList{"start", unavailable, "said:SOUND_UNAVAILABLE", "said:SOUND_NEEDS_UNLOCK"} << "WAITING"
        << "SOUND_NEEDS_UNLOCK" << start;
    // The other way round, a general line must not overwrite an exact reason already known.
    QTest::newRow("a named reason stays when an unnamed line follows")
        << QStringList{"start", "said:SOUND_NEEDS_UNLOCK", "said:SOUND_UNAVAILABLE", unavailable, running}
        << "STREAMING" << "SOUND_NEEDS_UNLOCK" << start;
    QTest::newRow("too old, said by the server of a phone of unknown version")
        << QStringList{"start", unavailable, "said:SOUND_NEEDS_ANDROID_11"} << "WAITING" << "SOUND_NEEDS_ANDROID_11"
        << start;
    // The server's line supplies a reason but does not raise the note; that takes the relay's
    // AudioUnavailable.
    QTest::newRow("the server's line alone notes nothing")
        << QStringList{"start", "said:SOUND_NEEDS_UNLOCK"} << "WAITING" << "NO_PROBLEM" << start;
    // The reason from the first run must be forgotten. Otherwise the second run would show
    // SOUND_NEEDS_UNLOCK without the server having said so again.
    QTest::newRow("a reason belongs to its own start")
        << QStringList{"start", "said:SOUND_NEEDS_UNLOCK", "stop", "finished", "refresh", "start", unavailable}
        << "WAITING" << "SOUND_UNAVAILABLE" << startStop + start;
    // Three events in a row report this end, yet teardown and SOUND_FAILED must each appear once.
    // The note stays empty because the stream is over.
    QTest::newRow("sound refused: the stream ends, told once")
        << QStringList{"start", failed, ended, "finished"} << "IDLE" << "NO_PROBLEM"
        << QStringList{"start", "teardown", "SOUND_FAILED"};
    // soundNote runs with resuming on, so two listings would restart a stream that was waiting for
    // its phone. This one is not.
    QTest::newRow("... and does not resume with the phone")
        << QStringList{"start", failed, ended, "finished", "refresh", "listed", "listed"} << "IDLE" << "NO_PROBLEM"
        << QStringList{"start", "teardown", "SOUND_FAILED"};
}

void TestStreamLife::soundNote()
{
    QFETCH(QStringList, events);
    QFETCH(QString, state);
    QFETCH(QString, note);
    QFETCH(QStringList, asked);
    Life life;
    QCOMPARE(run(life, events, true), asked);
    QCOMPARE(stateName(life.state), state);
    QCOMPARE(problemName(life.note), note);
    // The note changes what the row shows once.
    if (note != QLatin1String("NO_PROBLEM") && streamlife::isOn(life.state))
        QVERIFY(!streamlife::relayReport(life, FLVServer::AudioUnavailable, true).changed);
}

// Each row gives the remembered port, the ports that cannot be used and the numbers to be drawn. A
// remembered 0 means there is none, and a chosen 0 means none was found.
void TestStreamLife::chooseListenPort_data()
{
    QTest::addColumn<int>("remembered");
    QTest::addColumn<QList<int>>("held");   // by other programs
    QTest::addColumn<QList<int>>("taken");  // by our other phones
    QTest::addColumn<QList<int>>("draws");
    QTest::addColumn<int>("chosen");

    QTest::newRow("first start draws") << 0 << QList<int>{} << QList<int>{} << QList<int>{57042} << 57042;
    // A free 57001 could be drawn, but the remembered port wins.
    QTest::newRow("the remembered port while free") << 57042 << QList<int>{} << QList<int>{} << QList<int>{57001}
                                                    << 57042;
    // Drawn ports are checked as well: 57042 is rejected as the remembered port and again as the
    // first draw, then 57050 is accepted.
    QTest::newRow("held by another program: a new one")
        << 57042 << QList<int>{57042} << QList<int>{} << QList<int>{57042, 57050} << 57050;
    QTest::newRow("another phone's code is not drawn")
        << 0 << QList<int>{} << QList<int>{57007} << QList<int>{57007, 57008} << 57008;
    // No other program holds 57007, but another of our phones has it, so being remembered does not
    // help.
    QTest::newRow("another phone's code is not taken over")
        << 57007 << QList<int>{} << QList<int>{57007} << QList<int>{57009} << 57009;
    // The single draw repeats without end, so this row also checks that the search gives up.
    QTest::newRow("nothing free") << 57042 << QList<int>{57042, 57001} << QList<int>{} << QList<int>{57001} << 0;
}

void TestStreamLife::chooseListenPort()
{
    QFETCH(int, remembered);
    QFETCH(QList<int>, held);
    QFETCH(QList<int>, taken);
    QFETCH(QList<int>, draws);
    QFETCH(int, chosen);
    int next = 0;
    // The first callback says whether a port is free, the second whether another phone has it, so
    // their senses are opposite. The draws wrap round by the remainder: {57001} gives 57001
    // however often it is asked.
    const int port = streamlife::chooseListenPort(
        remembered, [&held](int p) { return !held.contains(p); }, [&taken](int p) { return taken.contains(p); },
        [&] { return draws.at(next++ % draws.size()); }, 8);
    QCOMPARE(port, chosen);
}

QTEST_GUILESS_MAIN(TestStreamLife)

#include "tst_streamlife.moc"
