#include "runtime/input_router.h"

#include <optional>
#include <set>
#include <utility>

#include "runtime/focus_ring.h"
#include "runtime/touch_targets.h"

namespace veyrol::display {

namespace {
bool takesTouchesAt(const Node& node, double x, double y) {
  if (!node.visible()) return false;
  if (node.alpha() <= 0 && !node.hitTestable()) return false;
  return node.contentBounds().contains(x, y);
}

void collectHits(const Group& group, double x, double y, std::vector<Node*>& hits) {
  if (!group.visible()) return;
  if (group.clip()) {
    RectF c = *group.clip();
    c.x += group.contentX();
    c.y += group.contentY();
    if (!c.contains(x, y)) return;
  }
  auto& children = group.children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    Node* child = it->get();
    if (child->kind() == Node::Kind::Group)
      collectHits(*static_cast<Group*>(child), x, y, hits);
    else if (takesTouchesAt(*child, x, y))
      hits.push_back(child);
  }
}
}  // namespace

namespace {
// Whether a touch whose hits these are reaches one of the controls (a widget with parts or a
// button), rather than only what lies behind them (a screen's background, a panel).
bool reachesOwner(const std::vector<Node*>& hits, const Node* owner) {
  for (Node* leaf : hits)
    for (Node* n = leaf; n; n = n->parent())
      if (n == owner) return true;
  return false;
}
}  // namespace

TouchPoint InputRouter::whereTouchGoes(double x, double y) const {
  TouchPoint at{x, y, {}};
  std::vector<Node*> hits;
  collectHits(stage_, x, y, hits);
  const std::vector<AccessibleElement> controls = focus_.order();
  bool onControl = false;
  for (const AccessibleElement& c : controls) onControl = onControl || (c.owner.get() && reachesOwner(hits, c.owner.get()));
  std::vector<RectF> frames;
  frames.reserve(controls.size());
  for (const AccessibleElement& c : controls) frames.push_back(c.frame);
  const auto target = onControl ? std::nullopt : grownTouchTarget(frames, x, y);
  // A native field takes its touches itself, where it lies.
  if (target && controls[target->index].owner.get()) {
    const AccessibleElement& c = controls[target->index];
    std::vector<Node*> there;
    collectHits(stage_, target->x, target->y, there);
    if (reachesOwner(there, c.owner.get())) {
      at = {target->x, target->y, {}};
    } else {
      // The nearest point is in a gap of the control (a label beside its image): where it is pressed.
      at = {c.hasPressPoint ? c.pressX : c.frame.x + c.frame.width / 2,
            c.hasPressPoint ? c.pressY : c.frame.y + c.frame.height / 2, {}};
    }
    at.hits.clear();
    collectHits(stage_, at.x, at.y, at.hits);
  } else {
    at.hits = std::move(hits);
  }
  return at;
}

namespace {
Node* firstWithHandler(const std::vector<Node*>& hits) {
  for (Node* leaf : hits)
    for (Node* n = leaf; n; n = n->parent())
      if (n->touchHandler()) return n;
  return nullptr;
}
}  // namespace

Node* InputRouter::hitTest(double x, double y) const {
  std::vector<Node*> hits;
  collectHits(stage_, x, y, hits);
  return firstWithHandler(hits);
}

Node* InputRouter::touchTarget(double x, double y) const { return firstWithHandler(whereTouchGoes(x, y).hits); }

void InputRouter::touch(TouchEvent::Phase phase, double x, double y) {
  scheduler_.catchUp();
  Scheduler::EventScope scope(scheduler_);
  TouchEvent event;
  event.phase = phase;
  event.x = x;
  event.y = y;
  if (phase == TouchEvent::Phase::Began) {
    touchOwner_ = {};
    // A touch puts the keyboard's focus away, as a pointer does on a desktop.
    focus_.clear();
    // An open alert is modal: nothing beneath it takes the touch, nor the rest of it.
    touchBlocked_ = !alerts_.empty();
    if (touchBlocked_) {
      scheduler_.finishEvent();
      return;
    }
    // A touch beside a small control, on none, is the control's; the rest of the touch is
    // moved by as much, so the control sees it start inside and judges the release the same.
    TouchPoint at = whereTouchGoes(x, y);
    std::vector<Node*> hits = std::move(at.hits);
    touchShiftX_ = at.x - x;
    touchShiftY_ = at.y - y;
    x = event.x = at.x;
    y = event.y = at.y;
    touchStartX_ = x;
    touchStartY_ = y;
    event.xStart = x;
    event.yStart = y;
    std::set<Node*> asked;
    for (Node* leaf : hits) {
      bool taken = false;
      for (Node* n = leaf; n && !taken; n = n->parent()) {
        if (!n->touchHandler() || !asked.insert(n).second) continue;
        auto ref = n->refAs<Node>();
        auto handler = n->touchHandler();
        if (handler(event)) {
          if (ref) touchOwner_ = ref;
          taken = true;
        }
      }
      if (taken) break;
    }
  } else if (Node* owner = touchOwner_.get()) {
    x = event.x = x + touchShiftX_;
    y = event.y = y + touchShiftY_;
    event.xStart = touchStartX_;
    event.yStart = touchStartY_;
    event.inside = owner->effectivelyVisible() && owner->contentBounds().contains(x, y);
    auto handler = owner->touchHandler();
    if (phase != TouchEvent::Phase::Moved) touchOwner_ = {};
    if (handler) handler(event);
  }
  scheduler_.finishEvent();
}

