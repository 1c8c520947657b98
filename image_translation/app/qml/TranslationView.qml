import QtQuick 2.15
import QtQuick.Controls 2.15

// The translated picture, a busy indicator while it comes, or the hint.
Item {
    id: view
    property var ws
    Column {
        anchors.centerIn: parent
        visible: view.ws.isTranslating
        spacing: 12 * S.sy
        Spinner { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
        Text {
            text: T.s.translating
            font.family: T.fontFamily
            font.pixelSize: 16 * S.sx
            color: "#6B7280"
        }
    }
    PictureView {
        anchors.fill: parent
        visible: !view.ws.isTranslating
        pictureState: view.ws.translatedState
        url: view.ws.translatedUrl
        emptyText: T.s.clickTranslateAgain
    }
}
