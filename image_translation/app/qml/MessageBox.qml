import QtQuick 2.15
import QtQuick.Controls 2.15

// A white box with a title, a message and one button that closes it.
Dialog {
    id: box
    objectName: "messageBox"
    property alias message: body.text
    property string buttonText: "OK"
    parent: Overlay.overlay
    modal: true
    x: (parent.width - width) / 2
    y: (parent.height - height) / 2
    width: Math.max(360, 520 * S.sx)
    padding: 24 * S.sr
    background: Rectangle { color: "white"; radius: 12 * S.sr; border.color: "#E5E7EB" }
    header: Text {
        text: box.title
        font.family: T.fontFamily
        font.pixelSize: Math.max(14, 20 * S.sx)
        font.bold: true
        color: "#1E2939"
        padding: 24 * S.sr
        bottomPadding: 0
    }
    contentItem: Text {
        id: body
        wrapMode: Text.Wrap
        font.family: T.fontFamily
        font.pixelSize: Math.max(12, 16 * S.sx)
        color: "#333333"
    }
    footer: Item {
        implicitHeight: 72 * S.sy
        BlueButton {
            objectName: "messageBoxButton"
            anchors { right: parent.right; rightMargin: 24 * S.sr; verticalCenter: parent.verticalCenter }
            width: 120 * S.sx
            height: 44 * S.sy
            text: box.buttonText
            onClicked: box.close()
        }
    }
    function ask(title, text, button) {
        box.title = title
        body.text = text
        box.buttonText = button
        open()
    }
}
