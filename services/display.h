#pragma once
// The display as the engine knows it: its metrics, how texts measure in its fonts, and the
// device's status bar.

#include <string_view>

#include "services/types.h"

namespace veyrol::platform {

class Display {
 public:
  virtual ~Display() = default;
  virtual DisplayMetrics metrics() const = 0;
  // The size of a text in a style, wrapped at wrapWidth (0: only at line breaks).
  virtual Size measureText(const TextStyle& style, std::string_view text, double wrapWidth) const = 0;
  virtual void setStatusBarStyle(StatusBarStyle style) = 0;
};

}  // namespace veyrol::platform
