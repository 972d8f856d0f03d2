// The whole text of a label that runs past the screen's edge, where the pointer rests on it.
import QtQuick 2.15
import QtQuick.Controls 2.15

ToolTip {
    delay: 500
    timeout: 8000
}
