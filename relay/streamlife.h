#pragma once
// The life of one phone's stream, as pure transitions: what each event (the user's Start and
// Stop, a relay report, the phone listed or gone, the capture server ending, the refreshed
// server jar) does to the phone's stream, and which outside steps it asks for. No sockets,
// processes or files here: PhoneStreams carries the steps out.
#include <QObject>
#include <QString>

#include <functional>

// The names the scripts read ("StreamState.WAITING", "StreamState.NO_VIDEO").
class StreamState
{
    Q_GADGET
public:
    enum State {
        IDLE,         // no stream: the row offers Start
        STARTING,     // Start taken; waits for the last stop's relay and jar refresh to finish
        WAITING,      // the code is served, no broadcaster is connected
        STREAMING,    // a broadcaster plays the stream
        DISCONNECTED, // the phone or its server went away; the stream resumes when it is back
    };
    Q_ENUM(State)

    // Why a stream ended by itself, or what else the user must be told.
    enum Problem {
        NO_PROBLEM,
        NO_VIDEO,         // the relay got no video from the phone
        PHONE_ENDED,      // the phone stopped sending while streaming
        BROADCASTER_LEFT, // the broadcaster closed the stream (a relay that ends with it)
        SERVER_EXITED,    // the capture server ended on a phone that is still there
        NO_PORT,          // no free port pair, or the relay could not listen
        CODE_CHANGED,     // the remembered port was taken by another program: a new code
        SOUND_UNAVAILABLE, // sound was asked for and not sent, for a reason only the log has: the picture goes on
        SOUND_FAILED,      // the capture server refused the sound settings: the stream ended
        SOUND_NEEDS_ANDROID_11, // the phone is older than Android 11: no sound, the picture goes on
        SOUND_NEEDS_UNLOCK,     // an Android 11 phone locked when its stream started: no sound
    };
    Q_ENUM(Problem)
};

namespace streamlife {

struct Life {
    StreamState::State state = StreamState::IDLE;
    // The relay of this phone is running: the current one, or a stopped one winding down.
    bool relayAlive = false;
    // The running relay was stopped or has ended: its reports are not the stream's any more.
    bool relayStopping = false;
    // The refresh copy of the server jar, queued by the last stop, has not finished.
    bool refreshing = false;
    // A broadcaster played the stream since its (re)start.
    bool streamed = false;
    // The phone side ended while the phone may still be listed: what to tell when it is.
    StreamState::Problem sideEnded = StreamState::NO_PROBLEM;
    // Polls that listed the phone since its side ended.
    int listedSinceEnd = 0;
    // What the row notes under a running stream (why there is no sound), until the next start.
    StreamState::Problem note = StreamState::NO_PROBLEM;
    // Why the capture server said it turned the sound off, until the next start.
    StreamState::Problem soundWhy = StreamState::NO_PROBLEM;
};

// What a transition asks of the outside, in this order.
struct Steps {
    bool stopRelay = false; // ask the running relay to stop
    bool teardown = false;  // remove the tunnel, end the server's adb process, refresh the jar
    bool startRelay = false; // draw the ports, start a relay and launch the server
    StreamState::Problem problem = StreamState::NO_PROBLEM;
    bool changed = false;   // the state or what the row shows changed
};

// Whether the phone has a stream the user sees as on (Stop offered).
bool isOn(StreamState::State state);

Steps start(Life &life);
Steps stop(Life &life);
// A relay report (FLVServer::StateCode, or the facade's start code, which changes nothing).
Steps relayReport(Life &life, int code, bool resume);
// The relay's thread has ended.
Steps relayFinished(Life &life);
Steps refreshDone(Life &life);
Steps serverExited(Life &life, bool resume);
// The capture server said why it turned the sound off (a sound Problem): it names the note
// once the relay has found no sound, whichever of the two comes first. A known reason is
// not replaced by an unnamed one.
Steps serverSaid(Life &life, StreamState::Problem why);
// A poll listed the phone ready; `resume`: the setting is on.
Steps listed(Life &life, bool resume);
// The phone's connection went from the list.
Steps gone(Life &life, bool resume);
// The setting was switched off: streams that wait for their phone end.
Steps resumeSwitchedOff(Life &life);

// The listen port for a start: the remembered one while it is free, else a drawn one that is
// free and `taken` by no other phone of ours. 0 when none turns up in `draws` tries.
int chooseListenPort(int remembered, const std::function<bool(int)> &isFree, const std::function<bool(int)> &taken,
                     const std::function<int()> &draw, int draws = 64);

} // namespace streamlife
