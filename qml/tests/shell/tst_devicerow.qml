import QtQuick 2.14
import QtTest 1.14
import Toou2D 1.0
import DeviceState 1.0
import Devices 1.0
import StreamState 1.0
import VideoSource 1.0

// A phone's row of the device list as the program draws it, in English and Chinese: every
// text whole and inside its column, what a screen reader hears, and what the Source choice
// and the streams' buttons ask for.
Item {
    id: page
    width: 700
    height: 700

    T2DWorld { appThemePaths: ["qrc:/themes/"]; appStartupTheme: "Light"; mouseAreaCursorShape: Qt.PointingHandCursor }

    readonly property var columns: [140, 60, 210, 270]
    readonly property var screen: ({ kind: VideoSource.SCREEN, cameraId: "" })
    readonly property var back: ({ kind: VideoSource.BACK_CAMERA, cameraId: "" })
    readonly property var front: ({ kind: VideoSource.FRONT_CAMERA, cameraId: "" })
    readonly property var external: ({ kind: VideoSource.CAMERA_ID, cameraId: "2" })

    function stream(source, key, state, code, note) {
        return { source: source, key: key, state: state, code: code, note: note || Problem.NO_PROBLEM }
    }

    // A row's model values: a phone streaming nothing, unless `values` says otherwise.
    function rowValues(values) {
        var row = { serial: "emulator-5554", phone: "PIXEL701", name: "Pixel 7", connection: Device.USB,
                    deviceState: DeviceState.DEVICE, streamState: StreamState.IDLE, code: "", note: Problem.NO_PROBLEM,
                    problem: Problem.NO_PROBLEM, problemDetail: "", offerServerFile: false, offerSoundApp: false,
                    wifiTwin: false, source: screen, sources: [screen, back, front], cameraOffer: CameraOffer.LISTED,
                    streams: [], placeholder: "Click 'Start' to get Tavimo code", columnWidths: columns }
        for (var key in values)
            row[key] = values[key]
        return row
    }

    property var row: null

    function makeRow(values) {
        var component = Qt.createComponent("qrc:/pages/DeviceRow.qml")
        if (component.status !== Component.Ready)
            throw new Error(component.errorString())
        row = component.createObject(page, rowValues(values))
        row.width = 680
        return row
    }

    function clearRow() {
        if (row)
            row.destroy()
        row = null
    }

    function visibleTexts(item, found) {
        if (!item.visible)
            return found
        if (item.truncated !== undefined && item.groupName !== undefined && item.text !== "")
            found.push(item)
        for (var i = 0; i < item.children.length; ++i)
            visibleTexts(item.children[i], found)
        return found
    }

    function findByName(item, role, name) {
        if (item.visible && item.Accessible && item.Accessible.role === role && item.Accessible.name === name
                && !item.Accessible.ignored)
            return [item]
        var hits = []
        for (var i = 0; i < item.children.length; ++i)
            hits = hits.concat(findByName(item.children[i], role, name))
        return hits
    }

    TestCase {
        name: "DeviceRowWords"

        function cleanup() {
            clearRow()
            languageTranslator.loadLanguage("English")
        }

        // Every shown text of the row whole, inside the row and inside the column it starts in.
        function checkNothingClipped(what) {
            waitForRendering(row)
            var texts = visibleTexts(row, [])
            verify(texts.length > 0)
            for (var i = 0; i < texts.length; ++i) {
                var text = texts[i]
                var box = text.mapToItem(row, 0, 0)
                var right = box.x + Math.max(text.width, text.contentWidth)
                var bottom = box.y + Math.max(text.height, text.contentHeight)
                var name = what + ": \"" + text.text + "\""
                verify(!text.truncated, name + " is whole")
                verify(box.y >= 0 && bottom <= row.height + 0.5, name + " is inside the row (" + box.y + ".." + bottom
                       + " of " + row.height + ")")
                var start = 0
                var column = 0
                while (column < columns.length - 1 && box.x >= start + columns[column]) {
                    start += columns[column]
                    ++column
                }
                verify(right <= start + columns[column] + 0.5, name + " ends inside its column (" + right + " of "
                       + (start + columns[column]) + ")")
            }
        }

        function test_nothingClipped_data() {
            var cases = [
                { tag: "screen only, idle", values: {} },
                { tag: "not allowed yet", values: { deviceState: DeviceState.UNAUTHORIZED, cameraOffer: CameraOffer.UNKNOWN,
                                                    sources: [screen], problem: Problem.UNAUTHORIZED } },
                { tag: "screen streaming with a sound note", values: {
                      streamState: StreamState.STREAMING, code: "tcp://:57048",
                      streams: [stream(screen, "PIXEL701", StreamState.STREAMING, "tcp://:57048", Problem.SOUND_NEEDS_UNLOCK)] } },
                { tag: "screen and back camera, the camera chosen", values: {
                      source: back, streamState: StreamState.WAITING, code: "tcp://:57050",
                      streams: [stream(screen, "PIXEL701", StreamState.STREAMING, "tcp://:57048"),
                                stream(back, "PIXEL701#back", StreamState.WAITING, "tcp://:57050")] } },
                { tag: "both streams away", values: {
                      streamState: StreamState.DISCONNECTED, code: "tcp://:57048",
                      streams: [stream(screen, "PIXEL701", StreamState.DISCONNECTED, "tcp://:57048"),
                                stream(external, "PIXEL701#camera:2", StreamState.DISCONNECTED, "tcp://:57050")] } },
                { tag: "camera taken, the screen goes on", values: {
                      source: front, problem: Problem.CAMERA_DISCONNECTED, streamState: StreamState.IDLE,
                      streams: [stream(screen, "PIXEL701", StreamState.STREAMING, "tcp://:57048")] },
                  notice: "Another app took the camera; the stream ended" },
                { tag: "old phone asked for a camera", values: {
                      source: back, sources: [screen], cameraOffer: CameraOffer.NEEDS_ANDROID_12,
                      problem: Problem.CAMERA_NEEDS_ANDROID_12 },
                  notice: "Camera mirroring needs Android 12" },
                { tag: "camera size refused (the longest camera notice)", values: {
                      source: back, sources: [screen, back], problem: Problem.CAMERA_NO_SIZE },
                  notice: "No camera size fits the resolution; change it in the settings" }
            ]
            var rows = []
            for (var i = 0; i < cases.length; ++i) {
                rows.push({ tag: cases[i].tag + " (English)", values: cases[i].values, notice: cases[i].notice,
                            language: "English" })
                rows.push({ tag: cases[i].tag + " (Chinese)", values: cases[i].values, notice: cases[i].notice,
                            language: "ChineseSimp" })
            }
            return rows
        }
        function test_nothingClipped(data) {
            languageTranslator.loadLanguage(data.language)
            makeRow(data.values)
            // The page words the row's problem (MainLayout's words, translated).
            if (data.notice)
                row.notice = qsTranslate("MainLayout", data.notice)
            checkNothingClipped(data.tag)
        }

        function test_spoken_data() {
            return [
                { tag: "screen only: as before cameras came", values: {
                      streamState: StreamState.WAITING, code: "tcp://:57048",
                      streams: [stream(screen, "PIXEL701", StreamState.WAITING, "tcp://:57048")] },
                  spoken: "Pixel 7, USB, tcp://:57048, Waiting for the broadcaster" },
                { tag: "idle", values: {}, spoken: "Pixel 7, USB, Click 'Start' to get Tavimo code" },
                { tag: "a camera alone names its source", values: {
                      source: back, streamState: StreamState.STREAMING, code: "tcp://:57050",
                      streams: [stream(back, "PIXEL701#back", StreamState.STREAMING, "tcp://:57050")] },
                  spoken: "Pixel 7, USB, Back camera, tcp://:57050, Streaming" },
                { tag: "two streams, each with its source", values: {
                      streamState: StreamState.STREAMING, code: "tcp://:57048",
                      streams: [stream(screen, "PIXEL701", StreamState.STREAMING, "tcp://:57048"),
                                stream(external, "PIXEL701#camera:2", StreamState.WAITING, "tcp://:57050")] },
                  spoken: "Pixel 7, USB, Screen, tcp://:57048, Streaming, Camera 2, tcp://:57050, Waiting for the broadcaster" }
            ]
        }
        function test_spoken(data) {
            makeRow(data.values)
            compare(row.Accessible.name, data.spoken)
        }

    }

    // Keys reach a shown window only; the words' case switches languages, and a switch during
    // the tests of a case started by `when` makes its window binding loop: a case of its own.
    TestCase {
        name: "DeviceRowControls"
        when: windowShown

        function cleanup() {
            clearRow()
        }

        SignalSpy { id: spy }

        function test_sourceChoice_data() {
            return [
                { tag: "cameras listed, the back one chosen", values: { source: back, sources: [screen, back, front, external] },
                  labels: ["Screen", "Back camera", "Front camera", "Camera 2"], index: 1, note: "", field: "Back camera" },
                { tag: "Android 11", values: { sources: [screen], cameraOffer: CameraOffer.NEEDS_ANDROID_12 },
                  labels: ["Screen"], index: 0, note: "Cameras need Android 12", field: "Screen" },
                { tag: "a remembered camera not listed yet", values: { source: front, sources: [screen],
                                                                       cameraOffer: CameraOffer.UNKNOWN },
                  labels: ["Screen"], index: -1, note: "Looking for the phone's cameras…", field: "Front camera" },
                { tag: "no camera", values: { sources: [screen], cameraOffer: CameraOffer.NO_CAMERA },
                  labels: ["Screen"], index: 0, note: "This phone has no camera", field: "Screen" },
                { tag: "cameras refused", values: { sources: [screen], cameraOffer: CameraOffer.ACCESS_DENIED },
                  labels: ["Screen"], index: 0, note: "The phone refused access to its cameras", field: "Screen" },
                { tag: "listing failed", values: { sources: [screen], cameraOffer: CameraOffer.NOT_LISTED },
                  labels: ["Screen"], index: 0, note: "The phone did not list its cameras", field: "Screen" }
            ]
        }
        function test_sourceChoice(data) {
            makeRow(data.values)
            var fields = findByName(row, Accessible.ComboBox, "Source")
            compare(fields.length, 1)
            compare(fields[0].Accessible.description, data.field)
            verify(fields[0].activeFocusOnTab, "Tab reaches the choice")
            spy.clear()
            spy.target = row
            spy.signalName = "sourceChoiceOpened"
            fields[0].forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], fields[0])
            compare(spy.signalArguments[0][1], data.labels)
            compare(spy.signalArguments[0][2], data.index)
            compare(spy.signalArguments[0][3], data.note)
        }

        // Each stream has one Stop: the chosen source's is the row's own, any other its own.
        function test_streamStops() {
            makeRow({ source: back, streamState: StreamState.WAITING, code: "tcp://:57050",
                      streams: [stream(screen, "PIXEL701", StreamState.STREAMING, "tcp://:57048"),
                                stream(back, "PIXEL701#back", StreamState.WAITING, "tcp://:57050")] })
            var stops = findByName(row, Accessible.Button, "Stop")
            compare(stops.length, 2)
            compare(findByName(row, Accessible.Button, "Copy").length, 2)
            compare(findByName(row, Accessible.Button, "Add to OBS").length, 2)
            spy.clear()
            spy.target = row
            spy.signalName = "stopStreamClicked"
            var own = stops.filter(function (b) { return b.Accessible.description === "Pixel 7, Screen" })
            compare(own.length, 1)
            own[0].forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], "PIXEL701")

            spy.clear()
            spy.signalName = "stopClicked"
            var main = stops.filter(function (b) { return b !== own[0] })[0]
            main.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(spy.count, 1)
        }
    }
}
