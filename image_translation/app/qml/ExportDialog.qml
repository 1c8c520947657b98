import QtQuick 2.15
import QtQuick.Controls 2.15

// The export panel, in the window's top right corner; a click beside it closes it.
Popup {
    id: popup
    property var panel
    objectName: "exportPanel"
    parent: Overlay.overlay
    x: parent.width - (20 + 380) * S.sx
    y: 100 * S.sy
    width: 380 * S.sx
    padding: 20 * S.sr
    modal: false
    visible: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    onClosed: if (popup.panel) popup.panel.close()
    background: Rectangle {
        color: "white"
        radius: 12 * S.sr
        border.color: "#E5E7EB"
        Rectangle { z: -1; anchors.fill: parent; anchors.topMargin: 4; anchors.leftMargin: -2; anchors.rightMargin: -2; anchors.bottomMargin: -6; radius: 14 * S.sr; color: "#14000000" }
    }

    contentItem: Column {
        spacing: 12 * S.sy
        Item {
            width: parent.width
            height: 32 * S.sy
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: T.s["export"]
                font.family: T.fontFamily
                font.pixelSize: 18 * S.sx
                font.bold: true
                color: "#1E2939"
            }
            Image {
                objectName: "exportClose"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                source: "qrc:/qxit/icons/close.svg"
                width: 20 * S.sr
                height: 20 * S.sr
                sourceSize: Qt.size(40, 40)
                MouseArea { anchors.fill: parent; anchors.margins: -6; onClicked: popup.close() }
            }
        }
        Rectangle { width: parent.width; height: 1; color: "#E5E7EB" }
        Text { text: T.s.selectExportType; font.family: T.fontFamily; font.pixelSize: 14 * S.sx; color: "#374151" }
        LanguageBox {
            objectName: "exportType"
            width: parent.width
            model: popup.panel ? popup.panel.typeNames : []
            currentIndex: popup.panel ? popup.panel.exportType : 0
            onActivated: popup.panel.exportType = index
        }
        Text { text: T.s.formatLabel; font.family: T.fontFamily; font.pixelSize: 14 * S.sx; color: "#374151" }
        LanguageBox {
            objectName: "exportFormat"
            width: parent.width
            model: popup.panel ? [popup.panel.format] : []
            currentIndex: 0
        }
        Text { text: T.s.fileNameLabel; font.family: T.fontFamily; font.pixelSize: 14 * S.sx; color: "#374151" }
        TextField {
            objectName: "exportFileName"
            width: parent.width
            height: 40 * S.sy
            font.family: T.fontFamily
            font.pixelSize: Math.max(11, 15 * S.sx)
            placeholderText: T.s.fileNameHint
            text: popup.panel ? popup.panel.fileName : ""
            onTextEdited: popup.panel.fileName = text
            background: Rectangle { radius: 8 * S.sr; border.color: parent.activeFocus ? "#518DF6" : "#D5D9E0" }
        }
        Item {
            width: parent.width
            height: 48 * S.sy
            BlueButton {
                objectName: "exportNow"
                anchors { right: parent.right; bottom: parent.bottom }
                width: 120 * S.sx
                height: 40 * S.sy
                text: T.s["export"]
                onClicked: popup.panel.exportNow()
            }
        }
    }

    Connections {
        target: popup.panel
        function onErrorDialog(title, message, button) { errorBox.ask(title, message, button) }
    }
    MessageBox { id: errorBox }
}
