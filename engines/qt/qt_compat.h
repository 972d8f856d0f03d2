// What Qt 5.15 and Qt 6 spell differently, in one place: the rest of the engine calls these.
#pragma once

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QString>
#include <QtGlobal>

namespace veyrol::qt {

// Where the event happened, in the receiving item's coordinates.
inline QPointF eventPosition(const QMouseEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
  return event->position();
#else
  return event->localPos();
#endif
}

inline QPointF eventPosition(const QHoverEvent* event) {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
  return event->position();
#else
  return event->posF();
#endif
}

// The folder Qt loads its plugins from.
inline QString qtPluginsPath() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
  return QLibraryInfo::path(QLibraryInfo::PluginsPath);
#else
  return QLibraryInfo::location(QLibraryInfo::PluginsPath);
#endif
}

// Scaling to the screen's device pixel ratio: Qt 6 always does, Qt 5.15 only when asked before
// the application object is made.
inline void enableHighDpiScaling() {
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
  QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
#endif
}

}  // namespace veyrol::qt
