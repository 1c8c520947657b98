import QtQuick 2.15

// The upload screen: heading, and the grey area with Add From Local.
Item {
    objectName: "uploadScreen"
    Column {
        width: 1400 * S.sx
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 48 * S.sy
        spacing: 32 * S.sy

        Row {
            spacing: 20 * S.sx
            Rectangle {
                width: 76 * S.sx
                height: 76 * S.sy
                radius: 16 * S.sr
                color: "#E3F6EC"
                Image {
                    anchors.centerIn: parent
                    source: "qrc:/qxit/icons/translate.svg"
                    width: 44 * S.sr
                    height: 44 * S.sr
                    sourceSize: Qt.size(88, 88)
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8 * S.sy
                Text {
                    text: T.s.translateImage
                    font.family: T.fontFamily
                    font.pixelSize: 28 * S.sx
                    font.bold: true
                    color: "#1E2939"
                }
                Text {
                    text: T.s.translateImageDescription
                    font.family: T.fontFamily
                    font.pixelSize: 16 * S.sx
                    color: "#6B7280"
                }
            }
        }

        Rectangle {
            width: parent.width
            height: 650 * S.sy
            radius: 16 * S.sr
            color: "#F5F6F8"
            border.color: "#E5E7EB"
            Column {
                anchors.centerIn: parent
                spacing: 24 * S.sy
                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    source: "qrc:/qxit/icons/empty-document.svg"
                    width: 160 * S.sr
                    height: 160 * S.sr
                    sourceSize: Qt.size(320, 320)
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: T.s.uploadHint
                    font.family: T.fontFamily
                    font.pixelSize: 16 * S.sx
                    color: "#6B7280"
                }
                BlueButton {
                    objectName: "addFromLocal"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 250 * S.sx
                    height: 56 * S.sy
                    text: T.s.addFromLocal
                    iconSource: "qrc:/qxit/icons/plus-white.svg"
                    onClicked: shell.pickFile()
                }
            }
        }
    }
}
