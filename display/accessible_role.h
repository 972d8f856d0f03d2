#pragma once
// What an object says of itself to a screen reader and the keyboard: its role, name, state and
// frame. Each widget answers for itself (Node::accessibleParts); accessibility.h walks the stage.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "display/node.h"

namespace veyrol::display {

// Field: a native text field or box laid over the object (the engine's own item edits it).
enum class AccessibleRole { Title, Text, Button, PageTab, CheckBox, RadioButton, Row, Field };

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
  int rows = 0;                             // a row: how many rows its table has (part is its number)
  // Where a press touches, in content coordinates, when not the frame's centre.
  bool hasPressPoint = false;
  double pressX = 0, pressY = 0;
  // A field: the native item it stands for, what it holds for a reader (its prompt left out)
  // and the hint a reader gives in its place.
  std::string fieldId;
  std::string value;
  std::string hint;
  // The first text the screen shows in the field (AccessibleField::prompt below), so an engine
  // that reads the field's text as it is typed leaves it out too.
  std::string prompt;
  bool multiline = false;
};

// A native text field or box as the object under it describes it: the item's id, the hint, and
// the prompt, a first text that the screen shows in the field until the owner or the screen
// replaces it ("Type here..."): a reader hears it as the hint, never as what the field holds.
struct AccessibleField {
  std::string fieldId;
  std::string hint;
  std::string prompt;
  bool multiline = false;
  // The field's text now; empty once the field has gone.
  std::function<std::string()> text;
};

// What a reader hears as the field's text, given what the field shows.
std::string accessibleFieldValue(const std::string& shown, const std::string& prompt);

// text without the blanks and line breaks around it.
std::string_view trimmedText(std::string_view text);
// Of one text, a reader is given at most this much, ended with "…": more than any screen's own
// text holds, while a stored value of megabytes is not copied whole on every look.
inline constexpr std::size_t kReadLines = 200, kReadCharacters = 10000;
// The text of every visible text object under a node, joined by spaces (a row's name), each
// at most kReadLines and kReadCharacters long.
std::string visibleText(const Node& node);

}  // namespace veyrol::display
