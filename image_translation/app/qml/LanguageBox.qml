import QtQuick 2.15
import QtQuick.Controls 2.15

ComboBox {
    id: box
    width: 260 * S.sx
    height: 40 * S.sy
    font.family: T.fontFamily
    font.pixelSize: Math.max(11, 15 * S.sx)
    background: Rectangle {
        radius: 8 * S.sr
        color: "white"
        border.color: box.activeFocus ? "#518DF6" : "#D5D9E0"
    }
}
