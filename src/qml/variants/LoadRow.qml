import QtQuick
import Velmor

// A label at the left and its value at the right, in the value's colour.
Item {
    id: row
    property string label: ""
    property string value: ""
    property color valueColor: Colors.text

    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight)

    Text {
        textFormat: Text.PlainText
        id: labelText
        text: row.label
        color: Colors.textSecondary
        font.family: Colors.fontFamily
        font.pixelSize: 14
    }
    Text {
        textFormat: Text.PlainText
        id: valueText
        objectName: "value"
        anchors.right: parent.right
        text: row.value
        color: row.valueColor
        font.family: Colors.fontFamily
        font.pixelSize: 14
        font.bold: true
    }
}
