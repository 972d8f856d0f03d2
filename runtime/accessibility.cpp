/*
 * Walks the display tree to find which accessible parts are on screen and which text under a point
 * is cut off. Both walks go depth first, adding up group offsets and narrowing a visible rectangle
 * by each group's clip, so results follow child order. A press goes back through the input router
 * as a touch.
 */
#include "runtime/accessibility.h"

#include <algorithm>

#include "display/render.h"
#include "runtime/input_router.h"

namespace veyrol::display {

namespace {
void collect(const Node& node, double ox, double oy, const RectF& visible, std::vector<AccessibleElement>& out) {
  if (!node.visible()) return;
  // A transparent object that takes touches (a hit area) stands for what it covers.
  if (node.alpha() <= 0 && !node.hitTestable()) return;
  std::vector<AccessiblePart> parts;
  if (node.accessibleParts(parts)) {
    for (auto& part : parts) {
      // The part's frame is used as given, with no ox or oy added, so accessibleParts must report
      // it in the same coordinates as the visible rectangle.
      RectF frame = intersect(part.frame, visible);
      if (frame.width <= 0 || frame.height <= 0) continue;
      AccessibleElement element;
      static_cast<AccessiblePart&>(element) = std::move(part);
      element.frame = frame;
      element.owner = const_cast<Node&>(node).refAs<Node>();
      out.push_back(std::move(element));
    }
    // A node that describes itself speaks for its whole subtree: its children are not visited,
    // even when every part was off screen.
    return;
  }
  if (node.kind() != Node::Kind::Group) return;
  const auto& group = static_cast<const Group&>(node);
  const double gx = ox + group.x(), gy = oy + group.y();
  RectF inside = visible;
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

void pressElement(InputRouter& input, const AccessibleElement& element) {
  // A part's own press point wins over the centre. Otherwise the centre is that of the cut frame:
  // x 10 and width 40 press at 30.
  const double x = element.hasPressPoint ? element.pressX : element.frame.x + element.frame.width / 2;
  const double y = element.hasPressPoint ? element.pressY : element.frame.y + element.frame.height / 2;
  input.touch(TouchEvent::Phase::Began, x, y);
  input.touch(TouchEvent::Phase::Ended, x, y);
}

namespace {
// The topmost text under the point within what its clips let show; `cut` says whether the text
// reaches past that (the screen's edge, or its clip: a row's further lines).
void findCutText(const Node& node, double ox, double oy, const RectF& visible, double x, double y,
                 const TextNode*& found) {
  if (!node.visible() || node.alpha() <= 0) return;
  if (node.kind() == Node::Kind::Text) {
    RectF b = node.bounds();
    b.x += ox;
    b.y += oy;
    const RectF shown = intersect(b, visible);
    if (shown.width <= 0 || shown.height <= 0 || !shown.contains(x, y)) return;
    // Drawn later means drawn on top: the last one found wins.
    const bool cut = b.x < shown.x - 0.5 || b.x + b.width > shown.x + shown.width + 0.5 || b.y < shown.y - 0.5 ||
                     b.y + b.height > shown.y + shown.height + 0.5;
    // A text that shows whole resets the result, so a cut text beneath it is not reported. With a
    // clip 200 wide, a text 300 wide from the same left edge is cut, since 300 exceeds 200.5; the
    // half unit absorbs rounding.
    found = cut ? static_cast<const TextNode*>(&node) : nullptr;
    return;
  }
  if (node.kind() != Node::Kind::Group) return;
  const auto& group = static_cast<const Group&>(node);
  const double gx = ox + group.x(), gy = oy + group.y();
  RectF inside = visible;
  if (group.clip())
    inside = intersect(visible, {gx + group.clip()->x, gy + group.clip()->y, group.clip()->width, group.clip()->height});
  if (inside.width <= 0 || inside.height <= 0) return;
  for (auto& child : group.children()) findCutText(*child, gx, gy, inside, x, y, found);
}
}  // namespace

const TextNode* cutTextAt(const Group& root, double x, double y, const RectF& screen) {
  const TextNode* found = nullptr;
  findCutText(root, 0, 0, screen, x, y, found);
  return found;
}

}  // namespace veyrol::display
