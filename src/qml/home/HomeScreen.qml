import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// The catalog home screen. The arrangement follows the window: narrower than 800 is the
// portrait arrangement, otherwise the wide one, with the header from a height of 450.
NavigationRoot {
    id: screen

    required property HomeScreenState home
    required property StackView stack
    property VariantsScreenFactory variantsFactory: null

    readonly property real windowWidth: Window.window ? Window.window.width : width
    readonly property real windowHeight: Window.window ? Window.window.height : height
    readonly property bool portrait: windowWidth < 800

    // The first category entry of the sidebar; the focus returns there after the settings.
    FocusHandle { id: screenFocus }

    onWindowWidthChanged: home.setWindowSize(windowWidth, windowHeight)
    onWindowHeightChanged: home.setWindowSize(windowWidth, windowHeight)
    Component.onCompleted: home.setWindowSize(windowWidth, windowHeight)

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
        openPage(variantsPage, { screenState: state })
    }

    function openFavorites() {
        const page = openPage(favoritesPage, {})
        page.openRequested.connect(recordJson => screen.openVariants(recordJson))
    }

    // The one way to the settings page, for both arrangements.
    function openSettings() {
        const page = openPage(settingsPage, { home: screen.home, stack: screen.stack })
        page.StackView.removed.connect(() => Qt.callLater(() => {
            if (screenFocus.attached)
                screenFocus.requestFocus()
        }))
    }

    Component {
        id: placeholder
        PlaceholderPage {}
    }

    Component {
        id: variantsPage
        VariantsScreen {}
    }

    Component {
        id: favoritesPage
        FavoritesScreen {}
    }

    Component {
        id: settingsPage
        SettingsScreen {}
    }

    UpdateOfferHost {}

    Loader {
        anchors.fill: parent
        sourceComponent: screen.portrait ? portraitLayout : wideLayout
    }

    Component {
        id: wideLayout
        WideLayout {
            home: screen.home
            showHeader: screen.windowHeight >= 450
            sidebarFocus: screenFocus
            onOpenRequested: record => screen.openDetails(record)
            onFavoriteRequested: record => screen.home.toggleFav(record)
            onFavoritesRequested: screen.openFavorites()
            onVoiceRequested: screen.openPage(placeholder, { title: "Голосовой поиск" })
            onSearchRequested: screen.openPage(placeholder, { title: "Поиск" })
            onSettingsRequested: screen.openSettings()
        }
    }

    Component {
        id: portraitLayout
        Item {
            Text {
                anchors.centerIn: parent
                width: parent.width - 48
                text: "Портретный режим появится позже. Расширьте окно до 800 пикселей."
                color: Colors.textSecondary
                font.family: Colors.fontFamily
                font.pixelSize: 14
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
}
