import QtQuick 2.14
import QtTest 1.14
import Toou2D 1.0
import "qrc:/widget"
import "qrc:/widget/corners.js" as Corners

// Behaviour of the widgets under a real mouse: states and their theme values, signals,
// button styles, check box pictures, image buttons, fonts, the input box and the page stack.
Item {
    id: scene
    width: 640
    height: 480

    T2DWorld { appThemePaths: ["qrc:/themes/"]; appStartupTheme: "Light"; mouseAreaCursorShape: Qt.PointingHandCursor }

    XRectangle { id: rect; width: 60; height: 40; groupName: "green_button_bg"; enableMouse: true }
    XButton { id: button; x: 80; buttonText: "Start" }
    XImageButton { id: imageButton; x: 260; groupName: "main_topbar_imagebutton_close" }
    XCheckbox { id: checkbox; x: 300 }
    XText { id: text; y: 60; text: "Tavimo 常规设置" }
    XInputBox { id: input; y: 100; width: 220 }
    XStackView { id: stack; x: 300; y: 100; width: 200; height: 200 }
    XRoundImage { id: roundImage; x: 520; y: 60; width: 40; height: 40 }
    Item { id: away; x: 600; y: 440; width: 20; height: 20 }

    Component { id: page; Rectangle { color: "#ddffe3" } }

    SignalSpy { id: rectClicked; target: rect; signalName: "clicked" }
    SignalSpy { id: rectEntered; target: rect; signalName: "entered" }
    SignalSpy { id: rectExited; target: rect; signalName: "exited" }
    SignalSpy { id: buttonClicked; target: button; signalName: "clicked" }
    SignalSpy { id: imageButtonClicked; target: imageButton; signalName: "clicked" }
    SignalSpy { id: checkboxClicked; target: checkbox; signalName: "clicked" }
    SignalSpy { id: imageReady; target: roundImage; signalName: "imageReady" }
    SignalSpy { id: imageError; target: roundImage; signalName: "imageError" }

    TestCase {
        name: "widgets"
        when: windowShown

        // Moves the pointer off every widget. Two moves, since a move to where the pointer
        // last was is dropped as no move at all, and a click does not count as one.
        function leave() {
            mouseMove(away, 1, 1);
            mouseMove(away, 5, 5);
            tryVerify(function () {
                return !rect.hovered && !button.hovered && imageButton.mouseState === "normal"
                       && !findChild(checkbox, "box").hovered;
            }, 1000, "nothing hovered");
        }

        // A click as a user makes it: the pointer comes over the item first. A click alone
        // would leave the item hovered for good, because the window never saw it enter.
        function click(item, x, y) {
            if (x === undefined) {
                x = item.width / 2;
                y = item.height / 2;
            }
            mouseMove(item, x, y);
            mouseClick(item, x, y);
        }

        function init() {
            leave();
            rectClicked.clear(); rectEntered.clear(); rectExited.clear();
            buttonClicked.clear(); imageButtonClicked.clear(); checkboxClicked.clear();
        }

        function test_rectangle_mouse_states() {
            compare(rect.state, "normal");
            mouseMove(rect, 10, 10);
            tryCompare(rect, "state", "hover", 1000);
            compare(String(rect.color), "#5ae286");
            compare(rectEntered.count, 1);
            mousePress(rect, 10, 10);
            compare(rect.state, "press");
            compare(String(rect.color), "#6fe896");
            mouseRelease(rect, 10, 10);
            compare(rect.state, "hover");
            compare(rectClicked.count, 1);
            leave();
            tryCompare(rect, "state", "normal", 1000);
            compare(String(rect.color), "#37d473");
            compare(rectExited.count, 1);
        }

        function test_rectangle_disabled() {
            rect.enabled = false;
            compare(rect.state, "disable");
            compare(String(rect.color), "#b1eec7");
            click(rect, 10, 10);
            compare(rectClicked.count, 0);
            rect.enabled = true;
            // Enabled again under the pointer, it finds itself hovered.
            tryCompare(rect, "state", "hover", 1000);
            compare(String(rect.color), "#5ae286");
        }

        function test_rectangle_without_mouse_ignores_it() {
            rect.enableMouse = false;
            click(rect, 10, 10);
            compare(rect.state, "normal");
            compare(rectClicked.count, 0);
            rect.enableMouse = true;
        }

        // A widget that loses its mouse while hovered (a button that starts loading, a
        // disabled one) must not come back in the hover state once the pointer has left.
        function test_hover_dropped_when_left_while_without_mouse_data() {
            return [
                { tag: "button loading", item: button, off: function () { button.loading = true; }, on: function () { button.loading = false; } },
                { tag: "button disabled", item: button, off: function () { button.enabled = false; }, on: function () { button.enabled = true; } },
                { tag: "rectangle disabled", item: rect, off: function () { rect.enabled = false; }, on: function () { rect.enabled = true; } },
                { tag: "image button disabled", item: imageButton, off: function () { imageButton.enabled = false; }, on: function () { imageButton.enabled = true; } }
            ];
        }
        function test_hover_dropped_when_left_while_without_mouse(data) {
            mouseMove(data.item, 5, 5);
            tryCompare(data.item, "state", "hover", 1000);
            data.off();
            leave();
            data.on();
            compare(data.item.state, "normal");
        }

        function test_button_styles_data() {
            return [
                { tag: "default", red: false, minor: false, small: false, group: "green_button_bg", style: "style_white_14_semibold", color: "#37d473", textColor: "#ffffff", size: 14 },
                { tag: "minor", red: false, minor: true, small: false, group: "grey_button_bg", style: "style_light_14_semibold", color: "#e8e8f0", textColor: "#595b83", size: 14 },
                { tag: "red", red: true, minor: false, small: false, group: "red_button_bg", style: "style_white_14_semibold", color: "#f30a49", textColor: "#ffffff", size: 14 },
                { tag: "red wins over minor", red: true, minor: true, small: false, group: "red_button_bg", style: "style_light_14_semibold", color: "#f30a49", textColor: "#595b83", size: 14 },
                { tag: "small", red: false, minor: false, small: true, group: "green_button_bg", style: "style_white_12_semibold", color: "#37d473", textColor: "#ffffff", size: 12 },
                { tag: "small wins over minor for the text", red: false, minor: true, small: true, group: "grey_button_bg", style: "style_white_12_semibold", color: "#e8e8f0", textColor: "#ffffff", size: 12 }
            ];
        }
        function test_button_styles(data) {
            button.isRedBtn = data.red;
            button.minorButton = data.minor;
            button.isSmall = data.small;
            compare(button.groupName, data.group);
            compare(button.textItem.groupName, data.style);
            compare(String(button.color), data.color);
            compare(String(button.textItem.color), data.textColor);
            compare(button.textItem.font.pixelSize, data.size);
            compare(button.width, 160);
            compare(button.height, 30);
            compare(button.radius, 8);
            button.isRedBtn = false; button.minorButton = false; button.isSmall = false;
        }

        function test_button_clicks_unless_loading_or_disabled() {
            click(button);
            compare(buttonClicked.count, 1);
            button.loading = true;
            verify(!button.textItem.visible);
            var icon = findChild(button, "loadingIcon");
            verify(icon && icon.visible);
            var before = icon.rotation;
            tryVerify(function () { return icon.rotation !== before; }, 2000, "the loading icon turns");
            click(button);
            compare(buttonClicked.count, 1);
            button.loading = false;
            verify(button.textItem.visible);
            button.enabled = false;
            compare(button.state, "disable");
            compare(String(button.color), "#b1eec7");
            click(button);
            compare(buttonClicked.count, 1);
            button.enabled = true;
        }

        function test_image_button_states() {
            compare(imageButton.radius, 6);
            compare(String(imageButton.color), "#00ffffff");
            mouseMove(imageButton, 5, 5);
            tryCompare(imageButton, "state", "hover", 1000);
            // normal to hover fades over 250 ms
            tryVerify(function () { return String(imageButton.color) === "#f75778"; }, 1000);
            mousePress(imageButton, 5, 5);
            compare(imageButton.state, "press");
            compare(String(imageButton.color), "#ff3456");
            mouseRelease(imageButton, 5, 5);
            compare(imageButton.state, "normal", "releasing flips back to normal");
            compare(imageButtonClicked.count, 1);
        }

        function test_image_button_disabled() {
            var image = findChild(imageButton, "image");
            imageButton.enabled = false;
            compare(imageButton.state, "disable");
            compare(image.opacity, 0.32);
            compare(String(imageButton.color), "#00ffffff");
            click(imageButton, 5, 5);
            compare(imageButtonClicked.count, 0);
            imageButton.enabled = true;
            compare(image.opacity, 1);
        }

        function test_checkbox_pictures_data() {
            return [
                { tag: "unselected", enabled: true, half: false, checked: false, group: "checkbox_unselect_icon", picture: "ico_checkbox_nor.png", hover: "ico_checkbox_hover.png" },
                { tag: "selected", enabled: true, half: false, checked: true, group: "checkbox_selected_icon", picture: "ico_checkbox_select.png", hover: "ico_checkbox_select.png" },
                { tag: "half wins over checked", enabled: true, half: true, checked: true, group: "checkbox_halfselect_icon", picture: "ico_checkbox_halfselect.png", hover: "ico_checkbox_halfselect.png" },
                { tag: "disabled wins over all", enabled: false, half: true, checked: true, group: "checkbox_disable_icon", picture: "ico_checkbox_disable.png", hover: "" }
            ];
        }
        function test_checkbox_pictures(data) {
            checkbox.enabled = data.enabled;
            checkbox.half = data.half;
            checkbox.checked = data.checked;
            var box = findChild(checkbox, "box");
            compare(box.groupName, data.group);
            compare(String(box.source), "qrc:/images/checkbox/" + data.picture);
            mouseMove(checkbox, 8, 8);
            if (data.enabled) {
                tryCompare(box, "state", "hover", 1000);
                compare(String(box.source), "qrc:/images/checkbox/" + data.hover);
                click(checkbox, 8, 8);
                compare(checkboxClicked.count, 1);
                compare(checkbox.checked, data.checked, "the owner decides what checked becomes");
            } else {
                click(checkbox, 8, 8);
                compare(checkboxClicked.count, 0);
            }
            checkbox.enabled = true; checkbox.half = false; checkbox.checked = false;
        }

        function test_text_fonts_data() {
            return [
                { tag: "0 regular", family: 0, font: "fontRegular", bold: false },
                { tag: "1 regular", family: 1, font: "fontRegular", bold: false },
                { tag: "2 regular", family: 2, font: "fontRegular", bold: false },
                { tag: "3 semibold", family: 3, font: "fontSemibold", bold: false },
                { tag: "4 bold", family: 4, font: "fontBold", bold: true },
                { tag: "5 counts as 1", family: 5, font: "fontRegular", bold: false },
                { tag: "-1 counts as 1", family: -1, font: "fontRegular", bold: false }
            ];
        }
        function test_text_fonts(data) {
            text.family = data.family;
            compare(XFonts[data.font].status, FontLoader.Ready);
            compare(text.font.family, XFonts[data.font].name);
            compare(text.font.bold, data.bold);
        }

        function test_text_styles_data() {
            return [
                { tag: "dark 20 bold", group: "style_dark_20_bold", color: "#333456", size: 20, family: 4 },
                { tag: "dark 14 semibold", group: "style_dark_14_semibold", color: "#333456", size: 14, family: 3 },
                { tag: "light 14 regular", group: "style_light_14_regular", color: "#595b83", size: 14, family: 1 },
                { tag: "red 14 semibold", group: "style_red_14_semibold", color: "#f30a49", size: 14, family: 3 },
                { tag: "clickable 14", group: "style_clickable_14", color: "#3ba08c", size: 14, family: 1 },
                { tag: "white 12 semibold", group: "style_white_12_semibold", color: "#ffffff", size: 12, family: 3 }
            ];
        }
        function test_text_styles(data) {
            text.groupName = data.group;
            compare(String(text.color), data.color);
            compare(text.font.pixelSize, data.size);
            compare(text.family, data.family);
            compare(text.opacity, 1);
        }

        function test_input_box() {
            var field = input.textField;
            verify(!field.activeFocus, "no cursor after creation");
            compare(String(input.borderColor), "#402678ff");
            mouseMove(input, 30, 10);
            tryVerify(function () { return String(input.borderColor) === "#8002c160"; }, 1000);
            click(input, 30, 10);
            verify(field.activeFocus);
            compare(String(input.borderColor), "#02c160");
            keyClick(Qt.Key_4);
            keyClick(Qt.Key_2);
            compare(input.text, "42");
            input.dropFocus();
            verify(!field.activeFocus);
            leave();
            tryVerify(function () { return String(input.borderColor) === "#402678ff"; }, 1000);
            compare(String(field.color), "#333456");
            compare(field.font.pixelSize, 14);
            compare(field.font.family, XFonts.fontSemibold.name);
        }

        function test_input_box_icons() {
            var back = findChild(input, "back");
            verify(!back.visible, "hidden while empty");
            input.backIcon = "setting_folder_select_icon";
            verify(back.visible);
            compare(String(back.source), "qrc:/images/dialog/folder_select_icon.png");
            tryCompare(back, "status", Image.Ready, 2000);
            compare(input.textField.rightPadding, back.width + 4 + 8, "the text keeps clear of the icon");
            input.backIcon = "";
        }

        function test_corner_selection_data() {
            return [
                { tag: "all four", flags: Qt.AlignLeft | Qt.AlignRight | Qt.AlignTop | Qt.AlignBottom, tl: true, tr: true, bl: true, br: true },
                { tag: "none given counts as all", flags: 0, tl: true, tr: true, bl: true, br: true },
                { tag: "top", flags: Qt.AlignTop, tl: true, tr: true, bl: false, br: false },
                { tag: "top left and right", flags: Qt.AlignTop | Qt.AlignLeft | Qt.AlignRight, tl: true, tr: true, bl: false, br: false },
                { tag: "left", flags: Qt.AlignLeft, tl: true, tr: false, bl: true, br: false },
                { tag: "bottom right", flags: Qt.AlignBottom | Qt.AlignRight, tl: false, tr: false, bl: false, br: true }
            ];
        }
        function test_corner_selection(data) {
            var c = Corners.selected(data.flags);
            compare([c.topLeft, c.topRight, c.bottomLeft, c.bottomRight], [data.tl, data.tr, data.bl, data.br]);
        }

        function test_round_image_data() {
            return [
                { tag: "own picture", image: "qrc:/images/dialog/icon_info.png", group: "", source: "qrc:/images/dialog/icon_info.png", ready: 1, error: 0 },
                { tag: "theme picture wins", image: "qrc:/images/dialog/icon_info.png", group: "app_logo_icon", source: "qrc:/images/logo.ico", ready: 1, error: 0 },
                { tag: "missing picture", image: "qrc:/images/none.png", group: "", source: "qrc:/images/none.png", ready: 0, error: 1 }
            ];
        }
        function test_round_image(data) {
            roundImage.image = "";
            roundImage.imageGroupName = "";
            imageReady.clear();
            imageError.clear();
            roundImage.imageGroupName = data.group;
            roundImage.image = data.image;
            tryVerify(function () { return imageReady.count + imageError.count > 0; }, 2000);
            compare(String(findChild(roundImage, "picture").source), data.source);
            compare(imageReady.count, data.ready);
            compare(imageError.count, data.error);
            compare(roundImage.radius, 20, "a circle unless told otherwise");
        }

        function test_stack_transitions() {
            stack.push(page);
            tryCompare(stack, "busy", false, 2000);
            stack.push(page);
            verify(stack.busy);
            var entering = stack.currentItem;
            verify(entering.scale < 1 || entering.opacity < 1, "the entering page starts small and faint");
            tryCompare(stack, "busy", false, 2000);
            compare(entering.opacity, 1);
            compare(entering.scale, 1);
            stack.pop();
            tryCompare(stack, "busy", false, 2000);
            compare(stack.depth, 1);
        }
    }
}
