import QtQuick 2.14
import QtTest 1.14
import Toou2D 1.0
import "qrc:/widget"

// What a screen reader sees of the widgets and what its press action does.
Item {
    width: 400
    height: 300

    T2DWorld { appThemePaths: ["qrc:/themes/"]; appStartupTheme: "Light"; mouseAreaCursorShape: Qt.PointingHandCursor }

    property int clicks: 0

    XButton { id: button; buttonText: "Save"; onClicked: clicks++ }
    XButton { id: namedButton; y: 40; buttonText: "OK"; Accessible.name: "Confirm"; onClicked: clicks++ }
    XImageButton { id: imageButton; y: 80; groupName: "main_topbar_imagebutton_menu"; Accessible.name: "Menu"; onClicked: clicks++ }
    XRectangle { id: entry; y: 120; width: 80; height: 28; enableMouse: true; Accessible.name: "Settings"; onClicked: clicks++ }
    XRectangle { id: panel; y: 150; width: 80; height: 28 }
    XText { id: link; y: 180; text: "Steps of mirror to OBS"; enableMouse: true; onClicked: clicks++ }
    XText { id: label; y: 200; text: "Device List" }
    XCheckbox { id: checkbox; y: 220; Accessible.name: "Remember"; onClicked: clicks++ }
    XInputBox { id: input; x: 200; placeholderText: "Please input 1-100."; Accessible.name: "Bit Rate:" }

    TestCase {
        name: "accessible"
        when: windowShown

        function init() {
            clicks = 0;
        }

        function test_roles_and_names_data() {
            return [
                { tag: "button", item: button, role: Accessible.Button, name: "Save" },
                { tag: "button named by its user", item: namedButton, role: Accessible.Button, name: "Confirm" },
                { tag: "image button", item: imageButton, role: Accessible.Button, name: "Menu" },
                { tag: "clickable rectangle", item: entry, role: Accessible.Button, name: "Settings" },
                { tag: "clickable text", item: link, role: Accessible.Button, name: "Steps of mirror to OBS" },
                { tag: "plain text", item: label, role: Accessible.StaticText, name: "Device List" },
                { tag: "check box", item: checkbox, role: Accessible.CheckBox, name: "Remember" },
                { tag: "input box", item: input, role: Accessible.EditableText, name: "Bit Rate:" }
            ];
        }
        function test_roles_and_names(data) {
            compare(data.item.Accessible.role, data.role);
            compare(data.item.Accessible.name, data.name);
            verify(!data.item.Accessible.ignored);
        }

        function test_button_name_follows_its_text() {
            button.buttonText = "Cancel";
            compare(button.Accessible.name, "Cancel");
            button.buttonText = "Save";
        }

        function test_plain_rectangle_is_not_a_control() {
            verify(panel.Accessible.ignored);
        }

        function test_check_box_state() {
            verify(checkbox.Accessible.checkable);
            verify(!checkbox.Accessible.checked);
            checkbox.checked = true;
            verify(checkbox.Accessible.checked);
            checkbox.checked = false;
        }

        function test_press_action_data() {
            return [
                { tag: "button", item: button },
                { tag: "image button", item: imageButton },
                { tag: "clickable rectangle", item: entry },
                { tag: "clickable text", item: link },
                { tag: "check box", item: checkbox }
            ];
        }
        function test_press_action(data) {
            data.item.Accessible.pressAction();
            compare(clicks, 1, "pressing clicks once");
            data.item.enabled = false;
            data.item.Accessible.pressAction();
            compare(clicks, 1, "a disabled control is not pressed");
            data.item.enabled = true;
        }

        function test_press_action_ignored_while_loading() {
            button.loading = true;
            button.Accessible.pressAction();
            compare(clicks, 0);
            button.loading = false;
            button.Accessible.pressAction();
            compare(clicks, 1);
        }
    }
}
