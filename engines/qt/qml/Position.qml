// The device's position from the platform's default source (GeoClue on a phone); NMEA logs and
// receivers go to our own reader. Keeps the last valid fix; QtPositioning loads with the first of these.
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

    // Qt's geoclue2 plugin keeps the last position of an earlier run (of any Qt app) in a file,
    // fills it in while the source is made and hands it out again at each start as if it were
    // new. It is not where the owner is now: only a fix newer than it counts.
    property bool made: false
    property bool restored: false
    property var restoredTime
    Component.onCompleted: {
        restored = position.latitudeValid && position.longitudeValid
        restoredTime = position.timestamp
        made = true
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
        var c = position.coordinate
        if (isNaN(c.latitude) || isNaN(c.longitude)) return
        lastLatitude = c.latitude
        lastLongitude = c.longitude
        hasFix = true
    }
}
