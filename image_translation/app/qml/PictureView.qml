import QtQuick 2.15

// One picture of the preview area, or the empty-document picture with a hint
// when there is none, or with "Cannot load image" when it does not decode,
// or a busy indicator while it is being decoded.
Item {
    id: view
    property int pictureState: 0 // 0 none, 1 shown, 2 cannot be decoded, 3 decoding
    property string url: ""
    property string emptyText: ""
    Image {
        id: picture
        anchors.fill: parent
        anchors.margins: 16 * S.sr
        visible: view.pictureState === 1 && status !== Image.Error
        source: view.pictureState === 1 ? view.url : ""
        fillMode: Image.PreserveAspectFit
        asynchronous: false
        cache: false
    }
    Spinner {
        anchors.centerIn: parent
        visible: view.pictureState === 3
    }
    Column {
        anchors.centerIn: parent
        visible: !picture.visible && view.pictureState !== 3
        spacing: 16 * S.sy
        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: "qrc:/qxit/icons/empty-document.svg"
            width: 140 * S.sr
            height: 140 * S.sr
            sourceSize: Qt.size(280, 280)
        }
        Text {
            objectName: "pictureHint"
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.pictureState === 2 || picture.status === Image.Error ? T.s.cannotLoadImage : view.emptyText
            font.family: T.fontFamily
            font.pixelSize: 16 * S.sx
            color: "#6B7280"
        }
    }
}
