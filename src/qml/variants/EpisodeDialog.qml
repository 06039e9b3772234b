import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// "Выберите серию": the video files of a torrent, one row each. A row answers its file
// index; "Отмена", the back key or a tap outside answer nothing. Opens while the state's
// `episodes` list is not empty; the D-pad starts on the first row.
Popup {
    id: dialog
    // Closes at once: the focus is back where it was for the remote's very next key.
    exit: Transition {}

    property var screenState: null
    readonly property var rows: screenState ? screenState.episodes : []

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 32)
    // At most 70 % of the screen: the list scrolls inside what the heading and "Отмена" leave.
    readonly property real maxHeight: (parent ? parent.height : 600) * 0.7
    height: column.implicitHeight + topPadding + bottomPadding
    padding: 16
    modal: true
    closePolicy: Popup.CloseOnPressOutside
    // Closed by a tap outside: the choice is cancelled (nothing happens when a row closed it).
    onClosed: if (screenState && screenState.episodes.length > 0) screenState.cancelEpisode()

    // Each opening starts the D-pad on the first row.
    onOpened: Qt.callLater(function() {
        const first = list.itemAtIndex(0)
        if (first)
            first.forceActiveFocus()
    })

    function follow() {
        const open = screenState && screenState.episodes.length > 0
        if (open && !dialog.opened)
            dialog.open()
        else if (!open && dialog.visible)
            dialog.close()
    }
    Connections {
        target: dialog.screenState
        function onStateChanged() { dialog.follow() }
    }
    Component.onCompleted: follow()

    background: Rectangle { color: Colors.card; radius: 16; border.color: Colors.divider }

    contentItem: NavigationRoot {
        onBackRequested: dialog.screenState.cancelEpisode()

        Column {
            id: column
            width: parent.width
            spacing: 12

            Text {
                id: heading
                text: "Выберите серию"
                color: Colors.amber
                font.family: Colors.fontFamily
                font.pixelSize: 17
                font.bold: true
            }

            ListView {
                id: list
                width: parent.width
                height: Math.max(56, Math.min(contentHeight, dialog.maxHeight - dialog.topPadding - dialog.bottomPadding
                                              - cancel.height - heading.height - 2 * column.spacing))
                clip: true
                spacing: 6
                model: dialog.rows
                delegate: Focusable {
                    required property var modelData
                    required property int index
                    width: ListView.view.width
                    height: 56
                    focusMark: "row"
                    markColor: Colors.accentLight
                    autofocus: index === 0
                    objectName: "episodeRow" + index
                    onActivated: dialog.screenState.chooseEpisode(modelData.fileIndex)

                    Rectangle { anchors.fill: parent; radius: 9; color: Colors.deep }
                    Text {
                        id: icon
                        anchors.left: parent.left
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: "movie"
                        color: Colors.accentLight
                        font.family: Colors.iconFamily
                        font.pixelSize: 22
                    }
                    Text {
                        anchors.left: icon.right
                        anchors.leftMargin: 10
                        anchors.right: size.left
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.label
                        textFormat: Text.PlainText
                        color: Colors.text
                        font.family: Colors.fontFamily
                        font.pixelSize: 14
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Text {
                        id: size
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.size
                        color: Colors.textSecondary
                        font.family: Colors.fontFamily
                        font.pixelSize: 13
                    }
                }
            }

            Focusable {
                id: cancel
                objectName: "episodeCancel"
                width: parent.width
                height: 44
                // At rest a plain button; focused it wears the same ring as a focused row.
                focusMark: "row"
                markColor: Colors.accentLight
                markRadius: 12
                onActivated: dialog.screenState.cancelEpisode()
                Rectangle { anchors.fill: parent; radius: 12; color: Colors.background; border.color: Colors.divider; border.width: 1 }
                Text {
                    anchors.centerIn: parent
                    text: "Отмена"
                    color: Colors.accentLight
                    font.family: Colors.fontFamily
                    font.pixelSize: 15
                    font.bold: true
                }
            }
        }
    }
}
