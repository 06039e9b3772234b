import QtQuick
import Velmor
import Velmor.Native

// A small labelled chip: icon, label, icon colour, outline colour.
// Named forms: form "size" (sizeText), "variants" (count), "rating" (rating); their
// labels come from Labels so that QML and C++ agree.
Rectangle {
    id: chip

    property string form: ""
    property string sizeText: ""
    property int count: 0
    property real rating: 0

    property string icon: form === "size" ? "sd_card" : form === "variants" ? "storage"
                        : form === "rating" ? "star" : ""
    property string label: form === "size" ? sizeText
                         : form === "variants" ? Labels.variantsText(count)
                         : form === "rating" ? Labels.ratingText(rating) : ""
    property color iconColor: form === "rating" ? Colors.star : Colors.text
    property color outlineColor: Colors.divider

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    width: implicitWidth
    height: implicitHeight
    color: Colors.card
    radius: 8
    border.width: 1
    border.color: outlineColor

    Row {
        id: row
        x: 8
        y: 3
        spacing: 4
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: chip.icon
            visible: text !== ""
            color: chip.iconColor
            font.family: Colors.iconFamily
            font.pixelSize: 13
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            color: Colors.text
            font.family: Colors.fontFamily
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
