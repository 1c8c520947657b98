import QtQuick 2.15
import QtQuick.Controls 2.15

// The workspace: thumbnails on the left, the function bar and the preview on
// the right. Everything it shows comes from the workspace object `ws`.
Rectangle {
    id: screen
    property var ws
    objectName: "workspaceScreen"
    color: "white"

    TranslationSubtitle {
        id: header
        ws: screen.ws
        anchors { left: parent.left; right: parent.right; top: parent.top }
    }

    Rectangle {
        id: column
        objectName: "thumbnailColumn"
        anchors { left: parent.left; top: header.bottom; bottom: parent.bottom }
        width: 247 * S.sx
        color: "#FAFBFC"
        Rectangle { anchors { right: parent.right; top: parent.top; bottom: parent.bottom } width: 1; color: "#E5E7EB" }

        Spinner {
            anchors.centerIn: parent
            visible: screen.ws.previewCount === 0
        }
        ListView {
            id: thumbs
            objectName: "thumbnails"
            anchors.fill: parent
            anchors.margins: 16 * S.sx
            spacing: 16 * S.sy
            clip: true
            visible: screen.ws.previewCount > 0
            model: screen.ws.previews
            delegate: Rectangle {
                id: tile
                width: thumbs.width
                height: 150 * S.sy + 36 * S.sy
                radius: 8 * S.sr
                color: "white"
                border.width: model.selected ? 2 : 1
                border.color: model.selected ? "#518DF6" : "#E5E7EB"
                Item {
                    id: pictureBox
                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 6 }
                    height: 150 * S.sy - 6
                    Image {
                        anchors.fill: parent
                        visible: model.thumbState === 1
                        source: model.thumbState === 1 ? model.thumb : ""
                        fillMode: Image.PreserveAspectFit
                        cache: false
                    }
                    Image {
                        anchors.centerIn: parent
                        visible: model.thumbState !== 1
                        source: model.thumbState === 2 ? "qrc:/qxit/icons/broken-picture.svg"
                                                        : "qrc:/qxit/icons/picture.svg"
                        width: 56 * S.sr
                        height: 56 * S.sr
                        sourceSize: Qt.size(112, 112)
                    }
                }
                Rectangle {
                    visible: model.translated
                    anchors { top: parent.top; right: parent.right; margins: 8 * S.sr }
                    radius: 4 * S.sr
                    color: "#22C55E"
                    width: badge.implicitWidth + 12 * S.sx
                    height: badge.implicitHeight + 6 * S.sy
                    Text {
                        id: badge
                        anchors.centerIn: parent
                        text: T.s.translatedBadge
                        color: "white"
                        font.family: T.fontFamily
                        font.pixelSize: Math.max(10, 12 * S.sx)
                    }
                }
                Rectangle {
                    anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 6 * S.sy }
                    width: 28 * S.sx
                    height: 22 * S.sy
                    radius: 11 * S.sr
                    color: model.selected ? "#518DF6" : "#EEF0F3"
                    Text {
                        anchors.centerIn: parent
                        text: model.number
                        color: model.selected ? "white" : "#6B7280"
                        font.family: T.fontFamily
                        font.pixelSize: Math.max(10, 13 * S.sx)
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: screen.ws.selectPreview(index)
                }
            }
            footer: Item {
                width: thumbs.width
                height: 120 * S.sy + 16 * S.sy
                Rectangle {
                    objectName: "addFileTile"
                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                    height: 120 * S.sy
                    radius: 8 * S.sr
                    color: "white"
                    border.color: "#C9CED6"
                    Column {
                        anchors.centerIn: parent
                        spacing: 8 * S.sy
                        Image {
                            anchors.horizontalCenter: parent.horizontalCenter
                            source: "qrc:/qxit/icons/plus.svg"
                            width: 32 * S.sr
                            height: 32 * S.sr
                            sourceSize: Qt.size(64, 64)
                        }
                        Text {
                            text: T.s.addFile
                            font.family: T.fontFamily
                            font.pixelSize: 14 * S.sx
                            color: "#6B7280"
                        }
                    }
                    MouseArea { anchors.fill: parent; onClicked: screen.ws.addFile() }
                }
            }
        }
    }

    Item {
        id: right
        anchors { left: column.right; right: parent.right; top: header.bottom; bottom: parent.bottom }

        PictureView {
            objectName: "noSelection"
            anchors.fill: parent
            visible: screen.ws.selectedIndex < 0
            emptyText: T.s.selectFileToStart
        }

        Item {
            anchors.fill: parent
            visible: screen.ws.selectedIndex >= 0

            Item {
                id: functionBar
                objectName: "functionBar"
                anchors { left: parent.left; right: parent.right; top: parent.top }
                height: 72 * S.sy
                Row {
                    anchors.centerIn: parent
                    spacing: 0
                    Repeater {
                        model: [T.s.viewOriginal, T.s.viewTranslation, T.s.viewComparison]
                        BlueButton {
                            objectName: "viewMode" + index
                            width: Math.max(160 * S.sx, implicitWidth)
                            height: 40 * S.sy
                            text: modelData
                            primary: true
                            active: screen.ws.viewMode === index
                            onClicked: screen.ws.setViewMode(index)
                        }
                    }
                }
                Row {
                    anchors { right: parent.right; rightMargin: 24 * S.sx; verticalCenter: parent.verticalCenter }
                    spacing: 12 * S.sx
                    BlueButton {
                        objectName: "translateAgain"
                        primary: false
                        height: 40 * S.sy
                        width: 170 * S.sx
                        text: T.s.translateAgain
                        iconSource: "qrc:/qxit/icons/refresh.svg"
                        enabled: !screen.ws.isTranslating
                        onClicked: screen.ws.retranslate()
                    }
                    BlueButton {
                        objectName: "copyText"
                        primary: false
                        height: 40 * S.sy
                        width: 150 * S.sx
                        text: T.s.copyText
                        iconSource: "qrc:/qxit/icons/copy.svg"
                        enabled: !screen.ws.isTranslating
                        onClicked: screen.ws.copyText()
                    }
                }
            }

            Rectangle {
                id: previewArea
                objectName: "previewArea"
                anchors { left: parent.left; right: parent.right; top: functionBar.bottom; bottom: parent.bottom; margins: 24 * S.sr; topMargin: 0 }
                radius: 12 * S.sr
                color: "#F5F6F8"
                clip: true

                PictureView {
                    anchors.fill: parent
                    visible: screen.ws.viewMode === 0
                    pictureState: screen.ws.originalState
                    url: screen.ws.originalUrl
                    emptyText: T.s.noImageSelected
                }
                TranslationView {
                    anchors.fill: parent
                    visible: screen.ws.viewMode === 1
                    ws: screen.ws
                }
                Row {
                    anchors.fill: parent
                    visible: screen.ws.viewMode === 2
                    Repeater {
                        model: 2
                        Item {
                            width: previewArea.width / 2
                            height: previewArea.height
                            Rectangle {
                                visible: index === 1
                                anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: 16 * S.sy }
                                width: 1
                                color: "#D5D9E0"
                            }
                            PictureView {
                                anchors { fill: parent; bottomMargin: 40 * S.sy }
                                visible: index === 0
                                pictureState: screen.ws.originalState
                                url: screen.ws.originalUrl
                                emptyText: T.s.noImageSelected
                            }
                            TranslationView {
                                anchors { fill: parent; bottomMargin: 40 * S.sy }
                                visible: index === 1
                                ws: screen.ws
                            }
                            Text {
                                anchors { horizontalCenter: parent.horizontalCenter; bottom: parent.bottom; bottomMargin: 12 * S.sy }
                                text: index === 0 ? T.s.viewOriginal : T.s.viewTranslation
                                font.family: T.fontFamily
                                font.pixelSize: 15 * S.sx
                                color: "#6B7280"
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "translatingOverlay"
                    anchors.fill: parent
                    visible: screen.ws.isTranslating
                    color: Qt.rgba(0, 0, 0, 0.7)
                    MouseArea { anchors.fill: parent } // nothing below reacts meanwhile
                    Rectangle {
                        anchors.centerIn: parent
                        width: 220 * S.sx
                        height: 140 * S.sy
                        radius: 12 * S.sr
                        color: "#303030"
                        Column {
                            anchors.centerIn: parent
                            spacing: 12 * S.sy
                            Spinner { anchors.horizontalCenter: parent.horizontalCenter; running: parent.visible }
                            Text {
                                text: T.s.translating
                                color: "white"
                                font.family: T.fontFamily
                                font.pixelSize: 16 * S.sx
                            }
                        }
                    }
                }
            }
        }
    }

    Loader {
        objectName: "exportLoader"
        active: screen.ws.exportPanel !== null
        sourceComponent: ExportDialog { panel: screen.ws.exportPanel }
    }
}
