import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// Shows a dialog for every update offer, over whichever page is open.
Item {
    id: host

    property UpdateOffers offers: null

    Connections {
        target: host.offers
        function onOffered(offer) {
            dialog.createObject(host, { offer: offer, parent: host.Overlay.overlay }).open()
        }
    }

    Component {
        id: dialog
        UpdateDialog {}
    }
}
