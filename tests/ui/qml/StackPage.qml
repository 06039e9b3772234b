import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// A home page with two buttons and a second page pushed over it, as the app's screens are.
StackView {
    id: stack
    width: 800
    height: 600

    initialItem: NavigationRoot {
        objectName: "home"
        Row {
            spacing: 20
            Focusable { objectName: "homeA"; width: 100; height: 40 }
            Focusable { objectName: "homeB"; width: 100; height: 40 }
        }
    }

    property Component details: NavigationRoot {
        objectName: "details"
        Focusable { objectName: "watch"; width: 100; height: 40; autofocus: true }
    }

    function openDetails() { stack.push(details) }
    function back() { stack.pop() }
}
