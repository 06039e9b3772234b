import QtQuick
import Velmor
import Velmor.Native

// The portrait filter sheet: category, genre, rating and size chips. Every chip applies its
// change to the screen behind at once; "Сбросить фильтры" keeps the sheet open; "Применить"
// only closes it (everything is already in effect).
BottomSheet {
    id: sheet

    required property HomeScreenState home

    component SectionTitle: Text {
        x: 16
        topPadding: 8
        color: Colors.textSecondary
        font.family: Colors.fontFamily
        font.pixelSize: 13
        font.weight: Font.DemiBold
    }
    component Chips: Flow {
        x: 16
        width: parent.width - 32
        spacing: 8
    }

    Text {
        x: 16
        text: "Фильтры поиска"
        color: Colors.amber
        font.family: Colors.fontFamily
        font.pixelSize: 18
        font.bold: true
    }

    SectionTitle { text: "Категория" }
    Chips {
        Repeater {
            model: sheet.home.sheetCategoryOptions
            FilterChip {
                required property var modelData
                objectName: "sheetCategory:" + modelData.label
                label: modelData.label
                selected: sheet.home.categoryFilter === modelData.key
                // The chip the sheet opens on: the D-pad starts from the chosen category.
                autofocus: selected
                onActivated: sheet.home.setCategoryFilter(modelData.key)
            }
        }
    }

    SectionTitle { text: "Жанр" }
    Chips {
        Repeater {
            model: sheet.home.sheetGenreOptions
            FilterChip {
                required property var modelData
                objectName: "sheetGenre:" + modelData.label
                label: modelData.label
                selected: sheet.home.genreKey === modelData.key
                onActivated: sheet.home.setGenreFilter(modelData.key)
            }
        }
    }

    SectionTitle { text: "Рейтинг" }
    Chips {
        Repeater {
            model: sheet.home.sheetRatingOptions
            FilterChip {
                required property var modelData
                objectName: "sheetRating:" + modelData.label
                label: modelData.label
                // "Любой" has no key: undefined on both sides while no step is set.
                selected: sheet.home.minRating === modelData.key
                onActivated: sheet.home.setMinRating(modelData.key)
            }
        }
    }

    SectionTitle { text: "Размер" }
    Chips {
        Repeater {
            model: sheet.home.sheetSizeOptions
            FilterChip {
                required property var modelData
                objectName: "sheetSize:" + modelData.label
                label: modelData.label
                selected: sheet.home.sizeFilter === modelData.key
                onActivated: sheet.home.setSizeFilter(modelData.key)
            }
        }
    }

    Item { width: 1; height: 8 }
    Row {
        x: 16
        width: parent.width - 32
        spacing: 12
        DialogButton {
            objectName: "sheetReset"
            width: (parent.width - parent.spacing) / 2
            text: "Сбросить фильтры"
            look: "outlined"
            tint: Colors.leechers
            onActivated: sheet.home.resetFilters()
        }
        DialogButton {
            objectName: "sheetApply"
            width: (parent.width - parent.spacing) / 2
            text: "Применить"
            look: "filled"
            tint: Colors.accent
            onActivated: sheet.close()
        }
    }
}
