// A native-looking alert: title, message and a row (or, from three on, a column) of buttons.
// It stays until one of its buttons is pressed. As the compose sheet it also has the message's
// text in a box (multi-line, editable while `editable`) and a status line under it.
import QtQuick 2.15
import QtQuick.Controls 2.15

Dialog {
    id: alert

    property string message
    // Set before the alert completes; an initializer here would be a binding that replaces it.
    property var buttons
    readonly property int buttonCount: buttons ? buttons.length : 0
    property real zoom: 1
    property bool sheet: false
    property string initialText
    property bool editable: false
    property string status
    signal buttonPressed(int index)
    signal textEdited(string text)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.NoAutoClose
    width: Math.min(300 * zoom, (parent ? parent.width : 320 * zoom) - 24 * zoom)
    padding: 12 * zoom
    font.pixelSize: Math.round(13 * zoom)

    header: Label {
        text: alert.title
        visible: text.length > 0
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.bold: true
        font.pixelSize: Math.round(16 * alert.zoom)
        topPadding: 14 * alert.zoom
        leftPadding: 12 * alert.zoom
        rightPadding: 12 * alert.zoom
    }

    // One label per line of the message, so that a long indented line wraps under its own
    // indentation rather than at the box's edge.
    contentItem: Column {
        visible: alert.message.length > 0 || alert.sheet
        spacing: 6 * alert.zoom
        Repeater {
            model: alert.message.length > 0 ? alert.message.split("\n") : []
            Label {
                id: line
                readonly property string lead: modelData.match(/^ */)[0]
                width: parent ? parent.width : implicitWidth
                leftPadding: leadWidth.advanceWidth
                // A blank line keeps its height.
                text: modelData.length > lead.length ? modelData.substring(lead.length) : " "
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                TextMetrics {
                    id: leadWidth
                    font: line.font
                    text: line.lead
                }
            }
        }
        ScrollView {
            visible: alert.sheet
            width: parent ? parent.width : implicitWidth
            height: visible ? Math.min(sheetText.implicitHeight, 160 * alert.zoom) : 0
            TextArea {
                id: sheetText
                objectName: "sheetText"
                property string accessibleName: "Message"
                Accessible.name: accessibleName
                text: alert.initialText
                readOnly: !alert.editable
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                selectByMouse: true
                inputMethodHints: Qt.ImhNoPredictiveText
                font.pixelSize: Math.round(14 * alert.zoom)
                onTextChanged: alert.textEdited(text)
                // A box the owner can see to be editable; plain while the message is on its way.
                background: Rectangle {
                    color: sheetText.readOnly ? "transparent" : "white"
                    border.width: sheetText.readOnly ? 0 : Math.max(1, Math.round(alert.zoom))
                    border.color: sheetText.activeFocus ? "#1e88e5" : "#9e9e9e"
                    radius: 3 * alert.zoom
                }
                // The text is the owner's: a Tab moves on, it is never typed.
                KeyNavigation.priority: KeyNavigation.BeforeItem
            }
        }
        Label {
            objectName: "sheetStatus"
            visible: alert.sheet && alert.status.length > 0
            width: parent ? parent.width : implicitWidth
            text: alert.status
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.italic: true
        }
    }

    footer: Grid {
        id: row
        columns: alert.buttonCount <= 2 ? Math.max(1, alert.buttonCount) : 1
        padding: 6 * alert.zoom
        spacing: 4 * alert.zoom
        Repeater {
            model: alert.buttons
            Button {
                objectName: "alertButton" + index
                text: modelData
                flat: true
                font.pixelSize: Math.round(16 * alert.zoom)
                width: (alert.width - 2 * row.padding - (row.columns - 1) * row.spacing) / row.columns
                onClicked: alert.buttonPressed(index)
            }
        }
    }
}
