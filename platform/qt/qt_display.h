/*
 * Answers questions about one window's size and its text, at a scale fixed on construction.
 */
#pragma once
// The window's metrics and Qt's text metrics.

#include "platform/api/display.h"

class QQuickWindow;

namespace veyrol::qt {

using namespace veyrol::platform;

class QtDisplay : public Display {
 public:
  QtDisplay(QQuickWindow& window, double scale, double statusBarHeight)
      : window_(window), scale_(scale), statusBarHeight_(statusBarHeight) {}
  DisplayMetrics metrics() const override;
  Size measureText(const TextStyle& style, std::string_view text, double wrapWidth) const override;
  void setStatusBarStyle(StatusBarStyle style) override { statusBarStyle_ = style; }
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }

 private:
  // Held by reference, so the window must outlive this object.
  QQuickWindow& window_;
  double scale_, statusBarHeight_;
  // Setting the style only stores it here for statusBarStyle() to read back.
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
};

}  // namespace veyrol::qt
