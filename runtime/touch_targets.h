#pragma once
// Hit areas of at least kMinTouchSize x kMinTouchSize for controls drawn smaller: a touch that
// lands on no control goes to the nearest control whose grown area holds it. A control's grown
// area is centred on its own rectangle; a point inside another control's rectangle is that
// control's, and where two grown areas meet the nearer control takes the point, so no point
// belongs to two controls.

#include <cstddef>
#include <optional>
#include <vector>

#include "services/types.h"

namespace veyrol::display {

using platform::RectF;

inline constexpr double kMinTouchSize = 44;

// The rectangle centred on frame, at least kMinTouchSize wide and high.
RectF grownTouchArea(const RectF& frame);

struct TouchTarget {
  std::size_t index = 0;  // in the frames given
  // Where in the control's own rectangle the touch lands (the nearest point, just inside).
  double x = 0, y = 0;
};

// The control (one of frames, each a control's own rectangle on screen) a touch at (x, y) goes
// to through a grown area, or none: none when the point is inside a control's own rectangle
// (it is that control's as it is) or in no grown area. Equal distances go to the first.
std::optional<TouchTarget> grownTouchTarget(const std::vector<RectF>& frames, double x, double y);

}  // namespace veyrol::display
