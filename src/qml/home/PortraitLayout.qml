import QtQuick
import QtQuick.Layouts
import QtQuick.Controls
import Velmor
import Velmor.Native

// The phone arrangement: top bar, the "Фильтры поиска" bar, then the content area. The
// categories and settings are in the menu sheet, the filters in the filter sheet.
Item {
    id: portrait

    required property HomeScreenState home
    property ContinueWatching continueWatching: null
    readonly property ContentArea content: contentArea
    signal openRequested(int record)
    signal favoriteRequested(int record)
    signal continueRequested(string recordJson)
    signal favoritesRequested()
    signal voiceRequested()
    signal searchRequested()
    signal settingsRequested()

    function openFilterSheet() { filterSheet.open() }
    function openMobileDrawer() { drawer.open() }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        TopBar {
            Layout.fillWidth: true
            listView: portrait.home.listView
            onMenuRequested: portrait.openMobileDrawer()
            onFavoritesRequested: portrait.favoritesRequested()
            onVoiceRequested: portrait.voiceRequested()
            onSearchRequested: portrait.searchRequested()
            onToggleViewRequested: portrait.home.toggleView()
        }

        Focusable {
            id: filterBar
            objectName: "filterSheetBar"
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            Layout.margins: 10
            focusMark: "rowButton"
            markColor: Colors.accentLight
            markRadius: 12
            onActivated: portrait.openFilterSheet()

            Rectangle {
                anchors.fill: parent
                radius: 12
                color: Colors.card
                border.width: 1.5
                // Light blue while a genre, rating or size filter is set.
                border.color: portrait.home.hasActiveFilters ? Colors.accentLight : Colors.accent
            }
            Row {
                anchors.left: parent.left
                anchors.leftMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "tune"
                    color: Colors.text
                    font.family: Colors.iconFamily
                    font.pixelSize: 22
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Фильтры поиска"
                    color: Colors.text
                    font.family: Colors.fontFamily
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Rectangle {
                    objectName: "filterBadge"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: portrait.home.hasActiveFilters
                    width: badge.implicitWidth + 14
                    height: 20
                    radius: 10
                    color: Colors.accent
                    Text {
                        id: badge
                        anchors.centerIn: parent
                        text: "вкл"
                        color: Colors.text
                        font.family: Colors.fontFamily
                        font.pixelSize: 11
                        font.bold: true
                    }
                }
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: "keyboard_arrow_down"
                color: Colors.textSecondary
                font.family: Colors.iconFamily
                font.pixelSize: 24
            }
        }

        ContentArea {
            id: contentArea
            home: portrait.home
            Layout.fillWidth: true
            Layout.fillHeight: true
            onOpenRequested: record => portrait.openRequested(record)
            onFavoriteRequested: record => portrait.favoriteRequested(record)
            continueWatching: portrait.continueWatching
            onContinueRequested: recordJson => portrait.continueRequested(recordJson)
        }
    }

    FilterSheet {
        id: filterSheet
        objectName: "filterSheet"
        parent: Overlay.overlay
        home: portrait.home
    }

    MobileDrawer {
        id: drawer
        objectName: "mobileDrawer"
        parent: Overlay.overlay
        home: portrait.home
        onEntryChosen: index => {
            if (portrait.home.onSidebarTap(index) === "Настройки")
                portrait.settingsRequested()
        }
    }
}
