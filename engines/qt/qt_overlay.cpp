/*
 * Scales boxes from content units to window pixels for overlay items, and hides and detaches an
 * item ahead of its deferred deletion.
 */
#include "engines/qt/qt_overlay.h"

namespace veyrol::qt {

using namespace veyrol::platform;

void placeOnOverlay(QQuickItem& item, const RectF& r, double scale) {
  item.setPosition(QPointF(r.x * scale, r.y * scale));
  item.setSize(QSizeF(r.width * scale, r.height * scale));
}

void removeFromOverlay(QQuickItem& item) {
  item.setVisible(false);
  item.setParentItem(nullptr);
  item.deleteLater();
}

}  // namespace veyrol::qt
