import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// The catalog home screen. The arrangement follows the window: narrower than 800 is the
// portrait arrangement, otherwise the wide one, with the header from a height of 450.
// It is the bottom page and is never popped: a Back that reaches it goes to onBackPressed.
NavigationRoot {
    id: screen

    required property HomeScreenState home
    required property StackView stack
    property VariantsScreenFactory variantsFactory: null
    property ServiceHub services: null
    property ContinueWatching continueWatching: null

    readonly property real windowWidth: Window.window ? Window.window.width : width
    readonly property real windowHeight: Window.window ? Window.window.height : height
    readonly property bool portrait: windowWidth < 800
    // The arrangement on screen; it follows `portrait` after the focus has been noted.
    property bool portraitShown: false
    property bool arranged: false

    // The first category entry of the sidebar; the focus returns there after the settings.
    FocusHandle { id: screenFocus }

    onBackRequested: home.onBackPressed()
    onWindowWidthChanged: home.setWindowSize(windowWidth, windowHeight)
    onWindowHeightChanged: home.setWindowSize(windowWidth, windowHeight)
    Component.onCompleted: {
        home.setWindowSize(windowWidth, windowHeight)
        portraitShown = portrait
        arranged = true
    }
    // The new arrangement opens where the reader was: the same titles at the top of the
    // content and the focus on the same element (the same record's tile).
    onPortraitChanged: {
        if (!arranged)
            return
        const key = ArrangementFocus.keyOf(Window.window ? Window.window.activeFocusItem : null)
        const focusedRecord = key.startsWith("record:") ? parseInt(key.slice(7)) : -1
        const topRecord = arrangement.item ? arrangement.item.content.firstShownRecord() : -1
        portraitShown = portrait
        Qt.callLater(() => {
            arrangement.item.content.showRecords(topRecord, focusedRecord)
            ArrangementFocus.restore(arrangement.item, key, portraitShown ? "menuCustom" : "", screenFocus)
        })
    }

    function openPage(component, properties) {
        const page = stack.push(component, properties)
        page.closeRequested.connect(() => stack.pop())
        return page
    }

    function openDetails(record) {
        openVariants(home.recordJson(record))
    }

    // Pushes the variants screen of a record given as its stored JSON text.
    function openVariants(recordJson) {
        if (!variantsFactory)
            return
        const state = variantsFactory.create(recordJson)
        if (!state)
            return
        state.toastRequested.connect(home.snack)
        state.playerRequested.connect(player => openPage(playerPage, { screenState: player }))
        openPage(variantsPage, { screenState: state })
    }

    function openFavorites() {
        const page = openPage(favoritesPage, { services: screen.services })
        page.openRequested.connect(recordJson => screen.openVariants(recordJson))
    }

    // The one way to the settings page, for both arrangements.
    function openSettings() {
        const page = openPage(settingsPage, { home: screen.home, stack: screen.stack, services: screen.services })
        page.StackView.removed.connect(() => Qt.callLater(() => {
            if (screenFocus.attached)
                screenFocus.requestFocus()
        }))
    }

    // The search dialog is made on its first opening and kept: it shows the last search
    // each time it opens.
    property Popup searchDialog: null

    function openSearch() {
        if (!searchDialog) {
            searchDialog = Qt.createComponent(screen.searchDialogSource).createObject(screen, {
                objectName: "searchPopup",
                home: screen.home
            })
        }
        searchDialog.open()
    }

    // The pushed screens and the dialogs load their types when first opened, so the home
    // screen's first frame does not wait for them.
    readonly property url variantsPage: Qt.resolvedUrl("../variants/VariantsScreen.qml")
    readonly property url favoritesPage: Qt.resolvedUrl("../favorites/FavoritesScreen.qml")
    readonly property url playerPage: Qt.resolvedUrl("../player/PlayerScreen.qml")
    readonly property url settingsPage: Qt.resolvedUrl("../settings/SettingsScreen.qml")
    readonly property url listeningDialog: Qt.resolvedUrl("ListeningDialog.qml")
    readonly property url searchDialogSource: Qt.resolvedUrl("SearchDialog.qml")

    // One listening dialog per voice search; it goes away when closed.
    Connections {
        target: screen.home
        function onListeningStarted(run) {
            Qt.createComponent(screen.listeningDialog).createObject(screen, { run: run })
        }
    }

    UpdateOfferHost { offers: screen.services ? screen.services.updateOffers : null }

    Loader {
        id: arrangement
        anchors.fill: parent
        sourceComponent: !screen.arranged ? null : screen.portraitShown ? portraitLayout : wideLayout
    }

    Component {
        id: wideLayout
        WideLayout {
            home: screen.home
            continueWatching: screen.continueWatching
            onContinueRequested: recordJson => screen.openVariants(recordJson)
            showHeader: screen.windowHeight >= 450
            sidebarFocus: screenFocus
            onOpenRequested: record => screen.openDetails(record)
            onFavoriteRequested: record => screen.home.toggleFav(record)
            onFavoritesRequested: screen.openFavorites()
            onVoiceRequested: screen.home.startVoiceSearch()
            onSearchRequested: screen.openSearch()
            onSettingsRequested: screen.openSettings()
        }
    }

    Component {
        id: portraitLayout
        PortraitLayout {
            home: screen.home
            continueWatching: screen.continueWatching
            onContinueRequested: recordJson => screen.openVariants(recordJson)
            onOpenRequested: record => screen.openDetails(record)
            onFavoriteRequested: record => screen.home.toggleFav(record)
            onFavoritesRequested: screen.openFavorites()
            onVoiceRequested: screen.home.startVoiceSearch()
            onSearchRequested: screen.openSearch()
            onSettingsRequested: screen.openSettings()
        }
    }
}
