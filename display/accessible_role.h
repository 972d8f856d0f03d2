#pragma once
// What an object says of itself to a screen reader and the keyboard: its role, name, state and
// frame. Each widget answers for itself (Node::accessibleParts); accessibility.h walks the stage.

#include <string>

#include "display/node.h"

namespace veyrol::display {

enum class AccessibleRole { Title, Text, Button, PageTab, CheckBox, RadioButton, Row, TextField };

const char* accessibleRoleName(AccessibleRole role);
// Tabs, buttons, switches, segments and rows: what the keyboard can move to and press. Text
// fields take the keyboard instead (the focus ring finds them among the native items).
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

// The text of every visible text object under a node, joined by spaces (a row's name).
std::string visibleText(const Node& node);

}  // namespace veyrol::display
