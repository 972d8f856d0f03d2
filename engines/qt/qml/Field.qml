// A native single-line field laid over the stage. The widget under it draws the background.
import QtQuick 2.15
import QtQuick.Controls 2.15

TextField {
    property QtObject bridge

    background: null
    padding: 0
    leftPadding: 2
    rightPadding: 2
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true

    onActiveFocusChanged: if (bridge) bridge.focusChanged(activeFocus)
    onTextEdited: if (bridge) bridge.edited()
    onAccepted: if (bridge) bridge.submitted()
}
