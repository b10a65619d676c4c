#pragma once
// How a request to the broadcaster ended, by name for the scripts ("ObsOutcome.WRONG_PASSWORD").
#include <QObject>

class ObsOutcome
{
    Q_GADGET
public:
    enum Outcome {
        OK,
        // Nothing listens at the address: the broadcaster is not running or its server is off.
        NOT_RUNNING,
        // A WebSocket server without obs-websocket 5 (an older broadcaster or plug-in).
        TOO_OLD,
        // The server asks for a password and none is known.
        PASSWORD_NEEDED,
        WRONG_PASSWORD,
        // A request was refused; the detail is the server's own comment.
        REFUSED,
        // An input of the phone's name exists and is not a media source.
        NAME_TAKEN,
        // A step got no answer in its time.
        TIMED_OUT,
        // The server broke the protocol or closed the connection with an unexpected code.
        PROTOCOL_ERROR,
    };
    Q_ENUM(Outcome)
};

// "import ObsOutcome 1.0" then gives ObsOutcome.<name>; the type cannot be created.
void registerObsOutcome();
