import QtQuick 2.14
import "qrc:/widget"

// Every widget in its states on one page, for looking at the set and for pixel checks.
Rectangle {
    id: gallery
    width: 720
    height: 560
    color: "#ffffff"

    property alias header: header
    property alias greenButton: greenButton
    property alias roundedRect: roundedRect

    XRounded {
        id: header
        width: parent.width
        height: 64
        radius: 20
        radiusCorners: Qt.AlignTop
        contentItem: Rectangle {
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "#9ED337" }
                GradientStop { position: 1; color: "#283D39" }
            }
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: 16
            spacing: 10
            XImage { groupName: "app_logo_icon"; width: 28; height: 28 }
            XText { groupName: "style_dark_16_bold"; text: "Tavimo"; anchors.verticalCenter: parent.verticalCenter }
        }
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            XImageButton { groupName: "main_topbar_imagebutton_menu" }
            XImageButton { groupName: "main_topbar_imagebutton_mini"; mouseState: "hover" }
            XImageButton { groupName: "main_topbar_imagebutton_close"; mouseState: "hover" }
            XImageButton { groupName: "main_topbar_imagebutton_close"; enabled: false }
        }
    }

    Grid {
        x: 24
        y: 84
        columns: 4
        columnSpacing: 16
        rowSpacing: 14

        XButton { id: greenButton; width: 150; buttonText: "Start" }
        XButton { width: 150; buttonText: "Cancel"; minorButton: true }
        XButton { width: 150; buttonText: "Stop Audio"; isRedBtn: true }
        XButton { width: 150; buttonText: "Loading"; loading: true }
        XButton { width: 150; buttonText: "Disabled"; enabled: false }
        XButton { width: 150; buttonText: "Minor disabled"; minorButton: true; enabled: false }
        XButton { width: 150; buttonText: "Red disabled"; isRedBtn: true; enabled: false }
        XButton { width: 120; height: 28; buttonText: "Install Audio"; isSmall: true }
    }

    Column {
        x: 24
        y: 190
        spacing: 6
        XText { groupName: "style_dark_20_bold"; text: "style_dark_20_bold Tavimo" }
        XText { groupName: "style_dark_18_bold"; text: "style_dark_18_bold 发现新版本" }
        XText { groupName: "style_dark_16_semibold"; text: "style_dark_16_semibold 设备列表" }
        XText { groupName: "style_dark_14_semibold"; text: "style_dark_14_semibold 常规设置" }
        XText { groupName: "style_dark_14_regular"; text: "style_dark_14_regular 请加入QQ群：检测更新，请稍后。" }
        XText { groupName: "style_light_14_regular"; text: "style_light_14_regular Copyright" }
        XText { groupName: "style_light_14_semibold"; text: "style_light_14_semibold V2.2.4" }
        XText { groupName: "style_red_14_semibold"; text: "style_red_14_semibold 最大100" }
        XText { groupName: "style_color_14_semibold"; text: "style_color_14_semibold" }
        XText { groupName: "style_clickable_14"; text: "style_clickable_14 link"; underline: true; enableMouse: true }
    }

    Column {
        x: 420
        y: 190
        spacing: 12
        Row {
            spacing: 12
            XCheckbox {}
            XCheckbox { checked: true }
            XCheckbox { half: true }
            XCheckbox { enabled: false }
        }
        XInputBox { width: 220; placeholderText: "Please input 1-100." }
        XInputBox { width: 220; text: "64"; backIcon: "setting_folder_select_icon" }
        Rectangle {
            width: 220
            height: 32
            radius: 8
            XRectangle { anchors.fill: parent; groupName: "dropdown_border_color_active"; radius: 8; border.width: 1 }
            XText { x: 12; anchors.verticalCenter: parent.verticalCenter; groupName: "style_dark_14_semibold"; text: "1080P" }
            XImage { anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter; width: 22; height: 22; groupName: "setting_dropdown_icon" }
        }
        Row {
            spacing: 12
            XImage { groupName: "dialog_info_icon"; width: 60; height: 60 }
            XImage { groupName: "dialog_warning_icon"; width: 60; height: 60 }
            XImage { groupName: "dialog_update_icon"; width: 60; height: 60 }
            XRoundImage { width: 60; height: 60; radius: 12; imageGroupName: "app_logo_icon" }
        }
        Row {
            spacing: 12
            XImage { groupName: "mainpage_android_img_color"; width: 80; height: 96 }
            XRoundedRectangle { id: roundedRect; width: 80; height: 60; groupName: "green_button_bg"; radius: 16; radiusCorners: Qt.AlignTop | Qt.AlignLeft }
            Rectangle {
                width: 60; height: 60; color: "#283D39"
                XRectangle { anchors.fill: parent; groupName: "main_window_menu_dialog_bg"; state: "press" }
            }
        }
    }
}
