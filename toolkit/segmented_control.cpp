/*
 * Draws a row of equal segments and turns touches into a selection. Touches go through onTouch to
 * segmentAt, which finds the segment, and press, which selects it and calls onPress; code that
 * calls setSelected directly skips the callback. Segments are numbered from 1, while the vectors
 * behind them start at 0.
 */
#include "toolkit/segmented_control.h"

#include "display/accessible_role.h"

#include <algorithm>
#include <cmath>

#include "display/theme.h"

namespace veyrol::display {

SegmentedControl::SegmentedControl(DisplayContext& context, SegmentedControlOptions options)
    : options_(std::move(options)) {
  // Built before it joins the stage: its texts measure in the display's fonts from the start.
  setRootContext(&context);
  setId(options_.id);
  const bool flat = context.isFlatTheme();
  const Color tint = flat ? Color{0, 0.478, 1, 1} : Color{0.2, 0.35, 0.6, 1};
  selectedFill_ = options_.selectedFill.value_or(tint);
  unselectedFill_ = options_.unselectedFill.value_or(flat ? Color{1, 1, 1, 1} : Color{0.9, 0.9, 0.92, 1});
  selectedLabel_ = options_.selectedLabelColor.value_or(Color{1, 1, 1, 1});
  unselectedLabel_ = options_.unselectedLabelColor.value_or(flat ? tint : Color{0.25, 0.25, 0.25, 1});
  const Color stroke = options_.strokeColor.value_or(tint);
  const double strokeWidth = options_.strokeWidth.value_or(1);

  // Counts at least one segment, so an empty list doesn't divide by zero.
  const double n = std::max<std::size_t>(1, options_.segments.size());
  const double w = options_.width / n;
  for (std::size_t i = 0; i < options_.segments.size(); ++i) {
    // Centres are relative to the group's middle: a width of 280 with four segments gives w = 70
    // and centres at -105, -35, 35 and 105.
    double cx = -options_.width / 2 + w * (i + 0.5);
    Segment s{};
    s.background = &add<RectNode>(w, options_.height, flat ? 0 : 2);
    s.background->setPosition(cx, 0);
    s.background->setStroke(strokeWidth, stroke);
    s.label = &add<TextNode>(options_.segments[i], options_.labelStyle);
    s.label->setPosition(cx, 0);
    segments_.push_back(s);
  }
  setPosition(options_.left + options_.width / 2, options_.top + options_.height / 2);
  // Must follow the loop, because setSelected checks its argument against the segments already
  // built and colours them.
  setSelected(options_.defaultSegment);
  setTouchHandler([this](const TouchEvent& e) { return onTouch(e); });
}

void SegmentedControl::setSelected(int k) {
  // Zero passes this check and matches no segment below, so all are painted unselected. A number
  // out of range leaves the selection and colours as they were.
  if (k < 0 || k > segmentCount()) return;
  selected_ = k;
  for (int i = 1; i <= segmentCount(); ++i) {
    Segment& s = segments_[i - 1];
    s.background->setFillColor(i == k ? selectedFill_ : unselectedFill_);
    s.label->setColor(i == k ? selectedLabel_ : unselectedLabel_);
  }
}

std::pair<double, double> SegmentedControl::segmentCentre(int k) const {
  double w = options_.width / std::max(1, segmentCount());
  return {contentX() - options_.width / 2 + w * (k - 0.5), contentY()};
}

int SegmentedControl::segmentAt(double cx) const {
  if (segments_.empty()) return 0;
  double w = options_.width / segmentCount();
  // With the control centred at 160, 280 wide and in four segments, the left edge is 20; a touch
  // at 100 gives 80 / 70, floored to 1, so segment 2. The right edge, 300, would give 5, which the
  // clamp brings back to 4.
  int k = static_cast<int>(std::floor((cx - (contentX() - options_.width / 2)) / w)) + 1;
  return std::clamp(k, 1, segmentCount());
}

void SegmentedControl::press(int k) {
  // Selects before calling out, so a listener that asks for selected() already gets k.
  setSelected(k);
  if (options_.onPress) options_.onPress(SegmentEvent{this, k, segmentLabel(k)});
}

bool SegmentedControl::onTouch(const TouchEvent& event) {
  if (segments_.empty()) return false;
  if (event.phase == TouchEvent::Phase::Began) {
    // A control that does not respond leaves the touch to whatever lies below it.
    if (!options_.enabled) return false;
    if (options_.reportOn == SegmentedControlOptions::ReportOn::Press) press(segmentAt(event.x));
    return true;
  }
  // Checks enabled again, since the listener's owner may have disabled the control after the touch
  // began. The segment comes from where the touch ends, not from where it started.
  if (event.phase == TouchEvent::Phase::Ended && event.inside && options_.enabled &&
      options_.reportOn == SegmentedControlOptions::ReportOn::Release)
    press(segmentAt(event.x));
  return true;
}

bool SegmentedControl::accessibleParts(std::vector<AccessiblePart>& parts) const {
  // While disabled, the control adds no parts but still returns true.
  if (!options_.enabled) return true;
  const double w = options_.width / std::max(1, segmentCount());
  const double left = contentX() - options_.width / 2, top = contentY() - options_.height / 2;
  for (int k = 1; k <= segmentCount(); ++k) {
    AccessiblePart part;
    part.role = AccessibleRole::RadioButton;
    part.name = options_.segments[k - 1];
    part.frame = {left + w * (k - 1), top, w, options_.height};
    part.checkable = true;
    part.checked = k == selected_;
    part.part = k;
    parts.push_back(std::move(part));
  }
  return true;
}

}  // namespace veyrol::display
