// The map view over the map area: an osm map whose tile sources come from the app's own
// provider definitions, and for Hybrid a transparent labels-only map over it, kept on the same
// centre, zoom, bearing and tilt. Loaded on the first map view only, so QtLocation and
// QtPositioning stay out of the app's start-up.
// The build fills in the imports' versions: none on Qt 6 (a "5.15" import hides MapType there),
// 2.15 and 5.15 on Qt 5.15 (which takes no library import without one).
import QtQuick @VEYROL_QML_QUICK@
import QtLocation @VEYROL_QML_LOCATION@
import QtPositioning @VEYROL_QML_LOCATION@

Item {
    id: view

    // Set before the item completes; an initializer that is an expression would be a binding
    // evaluated at completion, replacing the value set.
    property string pluginName: "osm"
    property string providers      // repository of the base map (a URL ending in "/")
    property string labelProviders // repository whose "street" is the labels layer
    property string userAgent
    property string cacheDirectory
    property string labelCacheDirectory
    property string offlineDirectory
    property int cacheBytes
    property url markerSource
    property size markerSize
    property QtObject bridge

    // Whether the plugin can draw a map at all.
    readonly property bool usable: basePlugin.isAttached && base.supportedMapTypes.length > 0
    property string typeName: "standard"
    property bool labelsAttached: false
    property var markers: []

    clip: true

    Plugin {
        id: basePlugin
        name: view.pluginName
        PluginParameter { name: "osm.useragent"; value: view.userAgent }
        PluginParameter { name: "osm.mapping.providersrepository.address"; value: view.providers }
        PluginParameter { name: "osm.mapping.cache.directory"; value: view.cacheDirectory }
        PluginParameter { name: "osm.mapping.cache.disk.size"; value: view.cacheBytes }
        PluginParameter { name: "osm.mapping.offline.directory"; value: view.offlineDirectory }
    }

    Plugin {
        id: labelPlugin
        name: view.pluginName
        PluginParameter { name: "osm.useragent"; value: view.userAgent }
        PluginParameter { name: "osm.mapping.providersrepository.address"; value: view.labelProviders }
        // A cache of its own: the osm cache keys tiles by map type, and "street" here is the labels.
        PluginParameter { name: "osm.mapping.cache.directory"; value: view.labelCacheDirectory }
        PluginParameter { name: "osm.mapping.cache.disk.size"; value: view.cacheBytes / 4 }
    }

    Map {
        id: base
        objectName: "baseMap"
        anchors.fill: parent
        plugin: basePlugin
        copyrightsVisible: true
        zoomLevel: 3
        center: QtPositioning.coordinate(30, 0)

        // Over the base map's tiles, under its markers; made on the first Hybrid only.
        Loader {
            id: labelsLoader
            anchors.fill: parent
            z: 1
            active: view.labelsAttached
            visible: view.typeName === "hybrid"
            enabled: false
            sourceComponent: Map {
                id: labels
                objectName: "labelsMap"
                plugin: labelPlugin
                color: "transparent"
                copyrightsVisible: false
                minimumZoomLevel: 0
                maximumZoomLevel: 30
                center: base.center
                zoomLevel: base.zoomLevel
                bearing: base.bearing
                tilt: base.tilt
                onSupportedMapTypesChanged: view.pickType(labels, MapType.StreetMap)
                Component.onCompleted: {
                    // Qt 5's Map has gestures of its own; this one follows the base map only.
                    if (labels.gesture !== undefined) labels.gesture.enabled = false
                    view.pickType(labels, MapType.StreetMap)
                }
            }
        }

        // Qt 6's Map has no gestures of its own: pan, pinch and wheel through pointer handlers.
        // Qt 5's pans and pinches by itself, so the handlers are not even loaded there.
        Loader {
            id: handlersLoader
            objectName: "mapHandlers"
            anchors.fill: parent
            active: base.gesture === undefined
            source: "MapHandlers.qml"
            onLoaded: item.map = base
        }
        onSupportedMapTypesChanged: view.applyType()
    }

    Component {
        id: markerComponent
        MapQuickItem {
            property int markerId
            z: 2
            anchorPoint.x: markerImage.width / 2
            anchorPoint.y: markerImage.height
            sourceItem: Image {
                id: markerImage
                objectName: "markerImage"
                source: view.markerSource
                width: view.markerSize.width
                height: view.markerSize.height
                sourceSize: Qt.size(width, height)
                asynchronous: true
                MouseArea {
                    anchors.fill: parent
                    onClicked: if (view.bridge) view.bridge.markerTapped(markerId)
                }
            }
        }
    }

    // Picks a map type of the plugin by its style, else the first one it has.
    function pickType(map, style) {
        var types = map.supportedMapTypes
        for (var i = 0; i < types.length; ++i)
            if (types[i].style === style) { map.activeMapType = types[i]; return true }
        if (types.length > 0) map.activeMapType = types[0]
        return false
    }

    function applyType() {
        pickType(base, typeName === "standard" ? MapType.StreetMap : MapType.SatelliteMapDay)
    }

    function setType(name) {
        typeName = name
        if (name === "hybrid") labelsAttached = true
        applyType()
    }

    function centerOn(latitude, longitude, zoomToStreets) {
        if (zoomToStreets) base.zoomLevel = Math.min(16, base.maximumZoomLevel)
        base.center = QtPositioning.coordinate(latitude, longitude)
    }

    function addMarker(latitude, longitude, id) {
        var marker = markerComponent.createObject(base, {
            "markerId": id, "coordinate": QtPositioning.coordinate(latitude, longitude)})
        if (!marker) return false
        base.addMapItem(marker)
        markers.push(marker)
        return true
    }

    // Brings a marker over the others, as a touch on it would.
    function raiseMarker(index) {
        if (index < 0 || index >= markers.length) return
        var top = 2
        for (var i = 0; i < markers.length; ++i) top = Math.max(top, markers[i].z)
        markers[index].z = top + 1
    }

    function markerImageAt(index) {
        return index >= 0 && index < markers.length ? markers[index].sourceItem : null
    }
}
