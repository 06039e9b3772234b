import QtQuick
import QtQuick.Layouts
import Velmor
import Velmor.Native

// The TV and desktop arrangement: header, filter bar, then the button row and sidebar
// beside the content area.
Item {
    id: wide
    objectName: "wideLayout"

    required property HomeScreenState home
    property ContinueWatching continueWatching: null
    property bool showHeader: true
    property FocusHandle sidebarFocus
    readonly property ContentArea content: contentArea
    signal openRequested(int record)
    signal favoriteRequested(int record)
    signal continueRequested(string recordJson)
    signal favoritesRequested()
    signal voiceRequested()
    signal searchRequested()
    signal settingsRequested()

    ColumnLayout {
        anchors.fill: parent
        anchors.rightMargin: 16
        spacing: 0

        TvHeader {
            visible: wide.showHeader
            Layout.fillWidth: true
        }
        FilterBarWide {
            home: wide.home
            Layout.fillWidth: true
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // The left column: a D-pad group, so Down from the last category reaches
            // "Настройки" and Up from it the buttons, however near a tile may be.
            ColumnLayout {
                objectName: "leftColumn"
                FocusGroup.enabled: true
                Layout.preferredWidth: 236
                Layout.maximumWidth: 236
                Layout.fillWidth: false
                Layout.fillHeight: true
                spacing: 10

                WideButtonsRow {
                    Layout.topMargin: 12
                    Layout.leftMargin: 12
                    listView: wide.home.listView
                    onFavoritesRequested: wide.favoritesRequested()
                    onVoiceRequested: wide.voiceRequested()
                    onSearchRequested: wide.searchRequested()
                    onToggleViewRequested: wide.home.toggleView()
                }
                Sidebar {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    selectedIndex: wide.home.sidebarIndex
                    categories: wide.home.rubrics
                    menu: wide.home.menu
                    firstEntryHandle: wide.sidebarFocus
                    onTapped: index => {
                        if (wide.home.onSidebarTap(index) === "Настройки")
                            wide.settingsRequested()
                    }
                }
            }
            Rectangle {
                Layout.preferredWidth: 1
                Layout.fillHeight: true
                color: Colors.divider
            }
            ContentArea {
                id: contentArea
                home: wide.home
                Layout.fillWidth: true
                Layout.fillHeight: true
                onOpenRequested: record => wide.openRequested(record)
                onFavoriteRequested: record => wide.favoriteRequested(record)
            continueWatching: wide.continueWatching
            onContinueRequested: recordJson => wide.continueRequested(recordJson)
            }
        }
    }
}
