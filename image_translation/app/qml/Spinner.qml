import QtQuick 2.15

// The busy indicator: a turning arc in the theme's blue, seen on light and
// dark backgrounds alike.
Image {
    id: spinner
    property bool running: visible
    width: 44 * S.sr
    height: 44 * S.sr
    source: "qrc:/qxit/icons/spinner.svg"
    sourceSize: Qt.size(96, 96)
    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: spinner.running
    }
}
