#pragma once
// What a screen reader and the keyboard know of the display list: each object the owner can
// read or press, with its role, name, state and on-screen frame, in drawing order. Engines
// expose this through their own accessibility interfaces; the keyboard's focus order is built
// from it too. A press works like a touch on the object's frame.

#include <string>
#include <vector>

#include "platform/display/node.h"

namespace veyrol::display {

class Runtime;

enum class AccessibleRole { Title, Text, Button, PageTab, CheckBox, RadioButton, Row };

const char* accessibleRoleName(AccessibleRole role);
// Tabs, buttons, switches, segments and rows: what the keyboard can move to and press.
bool isPressable(AccessibleRole role);

// One object as a widget describes itself (frame in content coordinates).
struct AccessiblePart {
  AccessibleRole role = AccessibleRole::Text;
  std::string name;
  RectF frame;
  bool checkable = false, checked = false;  // switches and segments
  bool selected = false;                    // the tab on display
  int part = 0;                             // which of the widget's parts (a tab, a segment, a row)
  // Where a press touches, in content coordinates, when not the frame's centre.
  bool hasPressPoint = false;
  double pressX = 0, pressY = 0;
};

// A part as found on the stage: the widget it belongs to, the frame cut to what is on screen.
struct AccessibleElement : AccessiblePart {
  NodeRef<Node> owner;
  bool sameObject(const AccessibleElement& other) const {
    return owner.get() && owner.get() == other.owner.get() && part == other.part;
  }
};

// Every visible object that describes itself, in drawing order; frames are cut by the clips
// above them and by the screen, and objects left with no area on screen are left out.
std::vector<AccessibleElement> describeDisplay(const Group& root, const RectF& screen);

// Presses the element as a touch does: a touch that begins and ends at the centre of its frame.
void pressElement(Runtime& runtime, const AccessibleElement& element);

// The text of every visible text object under a node, joined by spaces (a row's name).
std::string visibleText(const Node& node);

// The topmost visible text at a point that runs past the screen's edge (a long title, a long
// row): its whole text, for a tooltip; nullptr when the text there shows whole.
const TextNode* cutTextAt(const Group& root, double x, double y, const RectF& screen);

}  // namespace veyrol::display
