import QtQuick
import Velmor
import Velmor.Native

// The user's favorites, newest first, from the stored records (no request). A select opens
// the record's variants; a long press removes the favorite, without a toast. The list
// follows the store while the screen is open.
NavigationRoot {
    id: page

    signal closeRequested()
    // The stored record of the chosen row, as JSON text.
    signal openRequested(string recordJson)

    property ServiceHub services: null
    readonly property FavoritesScreenState favorites: FavoritesScreenState { services: page.services }

    onBackRequested: closeRequested()

    Rectangle { anchors.fill: parent; color: Colors.background }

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
            text: "Избранное"
            color: Colors.accent
            font.family: Colors.fontFamily
            font.pixelSize: 20
            font.bold: true
        }
    }

    Column {
        objectName: "emptyMessage"
        visible: page.favorites.count === 0
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 12
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: "favorite_border"
            color: Colors.textSecondary
            font.family: Colors.iconFamily
            font.pixelSize: 48
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: "Пока пусто.\nНажмите ♥ на карточке фильма, чтобы сохранить его здесь."
            color: Colors.textSecondary
            font.family: Colors.fontFamily
            font.pixelSize: 14
            lineHeight: 1.4
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }

    ListView {
        id: list
        objectName: "favoritesList"
        FocusGroup.enabled: true
        visible: page.favorites.count > 0
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: Math.min(parent.width - 32, 900)
        x: Math.round((parent.width - width) / 2)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // Every row exists, so the D-pad can reach each one.
        cacheBuffer: 100000
        model: page.favorites.rows
        delegate: ListRow {
            required property var modelData
            required property int index
            objectName: "favoriteRow" + index
            // The first arrow press lands on the newest favorite, not on the back arrow.
            entry: index === 0
            width: ListView.view.width
            item: modelData
            favorite: true
            onOpenRequested: page.openRequested(page.favorites.entryJson(index))
            onFavoriteRequested: page.favorites.remove(index)
        }
    }
}
