/*
 * Puts display objects into words for a screen reader. visibleText walks the visible texts of a
 * node, trims each with trimmedText, cuts it to the read limits and joins them with spaces. The
 * other functions name a role, say whether it can be pressed, and blank a field's value while it
 * equals its prompt.
 */
#include "display/accessible_role.h"

#include "base/text_chars.h"
#include "display/render.h"

namespace veyrol::display {

const char* accessibleRoleName(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::Title: return "title";
    case AccessibleRole::Text: return "text";
    case AccessibleRole::Button: return "button";
    case AccessibleRole::PageTab: return "tab";
    case AccessibleRole::CheckBox: return "switch";
    case AccessibleRole::RadioButton: return "segment";
    case AccessibleRole::Row: return "row";
    case AccessibleRole::Field: return "field";
  }
  return "text";
}

bool isPressable(AccessibleRole role) {
  return role != AccessibleRole::Title && role != AccessibleRole::Text && role != AccessibleRole::Field;
}

std::string accessibleFieldValue(const std::string& shown, const std::string& prompt) {
  return !prompt.empty() && shown == prompt ? std::string() : shown;
}

std::string_view trimmedText(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \n\t");
  if (first == std::string_view::npos) return {};
  // For two spaces, "a b" and a line break, first is 2 and the last match 4, so 3 characters
  // remain.
  return text.substr(first, text.find_last_not_of(" \n\t") - first + 1);
}

std::string visibleText(const Node& node) {
  std::string out;
  auto add = [&out](const Node& n) {
    if (n.kind() != Node::Kind::Text) return;
    const std::string_view text = trimmedText(static_cast<const TextNode&>(n).text());
    if (text.empty()) return;
    if (!out.empty()) out += ' ';
    out += leadingText(text, kReadLines, kReadCharacters);
  };
  // forEachVisible takes a group, so a lone node's own visibility and alpha are tested here.
  if (node.kind() == Node::Kind::Group)
    forEachVisible(static_cast<const Group&>(node), add);
  else if (node.visible() && node.alpha() > 0)
    add(node);
  return out;
}

}  // namespace veyrol::display
