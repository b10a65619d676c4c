import QtQuick 2.14
import FetchOutcome 1.0

// What the user is told about a download of a file Tavimo needs: how far it got, and for
// every refusal what went wrong and that nothing was kept.
QtObject {
    // Bytes as the user reads them: 950 B, 12.3 KB, 4.5 MB.
    function size(bytes) {
        if (bytes < 1024)
            return qsTr("%1 B").arg(bytes)
        if (bytes < 1024 * 1024)
            return qsTr("%1 KB").arg((bytes / 1024).toFixed(1))
        return qsTr("%1 MB").arg((bytes / 1024 / 1024).toFixed(1))
    }

    function progressText(received, total, percent) {
        if (percent < 0)
            return qsTr("%1 downloaded").arg(size(received))
        return qsTr("%1 of %2 (%3 %)").arg(size(received)).arg(size(total)).arg(percent)
    }

    // `what` names the file ("The capture server", "The sound app").
    function outcomeText(outcome, detail, what) {
        var nothingKept = " " + qsTr("Nothing was kept.")
        switch (outcome) {
        case FetchOutcome.DONE:
            return qsTr("%1 was downloaded and checked.").arg(what)
        case FetchOutcome.CANCELLED:
            return qsTr("The download was cancelled.") + nothingKept
        case FetchOutcome.STALLED:
            return qsTr("The download stopped: no data came for %1 seconds.").arg(detail) + nothingKept
        case FetchOutcome.NETWORK_ERROR:
            return qsTr("The download failed: %1.").arg(detail) + nothingKept
        case FetchOutcome.HTTP_ERROR:
            return qsTr("The server answered %1 instead of the file.").arg(detail) + nothingKept
        case FetchOutcome.UNSAFE_REDIRECT:
            return qsTr("The server sent the download on to an address that is not safe (%1).").arg(detail) + nothingKept
        case FetchOutcome.EMPTY:
            return qsTr("The server sent an empty file.") + nothingKept
        case FetchOutcome.SHORT:
            return qsTr("The file came incomplete (%1 bytes).").arg(detail) + nothingKept
        case FetchOutcome.HTML_PAGE:
            return qsTr("The server sent a web page, not the file.") + nothingKept
        case FetchOutcome.WRONG_CHECKSUM:
            return qsTr("The file that came is not the expected release (its SHA-256 is %1).").arg(detail) + nothingKept
        case FetchOutcome.WRITE_FAILED:
            return qsTr("The file could not be saved: %1.").arg(detail) + nothingKept
        case FetchOutcome.NOT_CONFIGURED:
            return qsTr("Tavimo's installation names no download address for it (Config.ini beside the program).") + nothingKept
        case FetchOutcome.BAD_ARCHIVE:
            return qsTr("The release archive is not as expected: %1.").arg(detail) + nothingKept
        case FetchOutcome.PLACE_FAILED:
            return qsTr("The file could not be put in place: %1.").arg(detail) + nothingKept
        }
        return ""
    }
}
