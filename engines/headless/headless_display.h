#pragma once
// The screen's metrics and the text metrics of a fixed-advance font.

#include "services/display.h"

namespace veyrol::headless {

// A fixed-advance font: every character 0.5 em wide, a blank 0.25 em, lines 1.2 em high.
class HeadlessDisplay : public platform::Display {
 public:
  HeadlessDisplay(double width, double height, double pixelsPerUnit)
      : width_(width), height_(height), pixelsPerUnit_(pixelsPerUnit) {}
  platform::DisplayMetrics metrics() const override;
  platform::Size measureText(const platform::TextStyle& style, std::string_view text, double wrapWidth) const override;
  void setStatusBarStyle(platform::StatusBarStyle style) override { statusBarStyle_ = style; }
  platform::StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setContentSize(double width, double height) {
    width_ = width;
    height_ = height;
  }

 private:
  double width_, height_, pixelsPerUnit_;
  platform::StatusBarStyle statusBarStyle_ = platform::StatusBarStyle::Default;
};

}  // namespace veyrol::headless
