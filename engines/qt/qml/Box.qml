// A native multi-line text box laid over the stage. The display object under it draws the
// background. Return starts a new line; Ctrl+Return (a phone keyboard's Done) submits.
import QtQuick 2.15
import QtQuick.Controls 2.15

TextArea {
    property QtObject bridge

    background: null
    padding: 2
    wrapMode: TextEdit.Wrap
    selectByMouse: true

    onActiveFocusChanged: if (bridge) bridge.focusChanged(activeFocus)
    // TextEdit has no signal for the user's own edits; the bridge ignores the app's.
    onTextChanged: if (bridge) bridge.edited()
    Keys.onReturnPressed: {
        if (event.modifiers & Qt.ControlModifier) {
            if (bridge) bridge.submitted()
        } else {
            event.accepted = false
        }
    }
    Keys.onEnterPressed: {
        if (event.modifiers & Qt.ControlModifier) {
            if (bridge) bridge.submitted()
        } else {
            event.accepted = false
        }
    }
}
