import QtQuick 2.15
import QtQuick.Controls 2.15

// A short message floating over the screen; it goes by itself.
Popup {
    id: toast
    objectName: "toast"
    property alias text: label.text
    parent: Overlay.overlay
    x: (parent.width - width) / 2
    y: parent.height * 0.12
    padding: 16 * S.sr
    closePolicy: Popup.NoAutoClose
    modal: false
    background: Rectangle { color: "#E6303030"; radius: 8 * S.sr }
    contentItem: Text {
        id: label
        color: "white"
        font.family: T.fontFamily
        font.pixelSize: Math.max(12, 16 * S.sx)
    }
    function show(message, ms) {
        label.text = message
        timer.interval = ms
        timer.restart()
        open()
    }
    Timer { id: timer; onTriggered: toast.close() }
}
