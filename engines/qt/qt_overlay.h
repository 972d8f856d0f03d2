#pragma once
// Items laid over the display list: placed in content units, taken off safely.

#include <QQuickItem>

#include "services/types.h"

namespace veyrol::qt {

// Puts an item of the overlay over a box of the content area (content units to window pixels).
void placeOnOverlay(QQuickItem& item, const platform::RectF& contentRect, double scale);
// Takes an item off the overlay at once and deletes it from the event loop (a signal it is
// sending may still be on the stack).
void removeFromOverlay(QQuickItem& item);

}  // namespace veyrol::qt
