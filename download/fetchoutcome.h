#pragma once
// How a download of a file the program needs ended, by name for the scripts
// ("FetchOutcome.WRONG_CHECKSUM"). Everything but DONE means nothing was kept.
#include <QObject>

class FetchOutcome
{
    Q_GADGET
public:
    enum Outcome {
        NONE,           // no download has ended yet
        DONE,           // fetched, checked and in place
        CANCELLED,      // the user cancelled it, or the program closed
        STALLED,        // no data came for the no-data limit
        NETWORK_ERROR,  // detail: the network's error text
        HTTP_ERROR,     // detail: the status and its reason
        UNSAFE_REDIRECT, // a redirect to a downgraded or foreign scheme; detail: its address
        EMPTY,          // the answer had no bytes
        SHORT,          // fewer bytes than the server announced; detail: "got/announced"
        HTML_PAGE,      // a web page came instead of the file
        WRONG_CHECKSUM, // detail: the SHA-256 that came
        WRITE_FAILED,   // the data folder could not take it; detail: the system's reason
        NOT_CONFIGURED, // no valid address or checksum in the installation's Config.ini
        BAD_ARCHIVE,    // the checked archive lacks the file it should carry; detail: why
        PLACE_FAILED,   // the checked file could not be put in place; detail: why
    };
    Q_ENUM(Outcome)
};

// "import FetchOutcome 1.0" then gives FetchOutcome.<name>; the type cannot be created.
void registerFetchOutcome();
