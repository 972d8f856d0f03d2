/*
 * Works out the metrics from the window's present size at each call, and measures text at the same
 * scale.
 */
#include "engines/qt/qt_display.h"

#include <QQuickWindow>

#include "engines/qt/fonts.h"

namespace veyrol::qt {

using namespace veyrol::platform;

DisplayMetrics QtDisplay::metrics() const {
  DisplayMetrics m;
  // A window 640 wide at scale 2 and ratio 1.5 gives 320 content units and 960 pixels.
  const double dpr = window_.devicePixelRatio();
  m.contentWidth = window_.width() / scale_;
  m.contentHeight = window_.height() / scale_;
  m.pixelWidth = window_.width() * dpr;
  m.pixelHeight = window_.height() * dpr;
  m.statusBarHeight = statusBarHeight_;
  return m;
}

Size QtDisplay::measureText(const TextStyle& style, std::string_view text, double wrapWidth) const {
  return qt::measureText(style, text, wrapWidth, scale_);
}

}  // namespace veyrol::qt
