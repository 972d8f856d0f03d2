#pragma once
// An on/off switch: a rounded track with a knob. A tap flips it; dragging the knob past the
// middle of the track sets the side it is dropped on. The owner's flip is reported when the
// touch ends; setting the state from code reports nothing.

#include <functional>
#include <string>

#include "display/node.h"
#include "runtime/animator.h"

namespace veyrol::display {

class Switch;

struct SwitchEvent {
  Switch* target = nullptr;
  bool isOn = false;  // the state after the flip
};

struct SwitchOptions {
  std::string id;
  // Where the switch's box starts; its centre is the group's origin.
  double left = 0, top = 0;
  bool initialState = false;
  // Called when the owner's touch ends with the switch in a new state.
  std::function<void(const SwitchEvent&)> onRelease;
};

class Switch : public Group {
 public:
  // A horizontal move of more than this many units makes the touch a drag of the knob.
  static constexpr double kDragThreshold = 4;
  static constexpr double kAnimationMs = 200;

  // The knob slides with the animator.
  Switch(Animator& animator, DisplayContext& context, SwitchOptions options);

  bool isOn() const { return on_; }
  // Sets the state without reporting it; animated moves the knob over kAnimationMs.
  void setState(bool on, bool animated = false);

  double width() const { return width_; }
  double height() const { return height_; }
  RectNode& track() { return *track_; }
  RectNode& knob() { return *knob_; }
  // The knob's resting x for a state, from the switch's centre.
  double knobX(bool on) const { return on ? travel_ / 2 : -travel_ / 2; }

  // For scripts: "switch <id> on" or "switch <id> off".
  bool accessibleParts(std::vector<AccessiblePart>& parts) const override;

 private:
  bool onTouch(const TouchEvent& event);
  void applyLook(bool on);

  Animator& animator_;
  SwitchOptions options_;
  bool flat_;
  double width_, height_, travel_;
  RectNode* track_ = nullptr;
  RectNode* knob_ = nullptr;
  bool on_ = false;
  // The touch in progress.
  bool dragging_ = false;
  double knobAtStart_ = 0;
};

}  // namespace veyrol::display
