#include "runtime/touch_targets.h"

#include <algorithm>
#include <cmath>

namespace veyrol::display {

RectF grownTouchArea(const RectF& frame) {
  const double w = std::max(frame.width, kMinTouchSize), h = std::max(frame.height, kMinTouchSize);
  return {frame.x + (frame.width - w) / 2, frame.y + (frame.height - h) / 2, w, h};
}

namespace {
double distanceTo(const RectF& r, double x, double y) {
  const double dx = std::max({r.x - x, 0.0, x - (r.x + r.width)});
  const double dy = std::max({r.y - y, 0.0, y - (r.y + r.height)});
  return std::hypot(dx, dy);
}

// The point of r nearest to v along one axis, kept a little inside so that the control's own
// hit test, whose edges may round differently, takes it.
double inside(double v, double start, double length) {
  const double margin = std::min(1.0, length / 2);
  return std::clamp(v, start + margin, start + length - margin);
}
}  // namespace

std::optional<TouchTarget> grownTouchTarget(const std::vector<RectF>& frames, double x, double y) {
  std::optional<TouchTarget> best;
  double bestDistance = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const RectF& f = frames[i];
    if (!hasArea(f)) continue;
    if (f.contains(x, y)) return std::nullopt;
    if (!grownTouchArea(f).contains(x, y)) continue;
    const double d = distanceTo(f, x, y);
    if (best && d >= bestDistance) continue;
    best = TouchTarget{i, inside(x, f.x, f.width), inside(y, f.y, f.height)};
    bestDistance = d;
  }
  return best;
}

}  // namespace veyrol::display
