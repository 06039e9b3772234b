import QtQuick
import Velmor
import Velmor.Native

// A vertical ListView of rows whose model the test replaces (a reload).
NavigationRoot {
    width: 400
    height: 600
    property int count: 5
    ListView {
        objectName: "list"
        anchors.fill: parent
        spacing: 10
        model: parent.count
        // The target sits inside the delegate, so the view's current delegate can hold
        // the focus without any target having it.
        delegate: Item {
            width: 300
            height: 80
            Focusable {
                objectName: "item" + index
                anchors.fill: parent
            }
        }
    }
}
