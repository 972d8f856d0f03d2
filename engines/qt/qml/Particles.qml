// One particle effect: the system, its emitter over this item's area and the particles' image.
// The engine sets every property from the designer file before the item completes.
import QtQuick 2.15
import QtQuick.Particles 2.15

Item {
    id: effect

    property url source
    property real emitRate: 100
    property int lifeSpan: 1000
    property int lifeSpanVariation: 0
    property real startSize: 8
    property real endSize: 8
    property real sizeVariation: 0
    property color color: "white"
    property real colorVariation: 0
    property real speed: 40
    property real speedVariation: 0
    property real angle: 270
    property real spread: 360

    ParticleSystem {
        id: system
        anchors.fill: parent
    }

    ImageParticle {
        anchors.fill: parent
        system: system
        source: effect.source
        color: effect.color
        colorVariation: effect.colorVariation
    }

    Emitter {
        anchors.fill: parent
        system: system
        emitRate: effect.emitRate
        lifeSpan: effect.lifeSpan
        lifeSpanVariation: effect.lifeSpanVariation
        size: effect.startSize
        endSize: effect.endSize
        sizeVariation: effect.sizeVariation
        velocity: AngleDirection {
            angle: effect.angle
            angleVariation: effect.spread / 2
            magnitude: effect.speed
            magnitudeVariation: effect.speedVariation
        }
    }
}