namespace {
std::optional<PartStep> partStep(const std::string& key) {
  if (key == "focusUp") return PartStep::Previous;
  if (key == "focusDown") return PartStep::Next;
  if (key == "focusPageUp") return PartStep::PageUp;
  if (key == "focusPageDown") return PartStep::PageDown;
  if (key == "focusHome") return PartStep::First;
  if (key == "focusEnd") return PartStep::Last;
  return std::nullopt;
}
}  // namespace

bool InputRouter::key(const KeyEvent& event) {
  scheduler_.catchUp();
  Scheduler::EventScope scope(scheduler_);
  bool handled = false;
  const bool down = event.phase == KeyEvent::Phase::Down;
  if (event.keyName == "back") {
    handled = backKey(event);
  } else if (event.keyName == "focusNext" || event.keyName == "focusPrevious" || event.keyName == "press") {
    if (down) {
      if (event.keyName == "focusNext") handled = focus_.next();
      else if (event.keyName == "focusPrevious") handled = focus_.previous();
      else handled = focus_.press();
    } else {
      handled = focus_.current().has_value();
    }
  } else if (const auto step = partStep(event.keyName); step && alerts_.empty() && !fields_.keyboardFocus()) {
    // Up, Down, Page Up, Page Down, Home and End step through a table's rows, scrolling it;
    // elsewhere they are the screen's (Control scrolls its explanations).
    handled = down ? focus_.step(*step) : focus_.current().has_value();
    if (!handled && keyHandler_) handled = keyHandler_(event);
  } else if (event.keyName == "focusLeft" || event.keyName == "focusRight" || event.keyName == "focusUp" ||
             event.keyName == "focusDown") {
    // Left and Right within a group; Up and Down among an alert's buttons (one above the other
    // from three on).
    const bool vertical = event.keyName == "focusUp" || event.keyName == "focusDown";
    if (vertical && alerts_.empty()) {
      handled = false;
    } else if (down) {
      handled = focus_.moveWithinGroup(event.keyName == "focusLeft" || event.keyName == "focusUp" ? -1 : 1);
    } else {
      handled = focus_.current().has_value();
    }
  } else if (keyHandler_) {
    handled = keyHandler_(event);
  }
  scheduler_.finishEvent();
  return handled;
}

bool InputRouter::backKey(const KeyEvent& event) {
  // The back key acts on its press, once per press. Its release goes where the press went, and
  // only after that press: a window system may report a release twice (X does when a modal
  // dialog opens under the key), or a held key's repeats as releases and presses, and none of
  // those may answer the alert the press just asked.
  if (event.phase == KeyEvent::Phase::Up) {
    const BackPress went = std::exchange(backPress_, BackPress::None);
    if (went == BackPress::Screens && keyHandler_) return keyHandler_(event);
    return true;
  }
  if (backPress_ != BackPress::None) return true;  // held down: a repeat
  if (!alerts_.empty()) {
    // The alert takes the back key as a phone's dialog does; the screens never see it.
    backPress_ = BackPress::Alert;
    alerts_.backKey();
    return true;
  }
  if (fields_.keyboardFocus()) {
    // The keyboard goes first; the field's ended event keeps what was typed.
    backPress_ = BackPress::Keyboard;
    fields_.setKeyboardFocus(nullptr);
    return true;
  }
  backPress_ = BackPress::Screens;
  return keyHandler_ && keyHandler_(event);
}

bool InputRouter::scroll(double x, double y, double dy) {
  scheduler_.catchUp();
  Scheduler::EventScope scope(scheduler_);
  bool handled = false;
  if (alerts_.empty()) {
    std::vector<Node*> hits;
    collectHits(stage_, x, y, hits);
    std::set<Node*> asked;
    for (Node* leaf : hits) {
      for (Node* n = leaf; n && !handled; n = n->parent()) {
        if (!n->scrollHandler() || !asked.insert(n).second) continue;
        auto handler = n->scrollHandler();
        handled = handler(dy);
      }
      if (handled) break;
    }
  }
  scheduler_.finishEvent();
  return handled;
}

}  // namespace veyrol::display
