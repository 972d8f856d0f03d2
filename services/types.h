#pragma once
// Plain value types shared by the core and the engines: geometry, colours, text styles, the
// time of day and display metrics.

#include <algorithm>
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

inline bool hasArea(const RectF& r) { return r.width > 0 && r.height > 0; }
// The smallest rectangle holding both; a rectangle with no area adds nothing.
inline RectF unite(const RectF& a, const RectF& b) {
  if (!hasArea(a)) return b;
  if (!hasArea(b)) return a;
  double x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  double x1 = std::max(a.x + a.width, b.x + b.width), y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}
// What both cover; no area (at the first's corner or beyond) where they do not meet.
inline RectF intersect(const RectF& a, const RectF& b) {
  double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  double x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  return {x0, y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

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
