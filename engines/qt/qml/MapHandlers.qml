// Pan, pinch and wheel zoom for a map without gestures of its own (Qt 6's Map), as Qt 5's Map
// does them: a drag moves the map with the finger, a pinch zooms about the fingers' centre, a
// wheel notch zooms one level.
import QtQuick

Item {
    id: handlers

    property Item map
    // Where the drag was when the map last moved.
    property point dragged: Qt.point(0, 0)
    property real pinchStartZoom: 0
    property var pinchStartCentre

    DragHandler {
        id: drag
        target: null
        // (This file is Qt 6's alone: activeTranslation is newer than Qt 5.15.)
        // The translation may change before the handler says it is active: follow it either
        // way, and start again from nothing once the drag ends.
        onActiveChanged: if (!active) handlers.dragged = Qt.point(0, 0)
        onActiveTranslationChanged: {
            if (!handlers.map) return
            handlers.map.pan(handlers.dragged.x - activeTranslation.x, handlers.dragged.y - activeTranslation.y)
            handlers.dragged = Qt.point(activeTranslation.x, activeTranslation.y)
        }
    }

    PinchHandler {
        id: pinch
        target: null
        onActiveChanged: {
            if (!active || !handlers.map) return
            handlers.pinchStartZoom = handlers.map.zoomLevel
            handlers.pinchStartCentre = handlers.map.toCoordinate(centroid.position, false)
        }
        onActiveScaleChanged: {
            if (!active || !handlers.map) return
            const map = handlers.map
            map.zoomLevel = Math.max(map.minimumZoomLevel, Math.min(map.maximumZoomLevel,
                                     handlers.pinchStartZoom + Math.log2(activeScale)))
            map.alignCoordinateToPoint(handlers.pinchStartCentre, centroid.position)
        }
    }

    WheelHandler {
        target: handlers.map
        property: "zoomLevel"
        rotationScale: 1 / 120
        acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
    }
}
