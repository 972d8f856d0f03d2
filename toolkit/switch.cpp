#include "toolkit/switch.h"

#include "display/accessible_role.h"

#include <algorithm>
#include <cmath>

#include "display/theme.h"

namespace veyrol::display {

namespace {
// Flat look: a pill-shaped track, green when on, light grey when off, with a white disc.
constexpr Color kFlatOn{0.3, 0.85, 0.4, 1};
constexpr Color kFlatOff{0.85, 0.85, 0.85, 1};
constexpr Color kFlatOutline{0.78, 0.78, 0.78, 1};
// Older look: a squarer bevelled track, blue when on, grey when off, with a grey knob.
constexpr Color kOlderOnTop{0.0, 0.35, 0.8, 1}, kOlderOnBottom{0.3, 0.6, 1.0, 1};
constexpr Color kOlderOffTop{0.6, 0.6, 0.6, 1}, kOlderOffBottom{0.92, 0.92, 0.92, 1};
constexpr Color kOlderKnobTop{0.98, 0.98, 0.98, 1}, kOlderKnobBottom{0.78, 0.78, 0.78, 1};
constexpr Color kOlderOutline{0.45, 0.45, 0.45, 1};
}  // namespace

Switch::Switch(Animator& animator, DisplayContext& context, SwitchOptions options)
    : animator_(animator), options_(std::move(options)), flat_(context.isFlatTheme()) {
  // Built before it joins the stage: its texts measure in the display's fonts from the start.
  setRootContext(&context);
  setId(options_.id);
  // Narrow enough that five stand side by side on a 320-wide screen.
  width_ = flat_ ? 51 : 54;
  height_ = flat_ ? 31 : 27;
  const double knobSize = flat_ ? height_ - 4 : height_ - 2;
  const double knobWidth = flat_ ? knobSize : width_ / 2 - 1;
  travel_ = width_ - 2 - knobWidth - (flat_ ? 2 : 0);

  track_ = &add<RectNode>(width_, height_, flat_ ? height_ / 2 : 4);
  knob_ = &add<RectNode>(knobWidth, knobSize, flat_ ? knobSize / 2 : 3);
  if (flat_) {
    knob_->setFillColor({1, 1, 1, 1});
    knob_->setStroke(0.5, kFlatOutline);
  } else {
    knob_->setFill(Fill::linear(kOlderKnobTop, kOlderKnobBottom));
    knob_->setStroke(1, kOlderOutline);
  }
  setPosition(options_.left + width_ / 2, options_.top + height_ / 2);
  setState(options_.initialState, false);
  setTouchHandler([this](const TouchEvent& e) { return onTouch(e); });
}

void Switch::applyLook(bool on) {
  if (flat_) {
    track_->setFillColor(on ? kFlatOn : kFlatOff);
    track_->setStroke(on ? 0 : 1, kFlatOutline);
  } else {
    track_->setFill(on ? Fill::linear(kOlderOnTop, kOlderOnBottom) : Fill::linear(kOlderOffTop, kOlderOffBottom));
    track_->setStroke(1, kOlderOutline);
  }
}

void Switch::setState(bool on, bool animated) {
  on_ = on;
  applyLook(on);
  animator_.cancelTransitions(*knob_);
  if (animated)
    animator_.transition(*knob_, {.x = knobX(on)}, kAnimationMs, Easing::OutQuad);
  else
    knob_->setX(knobX(on));
}

bool Switch::accessibleParts(std::vector<AccessiblePart>& parts) const {
  AccessiblePart part;
  part.role = AccessibleRole::CheckBox;
  part.name = accessibleName().empty() ? id() : accessibleName();
  part.frame = contentBounds();
  part.checkable = true;
  part.checked = on_;
  parts.push_back(std::move(part));
  return true;
}


bool Switch::onTouch(const TouchEvent& event) {
  switch (event.phase) {
    case TouchEvent::Phase::Began:
      animator_.cancelTransitions(*knob_);
      dragging_ = false;
      knobAtStart_ = knob_->x();
      break;
    case TouchEvent::Phase::Moved: {
      double dx = event.x - event.xStart;
      if (!dragging_ && std::abs(dx) > kDragThreshold) dragging_ = true;
      if (dragging_) knob_->setX(std::clamp(knobAtStart_ + dx, knobX(false), knobX(true)));
      break;
    }
    case TouchEvent::Phase::Ended: {
      bool was = on_;
      // A drag leaves the knob on the side it was dropped on; a tap flips only on the switch.
      bool next = dragging_ ? knob_->x() > 0 : (event.inside ? !on_ : on_);
      dragging_ = false;
      setState(next, true);
      if (next != was && options_.onRelease) options_.onRelease(SwitchEvent{this, next});
      break;
    }
    case TouchEvent::Phase::Cancelled:
      dragging_ = false;
      setState(on_, true);
      break;
  }
  return true;
}

}  // namespace veyrol::display
