import QtQuick
import QtQuick.Controls
import Velmor
import Velmor.Native

// The variants screen on a page stack, with a page in the player's place pushed over it
// when its state asks for a player, as the home screen does.
StackView {
    id: stack
    width: 1280
    height: 800

    property QtObject screenState: null

    property Component variantsPage: VariantsScreen {}
    property Component playerPage: NavigationRoot {
        objectName: "playerStandIn"
        Rectangle { anchors.fill: parent; color: "black" }
    }

    function openVariants() {
        stack.push(variantsPage, { screenState: stack.screenState })
        stack.screenState.playerRequested.connect(() => stack.push(playerPage))
    }
    function back() { stack.pop() }
    function closeAll() { stack.clear() }
}
