import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmor
import Velmor.Native

// The in-app player: the picture, and over it the OSD that the remote drives (all rules in
// PlayerState). The page keeps the focus itself and hands every key to its state.
NavigationRoot {
    id: page

    required property PlayerScreenState screenState
    readonly property PlayerState controls: screenState.controls
    readonly property MpvPlayer player: screenState.player
    signal closeRequested()

    // Every key of the window goes to the player while its page is the one shown.
    readonly property bool shown: StackView.status === StackView.Active || StackView.view === null
    onShownChanged: screenState.takeKeys(Window.window, shown)
    Component.onCompleted: screenState.takeKeys(Window.window, shown)
    StackView.onRemoved: screenState.dispose()

    Connections {
        target: page.screenState
        function onCloseRequested() { page.closeRequested() }
    }

    Material.accent: Colors.accent

    Rectangle { anchors.fill: parent; color: "#000000" }

    MpvVideoItem {
        id: video
        objectName: "video"
        anchors.fill: parent
        player: page.player
        onReadyChanged: if (ready) page.screenState.start()
        Component.onCompleted: if (ready) page.screenState.start()
    }

    // mpv waits for data.
    Rectangle {
        objectName: "buffering"
        visible: page.controls.bufferingText !== "" && page.controls.errorText === ""
        anchors.centerIn: parent
        width: bufferingRow.implicitWidth + 40
        height: 64
        radius: 16
        color: Colors.deepTranslucent
        Row {
            id: bufferingRow
            anchors.centerIn: parent
            spacing: 14
            BusyIndicator { width: 40; height: 40; running: parent.visible }
            Text {
                textFormat: Text.PlainText
                objectName: "bufferingText"
                anchors.verticalCenter: parent.verticalCenter
                text: page.controls.bufferingText
                color: Colors.text
                font.family: Colors.fontFamily
                font.pixelSize: 20
            }
        }
    }

    // The target of a held Left/Right, until the key is up.
    Rectangle {
        objectName: "seekTarget"
        visible: page.controls.seeking
        anchors.horizontalCenter: parent.horizontalCenter
        y: parent.height * 0.38
        width: seekText.implicitWidth + 48
        height: 72
        radius: 16
        color: Colors.deepTranslucent
        Text {
            id: seekText
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: page.controls.seekTargetText
            color: Colors.text
            font.family: Colors.fontFamily
            font.pixelSize: 40
            font.bold: true
        }
    }

    PlayerOsd {
        objectName: "osd"
        anchors.fill: parent
        visible: page.controls.osdVisible && page.controls.errorText === ""
        controls: page.controls
        player: page.player
        title: page.screenState.title
        heldRanges: page.screenState.heldRanges
    }

    TrackList {
        objectName: "trackList"
        visible: page.controls.openList !== "" && page.controls.errorText === ""
        anchors.right: parent.right
        anchors.rightMargin: 48
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 220
        controls: page.controls
    }

    NextEpisodeBanner {
        objectName: "nextEpisode"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 48
        visible: page.screenState.nextEpisode.open && page.controls.errorText === ""
        offer: page.screenState.nextEpisode
    }

    ResumeQuestion {
        objectName: "resumeQuestion"
        anchors.fill: parent
        visible: page.screenState.asking
        screenState: page.screenState
    }

    PlayerFailure {
        objectName: "failure"
        anchors.fill: parent
        visible: page.controls.errorText !== ""
        text: page.controls.errorText
    }
}
