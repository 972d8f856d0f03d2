// A native-looking alert: title, message and a row (or, from three on, a column) of buttons.
// It stays until one of its buttons is pressed.
import QtQuick 2.15
import QtQuick.Controls 2.15

Dialog {
    id: alert

    property string message
    // Set before the alert completes; an initializer here would be a binding that replaces it.
    property var buttons
    readonly property int buttonCount: buttons ? buttons.length : 0
    property real zoom: 1
    signal buttonPressed(int index)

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
        visible: alert.message.length > 0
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
