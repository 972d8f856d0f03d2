/*
 * Walks the display tree to list what can be read or pressed, and turns a press on a listed
 * element back into a touch. The walk carries each group's origin and the area still visible down
 * to its children, so the resulting frames are already cut. Two further helpers read text nodes
 * directly: one finds a text cut by the screen's sides, the other joins the texts under a node.
 */
#include "platform/display/accessibility.h"

#include <algorithm>

#include "platform/display/render.h"
#include "platform/display/runtime.h"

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
  }
  return "text";
}

bool isPressable(AccessibleRole role) {
  // Defined by exclusion, so a role added to the enum counts as pressable unless it is named here.
  return role != AccessibleRole::Title && role != AccessibleRole::Text;
}

namespace {
// ox and oy are the parent's origin in content coordinates; visible is what the clips above have
// left.
void collect(const Node& node, double ox, double oy, const RectF& visible, std::vector<AccessibleElement>& out) {
  if (!node.visible()) return;
  // A transparent object that takes touches (a hit area) stands for what it covers.
  if (node.alpha() <= 0 && !node.hitTestable()) return;
  std::vector<AccessiblePart> parts;
  // A node that describes itself ends the walk on its branch, even if its parts are all clipped
  // away. Its children are not visited, so a label inside a widget is not listed a second time.
  if (node.accessibleParts(parts)) {
    for (auto& part : parts) {
      RectF frame = intersect(part.frame, visible);
      if (frame.width <= 0 || frame.height <= 0) continue;
      AccessibleElement element;
      // Moves the part's fields into the element's base, uncut frame included, so the cut frame
      // must be assigned after this.
      static_cast<AccessiblePart&>(element) = std::move(part);
      element.frame = frame;
      element.owner = const_cast<Node&>(node).refAs<Node>();
      out.push_back(std::move(element));
    }
    return;
  }
  if (node.kind() != Node::Kind::Group) return;
  const auto& group = static_cast<const Group&>(node);
  const double gx = ox + group.x(), gy = oy + group.y();
  RectF inside = visible;
  // The clip is relative to the group's own origin: a group at x 100 with a clip at x 10 cuts at
  // 110. Intersecting with visible means a nested clip can only shrink the area.
  if (group.clip()) inside = intersect(visible, {gx + group.clip()->x, gy + group.clip()->y, group.clip()->width,
                                                 group.clip()->height});
  for (auto& child : group.children()) collect(*child, gx, gy, inside, out);
}
}  // namespace

std::vector<AccessibleElement> describeDisplay(const Group& root, const RectF& screen) {
  std::vector<AccessibleElement> out;
  collect(root, 0, 0, screen, out);
  return out;
}

void pressElement(Runtime& runtime, const AccessibleElement& element) {
  // The frame is the cut one, so the centre falls on the visible piece: x 10 and width 40 press at
  // 30.
  const double x = element.hasPressPoint ? element.pressX : element.frame.x + element.frame.width / 2;
  const double y = element.hasPressPoint ? element.pressY : element.frame.y + element.frame.height / 2;
  runtime.touch(TouchEvent::Phase::Began, x, y);
  runtime.touch(TouchEvent::Phase::Ended, x, y);
}

const TextNode* cutTextAt(const Group& root, double x, double y, const RectF& screen) {
  const TextNode* found = nullptr;
  forEachVisible(root, [&](const Node& n) {
    if (n.kind() != Node::Kind::Text) return;
    // The half-unit margin absorbs small overruns: on a screen from 0 to 320, a text ending at
    // 320.4 counts as whole. Only the left and right edges are tested.
    const RectF b = n.contentBounds();
    if (!b.contains(x, y)) return;
    // Drawn later means drawn on top: the last one found wins.
    const bool cut = b.x < screen.x - 0.5 || b.x + b.width > screen.x + screen.width + 0.5;
    // A whole text drawn later resets the result to null, so a cut text beneath it is not
    // reported.
    found = cut ? static_cast<const TextNode*>(&n) : nullptr;
  });
  return found;
}

std::string visibleText(const Node& node) {
  std::string out;
  auto add = [&out](const Node& n) {
    if (n.kind() != Node::Kind::Text) return;
    const std::string& text = static_cast<const TextNode&>(n).text();
    auto first = text.find_first_not_of(" \n\t");
    // Blank texts are skipped before the separator is added, so they leave no double spaces.
    if (first == std::string::npos) return;
    auto last = text.find_last_not_of(" \n\t");
    if (!out.empty()) out += ' ';
    out += text.substr(first, last - first + 1);
  };
  // A lone node needs its own visibility and alpha test, as it does not go through forEachVisible.
  if (node.kind() == Node::Kind::Group)
    forEachVisible(static_cast<const Group&>(node), add);
  else if (node.visible() && node.alpha() > 0)
    add(node);
  return out;
}

}  // namespace veyrol::display
