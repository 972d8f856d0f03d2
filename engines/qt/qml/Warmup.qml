// Drawn, a pixel large, under the stage while the first screen with a map fades in: the scene
// graph's first text and first picture with alpha compile their shaders then (Mesa's software
// OpenGL compiles them as they are first drawn, several milliseconds), not in the frame that
// first shows the map and its address field.
import QtQuick @VEYROL_QML_QUICK@

Item {
    property url picture

    width: 1
    height: 1
    z: -1
    clip: true

    Text { text: "Address" }
    Image { source: parent.picture; width: 8; height: 8 }
    Rectangle { width: 1; height: 1; color: "#80808080" }
}
