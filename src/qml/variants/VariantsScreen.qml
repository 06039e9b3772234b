import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// The details screen of one catalog record: header, the release variants, and Watch and
// Download for the selected one; the streaming overlay replaces the body while the built-in
// engine prepares a stream. Back (arrow, Escape, remote Back) closes it, overlay or not.
NavigationRoot {
    id: page

    required property VariantsScreenState screenState
    signal closeRequested()

    readonly property bool preparing: screenState.preparing

    onBackRequested: closeRequested()
    // Back from the player lands on Watch, which opened it: while the stream was prepared
    // the overlay hid Watch, and the focus had gone to the back arrow.
    property bool playerOpened: false
    Connections {
        target: page.screenState
        function onPlayerRequested() { page.playerOpened = true }
    }
    StackView.onActivated: {
        if (!playerOpened)
            return
        playerOpened = false
        Qt.callLater(() => watchButton.forceActiveFocus())
    }
    StackView.onRemoved: screenState.dispose()

    function showDescriptionDialog(text) {
        description.text = text
        description.open()
    }

    Rectangle { anchors.fill: parent; color: Colors.background }

    // Top bar: back arrow and the app's name.
    Item {
        id: topBar
        width: parent.width
        height: 56
        Focusable {
            id: back
            objectName: "backButton"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            markRadius: 20
            onActivated: page.closeRequested()
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                text: "arrow_back"
                color: Colors.text
                font.family: Colors.iconFamily
                font.pixelSize: 24
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.left: back.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: "VELMOR"
            color: Colors.accent
            font.family: Colors.fontFamily
            font.pixelSize: 20
            font.bold: true
        }
    }

    Flickable {
        id: body
        objectName: "variantsBody"
        // Down from the last card leaves the body for the buttons below it.
        FocusGroup.enabled: true
        visible: !page.preparing
        anchors.top: topBar.bottom
        anchors.bottom: buttons.top
        anchors.bottomMargin: 12
        width: parent.width
        contentHeight: column.implicitHeight + 16
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            width: Math.min(700, body.width - 32)
            x: Math.round((body.width - width) / 2)
            y: 8
            spacing: 16

            VariantsHeader {
                objectName: "header"
                width: parent.width
                screenState: page.screenState
                onDescriptionRequested: page.showDescriptionDialog(page.screenState.overview)
            }

            Text {
                textFormat: Text.PlainText
                objectName: "variantsHeading"
                text: page.screenState.heading
                color: Colors.amber
                font.family: Colors.fontFamily
                font.pixelSize: 17
                font.bold: true
            }

            Column {
                width: parent.width
                spacing: 8
                Repeater {
                    model: page.screenState.variants
                    VariantCard {
                        required property var modelData
                        required property int index
                        objectName: "variantCard" + index
                        width: parent.width
                        variant: modelData
                        selected: index === page.screenState.selected
                        // The first arrow press on the page lands on the chosen release,
                        // one Down away from "Смотреть".
                        entry: selected
                        onActivated: page.screenState.selected = index
                    }
                }
            }
        }
    }

    // Watch and Download: halves of the row, each 180 wide and centred above 800.
    Row {
        id: buttons
        objectName: "actionButtons"
        FocusGroup.enabled: true
        visible: !page.preparing
        readonly property real half: (width - spacing) / 2
        readonly property real buttonWidth: page.width > 800 ? 180 : half
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        x: 16
        width: parent.width - 32
        height: 50
        spacing: 12

        Item {
            width: buttons.half
            height: parent.height
            ActionButton {
                id: watchButton
                objectName: "watchButton"
                width: buttons.buttonWidth
                height: 50
                anchors.horizontalCenter: parent.horizontalCenter
                fill: Colors.accent
                contentColor: Colors.text
                icon: "play_arrow"
                label: "Смотреть"
                onActivated: page.screenState.watchSelected()
            }
        }
        Item {
            width: buttons.half
            height: parent.height
            ActionButton {
                objectName: "downloadButton"
                width: buttons.buttonWidth
                height: 50
                anchors.horizontalCenter: parent.horizontalCenter
                fill: Colors.background
                contentColor: Colors.accent
                icon: "download"
                label: "Скачать"
                onActivated: page.screenState.downloadSelected()
            }
        }
    }

    StreamingOverlay {
        objectName: "streamingOverlay"
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: page.preparing
        screenState: page.screenState
    }

    DescriptionDialog { id: description; objectName: "descriptionDialog" }
    // "Выберите серию" while the built-in road waits for the user's choice.
    EpisodeDialog { objectName: "episodeDialog"; screenState: page.screenState }
}
