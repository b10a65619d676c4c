import QtQuick 2.14
import ObsOutcome 1.0

// What the user is told about a request to OBS: what happened and what to do about it.
QtObject {
    readonly property string serverSteps: qsTr("In OBS: Tools → WebSocket Server Settings → Enable WebSocket server")
    readonly property string passwordSteps: qsTr("In OBS: Tools → WebSocket Server Settings → Show Connect Info, then enter its Server Password in Tavimo's Settings.")

    // `address` is where Tavimo looked for OBS ("127.0.0.1:4455").
    function failureText(outcome, detail, address) {
        switch (outcome) {
        case ObsOutcome.NOT_RUNNING:
            return qsTr("OBS does not answer at %1. Start OBS and turn its server on. %2.").arg(address).arg(serverSteps)
        case ObsOutcome.TOO_OLD:
            return qsTr("This OBS has no obs-websocket 5. Update OBS to version 28 or later, or follow \"Steps of mirror to OBS\".")
        case ObsOutcome.PASSWORD_NEEDED:
            return qsTr("OBS asks for a password. %1").arg(passwordSteps)
        case ObsOutcome.WRONG_PASSWORD:
            return qsTr("OBS refused the password. %1").arg(passwordSteps)
        case ObsOutcome.REFUSED:
            return qsTr("OBS refused: %1").arg(detail)
        case ObsOutcome.NAME_TAKEN:
            return qsTr("OBS has a source named \"%1\" that is not a media source. Rename or remove it in OBS, then try again.").arg(detail)
        case ObsOutcome.TIMED_OUT:
            return qsTr("OBS did not answer in time (%1). Check that OBS is not busy, then try again.").arg(detail)
        }
        return qsTr("The connection to OBS broke off (%1). Try again; if it keeps happening, restart OBS.").arg(detail)
    }

    // Whether the user has to enter the password in Settings.
    function wantsPassword(outcome) {
        return outcome === ObsOutcome.PASSWORD_NEEDED || outcome === ObsOutcome.WRONG_PASSWORD
    }
}
