#pragma once
// The keyboard's focus over the display list: Tab and Shift+Tab move it through what can be
// pressed (a tab bar, buttons, switches, a selector, rows) and the native text fields on display, in
// reading order, top to bottom and left to right; a press presses the focused object as a touch
// would, and a field with the focus has the keyboard. A ring of two tones drawn above everything
// shows where the focus is; a touch puts the focus away. While an alert is open the focus moves
// among its buttons, and comes back to the screen's object when it closes.

#include <cstdint>
#include <optional>
#include <vector>

#include "runtime/accessibility.h"

namespace veyrol::display {

class Runtime;

class FocusRing {
 public:
  explicit FocusRing(Runtime& runtime) : runtime_(runtime) {}
  ~FocusRing();
  FocusRing(const FocusRing&) = delete;
  FocusRing& operator=(const FocusRing&) = delete;

  // What the keyboard can reach now, in focus order.
  std::vector<AccessibleElement> order() const;
  // Where Tab stops: the same, but a group of parts (a tab bar, a selector) once, at the part
  // with the focus, else the one chosen, else its first; the arrows move within it.
  std::vector<AccessibleElement> tabStops() const;
  // Moves to the next (or previous) object, wrapping around; from no focus, to the first (or
  // last). Answers false when nothing can take the focus.
  bool next();
  bool previous();
  // Left and Right: moves to the neighbouring part of the focused widget (a tab, a segment),
  // stopping at the ends, or among an open alert's buttons. False when the focus is on no
  // such group.
  bool moveWithinGroup(int step);
  // Up, Down, Page Up, Page Down, Home and End on a widget that steps among its parts (a
  // table's rows, scrolled into view as the focus reaches them). False elsewhere.
  bool step(PartStep step);
  // Presses the focused object; false when nothing has the focus.
  bool press();
  void clear();
  // The focused object as it is now, if it is still on display.
  std::optional<AccessibleElement> current() const;

  // Keeps the ring on the focused object (the runtime calls it after every event); when the
  // object has gone, on the one in its place (see replacement()).
  void follow();
  // Counts the moves follow() made by itself, so an engine tells a screen reader of them.
  std::uint64_t movedByItself() const { return moved_; }
  // The drawn ring, or nullptr while there is no focus.
  const RectNode* ring() const { return ring_.get(); }

 private:
  bool move(int step);
  void keyboardToFocus();
  void hideRing();
  std::optional<AccessibleElement> replacement(const std::vector<AccessibleElement>& elements) const;
  std::uint64_t moved_ = 0;
  // What could take the focus when follow() last looked.
  std::vector<AccessibleElement> seen_;
  Runtime& runtime_;
  std::optional<AccessibleElement> focused_;
  NodeRef<RectNode> ring_;
  NodeRef<RectNode> halo_;  // the ring's outer tone
};

// Sorts elements into reading order: by lines from the top, each line from the left.
void sortInReadingOrder(std::vector<AccessibleElement>& elements);

}  // namespace veyrol::display
