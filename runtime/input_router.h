#pragma once
// Input from the owner to the stage: a touch goes to the topmost object there that takes it
// and stays with it to the end; keys go to the keyboard's focus, the open alert or the app's
// key handler; a wheel goes to the topmost object there that scrolls. An open alert is modal.
// Each input is an event of its own: the scheduler catches up with the clock first.

#include <functional>
#include <string>
#include <vector>

#include "display/node.h"
#include "runtime/alert_stack.h"
#include "runtime/field_router.h"
#include "runtime/scheduler.h"

namespace veyrol::display {

struct KeyEvent {
  // "back", "menu", ...; the keyboard's focus takes "focusNext", "focusPrevious", "press" and
  // the arrows "focusLeft", "focusRight", "focusUp", "focusDown", and "focusPageUp",
  // "focusPageDown", "focusHome", "focusEnd".
  std::string keyName;
  enum class Phase { Down, Up } phase = Phase::Down;
};

class FocusRing;

// Where a touch lands: the point its object is given and what lies there, topmost first.
struct TouchPoint {
  double x = 0, y = 0;
  std::vector<Node*> hits;
};

class InputRouter {
 public:
  // Everything given must outlive the router.
  InputRouter(Scheduler& scheduler, Group& stage, AlertStack& alerts, FieldRouter& fields, FocusRing& focus)
      : scheduler_(scheduler), stage_(stage), alerts_(alerts), fields_(fields), focus_(focus) {}
  InputRouter(const InputRouter&) = delete;
  InputRouter& operator=(const InputRouter&) = delete;

  void touch(TouchEvent::Phase phase, double x, double y);
  // Answers whether a handler took it. The back key acts on its press: it closes the open
  // alert, else takes the keyboard from a native field that has it (ending its editing, as a
  // phone's back key closes the keyboard), else reaches the key handler.
  bool key(const KeyEvent& event);
  // A mouse wheel or touchpad at a point: the topmost object there with a scroll handler.
  bool scroll(double x, double y, double dy);
  void setKeyHandler(std::function<bool(const KeyEvent&)> handler) { keyHandler_ = std::move(handler); }

  // The topmost object at a point that takes touches, or nullptr.
  Node* hitTest(double x, double y) const;
  // Where a touch at a point goes: there, or into the small control (touch_targets.h) whose
  // grown hit area holds it when it reaches no control there.
  TouchPoint whereTouchGoes(double x, double y) const;
  // The object asked first for a touch at a point (hitTest at whereTouchGoes' point).
  Node* touchTarget(double x, double y) const;
  // Whether the touch in progress began on this object.
  Node* touchOwner() const { return touchOwner_.get(); }

 private:
  Scheduler& scheduler_;
  Group& stage_;
  AlertStack& alerts_;
  FieldRouter& fields_;
  FocusRing& focus_;
  bool backKey(const KeyEvent& event);
  // Where the back key's press went, while the key is held.
  enum class BackPress { None, Alert, Keyboard, Screens };
  BackPress backPress_ = BackPress::None;
  NodeRef<Node> touchOwner_;
  double touchStartX_ = 0, touchStartY_ = 0;
  // How far the touch in progress is moved (a touch beside a small control, given to it).
  double touchShiftX_ = 0, touchShiftY_ = 0;
  bool touchBlocked_ = false;
  std::function<bool(const KeyEvent&)> keyHandler_;
};

}  // namespace veyrol::display
