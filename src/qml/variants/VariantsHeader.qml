import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// Poster, title, chips and the description: wide from 640, narrow below, where the
// description is behind the "Описание фильма" link.
Column {
    id: header

    required property VariantsScreenState screenState
    readonly property bool wide: width >= 640
    readonly property bool showDescriptionBox: wide && screenState.hasOverview
    signal descriptionRequested()

    spacing: 12

    Row {
        spacing: 16

        Item {
            id: poster
            width: 160
            height: 220
            Rectangle {
                id: posterClip
                anchors.fill: parent
                radius: 12
                color: Colors.card
                clip: true
                Image {
                    id: image
                    objectName: "posterImage"
                    anchors.fill: parent
                    source: header.screenState.posterUrl
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                    cache: true
                    sourceSize.width: width * 2
                    visible: status === Image.Ready
                }
                PosterPlaceholder {
                    anchors.fill: parent
                    visible: image.status !== Image.Ready && image.status !== Image.Loading
                }
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 36
                    height: 36
                    running: visible
                    visible: image.status === Image.Loading
                }
            }
            GenreBadge {
                x: 6
                y: parent.height - height - 6
                genreIds: header.screenState.genreIds
            }
        }

        Column {
            id: facts
            width: header.width - poster.width - 16 - (header.showDescriptionBox ? 16 + 260 : 0)
            spacing: 10

            Text {
                objectName: "title"
                width: parent.width
                text: header.screenState.title
                textFormat: Text.PlainText
                color: Colors.text
                font.family: Colors.fontFamily
                font.pixelSize: 20
                font.bold: true
                wrapMode: Text.Wrap
            }
            Flow {
                width: parent.width
                spacing: 8
                InfoChip {
                    objectName: "variantsChip"
                    visible: header.screenState.showVariantsChip
                    form: "variants"
                    count: header.screenState.variantCount
                }
                InfoChip {
                    objectName: "sizeChip"
                    visible: header.screenState.showSizeChip
                    form: "size"
                    sizeText: header.screenState.bestSize
                }
                InfoChip {
                    objectName: "ratingChip"
                    visible: header.screenState.showRatingChip
                    form: "rating"
                    rating: header.screenState.rating
                }
                MetaRow {
                    height: 24
                    icon: "arrow_downward"
                    text: header.screenState.seedsText
                    color: Colors.seeders
                }
                MetaRow {
                    height: 24
                    icon: "arrow_upward"
                    text: header.screenState.peersText
                    color: Colors.leechers
                }
            }
        }

        Item {
            objectName: "descriptionBox"
            visible: header.showDescriptionBox
            width: 260
            height: 220
            clip: true
            Text {
                anchors.left: parent.left
                anchors.bottom: parent.bottom
                width: parent.width
                height: Math.min(implicitHeight, parent.height)
                text: header.screenState.overview
                textFormat: Text.PlainText
                color: Colors.textSecondary
                font.family: Colors.fontFamily
                font.pixelSize: 13
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                verticalAlignment: Text.AlignBottom
            }
        }
    }

    Focusable {
        objectName: "descriptionLink"
        visible: !header.wide && header.screenState.hasOverview
        width: link.implicitWidth + 12
        height: 32
        focusMark: "row"
        markColor: Colors.accentLight
        markRadius: 8
        onActivated: header.descriptionRequested()
        Row {
            id: link
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: "info"
                color: Colors.accent
                font.family: Colors.iconFamily
                font.pixelSize: 18
            }
            Text {
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
                text: "Описание фильма"
                color: Colors.accent
                font.family: Colors.fontFamily
                font.pixelSize: 14
                font.underline: true
            }
        }
    }
}
