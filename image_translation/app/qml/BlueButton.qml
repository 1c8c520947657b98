import QtQuick 2.15
import QtQuick.Controls 2.15

// The suite's button: blue with white text, or white with a grey border.
Button {
    id: control
    property bool primary: true
    property string iconSource: ""
    property bool active: true
    hoverEnabled: true
    font.family: T.fontFamily
    font.pixelSize: Math.max(11, 16 * S.sx)
    contentItem: Row {
        spacing: 8 * S.sx
        Item {
            width: control.width - control.leftPadding - control.rightPadding
            height: control.height - control.topPadding - control.bottomPadding
            Row {
                anchors.centerIn: parent
                spacing: 8 * S.sx
                Image {
                    visible: control.iconSource !== ""
                    source: control.iconSource
                    width: 20 * S.sr
                    height: 20 * S.sr
                    sourceSize: Qt.size(40, 40)
                    anchors.verticalCenter: parent.verticalCenter
                    opacity: control.enabled ? 1 : 0.4
                }
                Text {
                    text: control.text
                    font: control.font
                    color: !control.enabled ? "#A0A4AB" : (control.primary && control.active ? "white" : "#1E2939")
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
    background: Rectangle {
        radius: 8 * S.sr
        color: !control.enabled ? "#EEF0F3"
             : (control.primary && control.active) ? (control.down ? "#3F76D8" : "#518DF6")
             : (control.hovered ? "#F3F6FB" : "white")
        border.width: control.primary && control.active ? 0 : 1
        border.color: "#D5D9E0"
    }
}
