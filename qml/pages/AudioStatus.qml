import QtQuick 2.14
import AudioOutput 1.0

// Whose sound is starting or playing, as the rows show it: `text` belongs to the row of
// `serial`. Follows the program's audioServer; says nothing where there is none.
QtObject {
    readonly property var server: typeof audioServer === "undefined" ? null : audioServer
    readonly property string serial: server ? server.serial : ""
    readonly property string text: !server ? ""
                                 : server.state === AudioOutput.AUDIO_STARTING ? qsTr("Sound is starting…")
                                 : server.state === AudioOutput.AUDIO_PLAYING ? qsTr("Playing this phone's sound")
                                 : ""
}
