#pragma once
// Plain value types shared by the core and the engines: geometry, colours, text styles, the
// time of day and display metrics.

#include <string>
#include <string_view>

namespace veyrol::platform {

struct Color {
  double r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

struct Size {
  double width = 0, height = 0;
};

struct RectF {
  double x = 0, y = 0, width = 0, height = 0;
  bool contains(double px, double py) const {
    return px >= x && px <= x + width && py >= y && py <= y + height;
  }
  friend bool operator==(const RectF&, const RectF&) = default;
};

// Font names the screens use: family names such as "HelveticaNeue", or the system fonts.
inline constexpr std::string_view kSystemFont = "system";
inline constexpr std::string_view kSystemFontBold = "system-bold";

struct TextStyle {
  std::string font = std::string(kSystemFont);
  double size = 14;
};

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
};

struct DisplayMetrics {
  double contentWidth = 320, contentHeight = 568;  // content units (logical pixels)
  double pixelWidth = 640, pixelHeight = 1136;     // device pixels
  double statusBarHeight = 20;                     // content units
  double pixelsPerUnit() const { return contentWidth > 0 ? pixelWidth / contentWidth : 1; }
};

enum class StatusBarStyle { Default, Dark, Light, Hidden };

}  // namespace veyrol::platform
