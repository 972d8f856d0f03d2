/*
 * Reports the window's size and text sizes to the app, using a scale and status bar height fixed
 * at construction. The window is held by reference and must outlive this object. The status bar
 * style is merely stored for reading back.
 */
#pragma once
// The window's metrics and Qt's text metrics.

#include "services/display.h"

class QQuickWindow;

namespace veyrol::qt {

class QtDisplay : public platform::Display {
 public:
  QtDisplay(QQuickWindow& window, double scale, double statusBarHeight)
      : window_(window), scale_(scale), statusBarHeight_(statusBarHeight) {}
  platform::DisplayMetrics metrics() const override;
  platform::Size measureText(const platform::TextStyle& style, std::string_view text, double wrapWidth) const override;
  void setStatusBarStyle(platform::StatusBarStyle style) override { statusBarStyle_ = style; }
  platform::StatusBarStyle statusBarStyle() const { return statusBarStyle_; }

 private:
  QQuickWindow& window_;
  double scale_, statusBarHeight_;
  platform::StatusBarStyle statusBarStyle_ = platform::StatusBarStyle::Default;
};

}  // namespace veyrol::qt
