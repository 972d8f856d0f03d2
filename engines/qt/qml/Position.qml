// The device's position from GeoClue, the phone's position service; NMEA logs and receivers go to
// our own reader. Keeps the last valid fix; QtPositioning loads with the first of these.
import QtQuick @VEYROL_QML_QUICK@
import QtPositioning @VEYROL_QML_LOCATION@

PositionSource {
    id: source

    property bool hasFix: false
    property real lastLatitude: 0
    property real lastLongitude: 0
    // The source's last error as text, "" while there is none.
    readonly property string errorText: {
        switch (sourceError) {
        case PositionSource.NoError: return ""
        case PositionSource.AccessError: return "Access to the position was refused"
        case PositionSource.ClosedError: return "The position source was closed"
        case PositionSource.SocketError: return "The position source could not be reached"
        default: return "The position source failed"
        }
    }

    active: false
    updateInterval: 1000
    // Named, so that Qt loads GeoClue's plugin alone: its default source tries every position
    // plugin installed in turn (serial NMEA with QtSerialPort and udev first). Without Qt's
    // GeoClue plugin, the default source after all (see Component.onCompleted).
    name: "geoclue2"
    // GeoClue knows the app by its desktop id: Qt 5.15's plugin reads it from
    // QT_GEOCLUE_APP_DESKTOP_ID, Qt 6's from this parameter only (the build fills it in there).
    @VEYROL_QML_POSITION_PARAMETERS@

    // Qt's geoclue2 plugin keeps the last position of an earlier run (of any Qt app) in a file,
    // fills it in while the source is made and hands it out again at each start as if it were
    // new. It is not where the owner is now: only a fix newer than it counts.
    // Qt 6's plugin fills in nothing while the source is made: it sends the kept position as the
    // first update after the source starts. A first update from before the start is that one.
    property bool made: false
    property bool restored: false
    property var restoredTime
    property double startedAt: 0
    property bool updatedSinceStart: false
    Component.onCompleted: {
        if (!valid) name = ""
        restored = position.latitudeValid && position.longitudeValid
        restoredTime = position.timestamp
        made = true
    }
    onActiveChanged: if (active) {
        startedAt = Date.now()
        updatedSinceStart = false
    }
    function isKeptFirstUpdate() {
        if (updatedSinceStart) return false
        updatedSinceStart = true
        var t = position.timestamp.getTime()
        if (isNaN(t) || t >= startedAt) return false
        restored = true
        restoredTime = position.timestamp
        return true
    }
    function isRestored() {
        if (!restored) return false
        var t = position.timestamp.getTime(), before = restoredTime.getTime()
        if (isNaN(before)) return isNaN(t)
        return !(t > before)
    }

    // The first updates of a source may carry no coordinate at all.
    onPositionChanged: {
        if (!made || isRestored()) return
        if (!position.latitudeValid || !position.longitudeValid) return
        if (isKeptFirstUpdate()) return
        var c = position.coordinate
        if (isNaN(c.latitude) || isNaN(c.longitude)) return
        lastLatitude = c.latitude
        lastLongitude = c.longitude
        hasFix = true
    }
}
