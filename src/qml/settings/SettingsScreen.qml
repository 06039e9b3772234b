import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// The settings page, pushed over the home screen. Every change is saved at once and
// reported to the home screen, which reloads; there is no save button.
NavigationRoot {
    id: page

    required property HomeScreenState home
    required property StackView stack
    property ServiceHub services: null
    signal closeRequested()

    // Exposed for tests and the gallery.
    readonly property alias state: settings

    onBackRequested: closeRequested()

    SettingsScreenState {
        id: settings
        initialEnabled: page.home.enabledCategories
        initialSort: page.home.sort
        messenger: page.home
        services: page.services
        onChanged: (categories, sort) => page.home.applySettingsChange(categories, sort)
        onToastRequested: text => page.home.snack(text)
    }

    function openInstruction() {
        const instruction = stack.push(instructionPage)
        instruction.closeRequested.connect(() => stack.pop())
    }

    property Popup torrServerDialog: null
    function openTorrServerDialog() {
        if (!torrServerDialog)
            torrServerDialog = torrServerDialogComponent.createObject(page, { settings: settings })
        torrServerDialog.open()
    }
    Component {
        id: torrServerDialogComponent
        TorrServerAddressDialog {}
    }

    Component {
        id: instructionPage
        InstructionScreen {}
    }

    Rectangle { anchors.fill: parent; color: Colors.background }

    PageBar {
        id: bar
        width: parent.width
        title: "Настройки"
        onBackRequested: page.closeRequested()
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        contentHeight: body.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: body
            x: (scroller.width - width) / 2
            y: 16
            width: Math.min(scroller.width - 32, 760)
            spacing: 12

            // 1. The category header: shows or hides the checklist.
            SettingsRow {
                objectName: "categoriesHeader"
                // The first arrow press on the page lands here.
                entry: true
                width: body.width
                height: 48
                onActivated: settings.toggleCategoriesExpanded()
                SectionTitle {
                    anchors.left: parent.left
                    anchors.leftMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Отображение категорий"
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: settings.categoriesExpanded ? "keyboard_arrow_up" : "keyboard_arrow_down"
                    color: Colors.amber
                    font.family: Colors.iconFamily
                    font.pixelSize: 28
                }
            }

            // 2. The checklist: all eight categories in their fixed order.
            Rectangle {
                visible: settings.categoriesExpanded
                width: body.width
                height: checklist.height + 16
                radius: 12
                color: Colors.card

                Column {
                    id: checklist
                    x: 8
                    y: 8
                    width: parent.width - 16
                    spacing: 2
                    Repeater {
                        model: settings.categoryNames
                        SettingsRow {
                            id: checkRow
                            required property string modelData
                            readonly property bool ticked: settings.enabled.indexOf(modelData) >= 0
                            objectName: "category:" + modelData
                            width: checklist.width
                            height: 44
                            onActivated: settings.toggleCategory(modelData)

                            CheckMark {
                                id: mark
                                anchors.left: parent.left
                                anchors.leftMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                ticked: checkRow.ticked
                                onClicked: settings.setCategoryChecked(checkRow.modelData, !checkRow.ticked)
                            }
                            Text {
                                anchors.left: mark.right
                                anchors.leftMargin: 14
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: checkRow.modelData
                                color: Colors.text
                                font.family: Colors.fontFamily
                                font.pixelSize: 15
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }

            // 3.
            SettingsNote {
                width: body.width
                text: "Снятые категории не будут показаны в меню слева. Изменения сохраняются сразу."
            }

            // 4. Sort order.
            SectionTitle { width: body.width; topPadding: 8; text: "Сортировка раздач" }
            FilterDropdown {
                objectName: "sortDropdown"
                width: body.width
                focusMark: "row"
                markColor: Colors.accentLight
                markRadius: 10
                entries: settings.sortOptions
                value: settings.sort
                onPicked: key => settings.setSort(key)
            }
            // 5.
            SettingsNote { width: body.width; text: "Применяется и к поиску, и к спискам категорий." }

            // 6. Watch engine.
            SectionTitle { width: body.width; topPadding: 8; text: "Способ просмотра" }
            Column {
                width: body.width
                spacing: 2
                Repeater {
                    model: settings.engineOptions
                    SettingsRow {
                        id: engineRow
                        required property var modelData
                        objectName: "engine:" + modelData.key
                        width: body.width
                        height: 44
                        onActivated: settings.setEngine(modelData.key)
                        RadioMark {
                            id: radio
                            anchors.left: parent.left
                            anchors.leftMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            chosen: settings.engine === engineRow.modelData.key
                        }
                        Text {
                            anchors.left: radio.right
                            anchors.leftMargin: 14
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: engineRow.modelData.label
                            color: Colors.text
                            font.family: Colors.fontFamily
                            font.pixelSize: 15
                            elide: Text.ElideRight
                        }
                    }
                }
            }
            // 7.
            SettingsNote {
                width: body.width
                text: "TorrServe — стабильнее и рекомендуется. Встроенный движок в бете: возможны баги. Изменения сохраняются сразу."
            }
            SettingsNote {
                objectName: "defaultEngineLine"
                width: body.width
                text: settings.defaultEngineLine
            }

            // The TorrServer that Watch asks: its address, checked at once.
            SettingsRow {
                objectName: "torrServerAddress"
                width: body.width
                height: 64
                onActivated: page.openTorrServerDialog()
                Column {
                    anchors.left: parent.left
                    anchors.leftMargin: 12
                    anchors.right: editIcon.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Text {
                        width: parent.width
                        text: "Адрес TorrServer: " + settings.torrServerAddress
                        textFormat: Text.PlainText
                        color: Colors.text
                        font.family: Colors.fontFamily
                        font.pixelSize: 15
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "torrServerStatus"
                        width: parent.width
                        text: settings.torrServerStatus
                        textFormat: Text.PlainText
                        color: Colors.textSecondary
                        font.family: Colors.fontFamily
                        font.pixelSize: 13
                        elide: Text.ElideRight
                    }
                }
                Text {
                    id: editIcon
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "edit"
                    color: Colors.textSecondary
                    font.family: Colors.iconFamily
                    font.pixelSize: 20
                }
            }

            // 8. The two actions.
            SectionTitle { width: body.width; topPadding: 8; text: "Действия кнопок" }
            Rectangle {
                width: body.width
                height: actions.height + 24
                radius: 12
                color: Colors.card
                Column {
                    id: actions
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 8
                    Caption { text: "Плеер для просмотра" }
                    FilterDropdown {
                        objectName: "playerDropdown"
                        width: actions.width
                        focusMark: "row"
                        markColor: Colors.accentLight
                        markRadius: 10
                        entries: settings.playerOptions
                        value: settings.watchAction
                        onPicked: key => settings.setWatchAction(key)
                    }
                    Rectangle { width: actions.width; height: 1; color: Colors.divider }
                    Caption { text: "Загрузчик для скачивания" }
                    FilterDropdown {
                        objectName: "downloaderDropdown"
                        width: actions.width
                        focusMark: "row"
                        markColor: Colors.accentLight
                        markRadius: 10
                        entries: settings.downloaderOptions
                        value: settings.downloadAction
                        onPicked: key => settings.setDownloadAction(key)
                    }
                }
            }
            // 9.
            SettingsNote {
                width: body.width
                text: "Кнопки «Смотреть» и «Скачать» читают эти настройки независимо. Изменения сохраняются сразу."
            }

            // 10.
            SettingsRow {
                objectName: "resetActions"
                width: resetLabel.implicitWidth + 64
                height: 44
                onActivated: settings.resetActions()
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: "transparent"
                    border.width: 1
                    border.color: Colors.leechers
                }
                Row {
                    anchors.centerIn: parent
                    spacing: 8
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "restart_alt"
                        color: Colors.leechers
                        font.family: Colors.iconFamily
                        font.pixelSize: 20
                    }
                    Text {
                        id: resetLabel
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Сбросить действия по умолчанию"
                        color: Colors.leechers
                        font.family: Colors.fontFamily
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                }
            }

            // 11. About.
            Rectangle {
                width: body.width
                height: about.height + 32
                radius: 12
                color: Colors.card
                Column {
                    id: about
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 10
                    SectionTitle { width: about.width; text: "О программе" }
                    Text {
                        objectName: "versionLine"
                        width: about.width
                        text: settings.versionLine
                        color: Colors.text
                        font.family: Colors.fontFamily
                        font.pixelSize: 15
                    }
                    SettingsRow {
                        objectName: "checkUpdates"
                        width: updatesLabel.implicitWidth + 56
                        height: 40
                        onActivated: settings.checkUpdates()
                        Rectangle { anchors.fill: parent; radius: 10; color: Colors.accent }
                        Row {
                            anchors.centerIn: parent
                            spacing: 8
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "system_update"
                                color: Colors.text
                                font.family: Colors.iconFamily
                                font.pixelSize: 18
                            }
                            Text {
                                id: updatesLabel
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Проверить обновления"
                                color: Colors.text
                                font.family: Colors.fontFamily
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                    Text {
                        width: about.width
                        text: "VELMOR использует данные и постеры из TMDB (The Movie Database) для отображения обложек и рейтингов."
                        color: Colors.textSecondary
                        font.family: Colors.fontFamily
                        font.pixelSize: 13
                        wrapMode: Text.Wrap
                    }
                    Text {
                        width: about.width
                        text: "Этот продукт использует API TMDB, но не одобрен и не сертифицирован TMDB.\nThis product uses the TMDB API but is not endorsed or certified by TMDB."
                        color: Colors.textSecondary
                        font.family: Colors.fontFamily
                        font.pixelSize: 11
                        font.italic: true
                        wrapMode: Text.Wrap
                    }
                }
            }

            // 12.
            SettingsRow {
                objectName: "instruction"
                width: body.width
                height: 52
                onActivated: page.openInstruction()
                Rectangle { anchors.fill: parent; radius: 10; color: Colors.card }
                Text {
                    id: helpIcon
                    anchors.left: parent.left
                    anchors.leftMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    text: "help_outline"
                    color: Colors.accentLight
                    font.family: Colors.iconFamily
                    font.pixelSize: 22
                }
                Text {
                    anchors.left: helpIcon.right
                    anchors.leftMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Инструкция"
                    color: Colors.text
                    font.family: Colors.fontFamily
                    font.pixelSize: 15
                }
                Text {
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: "chevron_right"
                    color: Colors.textSecondary
                    font.family: Colors.iconFamily
                    font.pixelSize: 24
                }
            }
        }
    }

    component Caption: Text {
        color: Colors.textSecondary
        font.family: Colors.fontFamily
        font.pixelSize: 13
    }

    // A check box drawn in the app's colours; a click on it ticks or unticks.
    component CheckMark: Rectangle {
        property bool ticked
        signal clicked()
        width: 22
        height: 22
        radius: 4
        color: ticked ? Colors.accent : "transparent"
        border.width: 2
        border.color: ticked ? Colors.accent : Colors.textSecondary
        Text {
            anchors.centerIn: parent
            visible: parent.ticked
            text: "check"
            color: Colors.text
            font.family: Colors.iconFamily
            font.pixelSize: 18
        }
        // Takes the press, so the row around it does not toggle as well.
        MouseArea {
            anchors.fill: parent
            anchors.margins: -8
            onClicked: parent.clicked()
        }
    }

    component RadioMark: Rectangle {
        property bool chosen
        width: 22
        height: 22
        radius: 11
        color: "transparent"
        border.width: 2
        border.color: chosen ? Colors.accent : Colors.textSecondary
        Rectangle {
            anchors.centerIn: parent
            width: 10
            height: 10
            radius: 5
            color: Colors.accent
            visible: parent.chosen
        }
    }
}
