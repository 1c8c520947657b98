import QtQuick 2.15

// The home screen's header: title on the left, Close on the right.
Rectangle {
    objectName: "homeHeader"
    height: 56 * S.sy
    color: "white"
    Text {
        objectName: "homeTitle"
        anchors { left: parent.left; leftMargin: 24 * S.sx; verticalCenter: parent.verticalCenter }
        text: T.s.translateImage
        font.family: T.fontFamily
        font.pixelSize: 20 * S.sx
        font.bold: true
        color: "#1E2939"
    }
    BlueButton {
        objectName: "homeClose"
        anchors { right: parent.right; rightMargin: 24 * S.sx; verticalCenter: parent.verticalCenter }
        width: 110 * S.sx
        height: 40 * S.sy
        text: T.s.close
        onClicked: shell.close()
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: "#E5E7EB"
    }
}
