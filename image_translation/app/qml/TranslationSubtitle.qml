import QtQuick 2.15
import QtQuick.Controls 2.15

// The workspace header: Back, the two language drop-downs, Close and Export.
Rectangle {
    id: bar
    property var ws
    objectName: "workspaceHeader"
    height: 56 * S.sy
    color: "white"

    BlueButton {
        objectName: "backButton"
        primary: false
        anchors { left: parent.left; leftMargin: 16 * S.sx; verticalCenter: parent.verticalCenter }
        width: 250 * S.sx
        height: 40 * S.sy
        text: T.s.back
        iconSource: "qrc:/qxit/icons/back.svg"
        background: Item {}
        onClicked: bar.ws.back()
    }

    Row {
        anchors.centerIn: parent
        spacing: 36 * S.sx
        Row {
            spacing: 12 * S.sx
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: T.s.originalLanguage
                font.family: T.fontFamily
                font.pixelSize: 15 * S.sx
                color: "#1E2939"
            }
            LanguageBox {
                objectName: "sourceLanguage"
                model: bar.ws.sourceLanguageNames
                currentIndex: bar.ws.sourceLanguageIndex
                onActivated: bar.ws.setSourceLanguage(index)
            }
        }
        Row {
            spacing: 12 * S.sx
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: T.s.translateTo
                font.family: T.fontFamily
                font.pixelSize: 15 * S.sx
                color: "#1E2939"
            }
            LanguageBox {
                objectName: "targetLanguage"
                model: bar.ws.targetLanguageNames
                currentIndex: bar.ws.targetLanguageIndex
                onActivated: bar.ws.setTargetLanguage(index)
            }
        }
    }

    Row {
        anchors { right: parent.right; rightMargin: 16 * S.sx; verticalCenter: parent.verticalCenter }
        spacing: 12 * S.sx
        BlueButton {
            objectName: "workspaceClose"
            primary: false
            width: 110 * S.sx
            height: 40 * S.sy
            text: T.s.close
            onClicked: bar.ws.close()
        }
        BlueButton {
            objectName: "exportButton"
            width: 110 * S.sx
            height: 40 * S.sy
            text: T.s["export"]
            onClicked: bar.ws.requestExport()
        }
    }
    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 1
        color: "#E5E7EB"
    }
}
