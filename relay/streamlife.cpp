#include "relay/streamlife.h"

#include "relay/flvserver.h"

namespace streamlife {

namespace {

Steps moveTo(Life &life, StreamState::State state, Steps steps = {})
{
    steps.changed = steps.changed || life.state != state;
    life.state = state;
    return steps;
}

// Asks the running relay to stop unless it is already on its way out.
void stopRunningRelay(Life &life, Steps &steps)
{
    if (life.relayAlive && !life.relayStopping)
        steps.stopRelay = true;
    life.relayStopping = life.relayAlive;
}

void tearDown(Life &life, Steps &steps)
{
    steps.teardown = true;
    life.refreshing = true;
}

// The phone's side of a running stream ended (`why`). With resuming on, the stream waits for
// the phone: whether it is gone or still there is only known from the next polls.
Steps sideEnd(Life &life, StreamState::Problem why, bool resume)
{
    Steps steps;
    if (!isOn(life.state))
        return steps;
    stopRunningRelay(life, steps);
    tearDown(life, steps);
    if (!resume) {
        steps.problem = why;
        return moveTo(life, StreamState::IDLE, steps);
    }
    life.sideEnded = why;
    life.listedSinceEnd = 0;
    return moveTo(life, StreamState::DISCONNECTED, steps);
}

// The running relay ends by itself for a reason the user must hear; the stream is over.
Steps relayEnds(Life &life, StreamState::Problem why)
{
    Steps steps;
    if (!isOn(life.state))
        return steps;
    life.relayStopping = true;
    tearDown(life, steps);
    steps.problem = why;
    return moveTo(life, StreamState::IDLE, steps);
}

Steps startIfUnblocked(Life &life)
{
    if (life.state != StreamState::STARTING || life.relayAlive || life.refreshing)
        return {};
    Steps steps;
    steps.startRelay = true;
    return moveTo(life, StreamState::WAITING, steps);
}

} // namespace

bool isOn(StreamState::State state) { return state == StreamState::WAITING || state == StreamState::STREAMING; }

Steps start(Life &life)
{
    if (life.state != StreamState::IDLE && life.state != StreamState::DISCONNECTED)
        return {};
    life.streamed = false;
    life.note = StreamState::NO_PROBLEM;
    life.soundWhy = StreamState::NO_PROBLEM;
    life.sideEnded = StreamState::NO_PROBLEM;
    life.listedSinceEnd = 0;
    // A stopped relay still holds the listen port, and a queued refresh rewrites the jar the
    // server would load: the start waits for both.
    Steps steps = moveTo(life, StreamState::STARTING);
    const Steps now = startIfUnblocked(life);
    steps.startRelay = now.startRelay;
    return steps;
}

Steps stop(Life &life)
{
    Steps steps;
    switch (life.state) {
    case StreamState::IDLE:
        return steps;
    case StreamState::WAITING:
    case StreamState::STREAMING:
        tearDown(life, steps);
        break;
    case StreamState::STARTING:
    case StreamState::DISCONNECTED:
        break;
    }
    stopRunningRelay(life, steps);
    life.sideEnded = StreamState::NO_PROBLEM;
    return moveTo(life, StreamState::IDLE, steps);
}

Steps relayReport(Life &life, int code, bool resume)
{
    if (!life.relayAlive || life.relayStopping)
        return {};
    switch (code) {
    case FLVServer::StreamRunning:
        if (life.state != StreamState::WAITING)
            return {};
        life.streamed = true;
        return moveTo(life, StreamState::STREAMING);
    case FLVServer::BroadcasterLeft:
        return life.state == StreamState::STREAMING ? moveTo(life, StreamState::WAITING) : Steps{};
    case FLVServer::SendFailed:
        // A relay that ends with its broadcaster.
        return relayEnds(life, StreamState::BROADCASTER_LEFT);
    case FLVServer::AudioFailed:
        // The same settings would fail again: no resuming.
        return relayEnds(life, StreamState::SOUND_FAILED);
    case FLVServer::AudioUnavailable: {
        if (!isOn(life.state) || life.note != StreamState::NO_PROBLEM)
            return {};
        life.note = life.soundWhy != StreamState::NO_PROBLEM ? life.soundWhy : StreamState::SOUND_UNAVAILABLE;
        Steps steps;
        steps.changed = true;
        return steps;
    }
    case FLVServer::DeviceConnectFailed:
    case FLVServer::DeviceHeaderMissing:
        return sideEnd(life, StreamState::NO_VIDEO, resume);
    case FLVServer::PacketReadFailed:
    case FLVServer::StreamEnded:
        return sideEnd(life, StreamState::PHONE_ENDED, resume);
    default:
        return {};
    }
}

Steps relayFinished(Life &life)
{
    const bool expected = life.relayStopping;
    life.relayAlive = false;
    life.relayStopping = false;
    if (!expected && isOn(life.state)) {
        // Ended without a word: it could not listen on its port.
        Steps steps;
        tearDown(life, steps);
        steps.problem = StreamState::NO_PORT;
        return moveTo(life, StreamState::IDLE, steps);
    }
    return startIfUnblocked(life);
}

Steps refreshDone(Life &life)
{
    life.refreshing = false;
    return startIfUnblocked(life);
}

Steps serverExited(Life &life, bool resume) { return sideEnd(life, StreamState::SERVER_EXITED, resume); }

Steps serverSaid(Life &life, StreamState::Problem why)
{
    if (why == StreamState::NO_PROBLEM || why == life.soundWhy)
        return {};
    if (why == StreamState::SOUND_UNAVAILABLE && life.soundWhy != StreamState::NO_PROBLEM)
        return {};
    life.soundWhy = why;
    // Only a note the relay has set already is named anew.
    if (!isOn(life.state) || life.note == StreamState::NO_PROBLEM)
        return {};
    life.note = why;
    Steps steps;
    steps.changed = true;
    return steps;
}

Steps listed(Life &life, bool resume)
{
    if (life.state != StreamState::DISCONNECTED)
        return {};
    if (life.sideEnded != StreamState::NO_PROBLEM) {
        // Two polls, so that one that was already under way when the phone left cannot count.
        if (++life.listedSinceEnd < 2)
            return {};
        // Still there: a stream that never reached a broadcaster failed on its own; one that
        // played goes on.
        if (!life.streamed || !resume) {
            Steps steps;
            steps.problem = life.sideEnded;
            life.sideEnded = StreamState::NO_PROBLEM;
            return moveTo(life, StreamState::IDLE, steps);
        }
    }
    if (!resume)
        return moveTo(life, StreamState::IDLE);
    return start(life);
}

Steps gone(Life &life, bool resume)
{
    Steps steps;
    // A refresh queued on a phone that has gone protects nothing.
    life.refreshing = false;
    life.sideEnded = StreamState::NO_PROBLEM;
    life.listedSinceEnd = 0;
    if (!isOn(life.state) && life.state != StreamState::STARTING)
        return steps;
    stopRunningRelay(life, steps);
    steps.teardown = isOn(life.state);
    return moveTo(life, resume ? StreamState::DISCONNECTED : StreamState::IDLE, steps);
}

Steps resumeSwitchedOff(Life &life)
{
    if (life.state != StreamState::DISCONNECTED)
        return {};
    return stop(life);
}

int chooseListenPort(int remembered, const std::function<bool(int)> &isFree, const std::function<bool(int)> &taken,
                     const std::function<int()> &draw, int draws)
{
    if (remembered > 0 && !taken(remembered) && isFree(remembered))
        return remembered;
    for (int i = 0; i < draws; ++i) {
        const int port = draw();
        if (port != remembered && !taken(port) && isFree(port))
            return port;
    }
    return 0;
}

} // namespace streamlife
