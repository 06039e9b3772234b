import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// The catalog home screen: progress, the load error with a retry, or the loaded records.
Item {
    id: screen

    property var state_

    BusyIndicator {
        anchors.centerIn: parent
        running: screen.state_.loading
        visible: running
        Material.accent: "#3B82F6"
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 12
        visible: !screen.state_.loading && screen.state_.error !== ""

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "cloud_off"
            font.family: "Material Icons"
            font.pixelSize: 48
            color: "#94A3B8"
        }
        Text {
            width: parent.width
            text: screen.state_.error
            color: "#94A3B8"
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Button {
            id: retry
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Повторить"
            flat: true
            font.capitalization: Font.MixedCase
            focus: visible
            Material.foreground: "#3B82F6"
            background: Rectangle {
                color: "transparent"
                radius: 4
                border.width: retry.activeFocus ? 2 : 1
                border.color: "#3B82F6"
            }
            onClicked: screen.state_.reload()
        }
    }

    ListView {
        id: list
        anchors.fill: parent
        anchors.margins: 15
        visible: !screen.state_.loading && screen.state_.error === ""
        clip: true
        spacing: 8
        model: screen.state_.items
        focus: visible
        keyNavigationEnabled: true
        delegate: Rectangle {
            required property var modelData
            required property int index
            width: ListView.view.width
            height: 52
            radius: 8
            color: "#1E293B"
            border.width: ListView.isCurrentItem && list.activeFocus ? 2 : 0
            border.color: "#3B82F6"
            Text {
                anchors.left: parent.left
                anchors.leftMargin: 15
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 180
                text: modelData.title
                color: "white"
                font.pixelSize: 14
                elide: Text.ElideRight
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 15
                anchors.verticalCenter: parent.verticalCenter
                text: modelData.size + "   ↓" + modelData.seeders
                color: "#34D399"
                font.pixelSize: 12
                font.bold: true
            }
        }
    }
}
