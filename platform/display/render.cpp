/*
 * Walks a display tree from back to front and hands each visible leaf to a canvas with its
 * absolute box and combined opacity. A second walk offers the visible leaves to a callback,
 * without boxes or clips. In both, a hidden or fully transparent group cuts off everything below
 * it. Two string helpers stand apart from the walks: one quotes text, the other picks an image
 * file for the screen's density.
 */
#include "platform/display/render.h"

namespace veyrol::display {

namespace {
void renderGroup(const Group& group, Canvas& canvas, double ox, double oy, double opacity) {
  if (!group.visible() || opacity * group.alpha() <= 0) return;
  double gx = ox + group.x(), gy = oy + group.y();
  double alpha = opacity * group.alpha();
  // The early return comes before this push, so each pushClip() meets its popClip() at the end.
  if (group.clip()) {
    RectF c = *group.clip();
    canvas.pushClip({gx + c.x, gy + c.y, c.width, c.height});
  }
  for (auto& child : group.children()) {
    const Node& node = *child;
    if (!node.visible()) continue;
    if (node.kind() == Node::Kind::Group) {
      renderGroup(static_cast<const Group&>(node), canvas, gx, gy, alpha);
      continue;
    }
    // Opacity multiplies down the tree: a 0.5 leaf in a 0.5 group draws at 0.25.
    double a = alpha * node.alpha();
    if (a <= 0) continue;
    RectF box = node.bounds();
    box.x += gx;
    box.y += gy;
    switch (node.kind()) {
      case Node::Kind::Rect: canvas.drawRect(static_cast<const RectNode&>(node), box, a); break;
      case Node::Kind::Image: canvas.drawImage(static_cast<const ImageNode&>(node), box, a); break;
      case Node::Kind::Text: canvas.drawText(static_cast<const TextNode&>(node), box, a); break;
      case Node::Kind::Group: break;
    }
  }
  if (group.clip()) canvas.popClip();
}

void visitGroup(const Group& group, const std::function<void(const Node&)>& visit) {
  if (!group.visible() || group.alpha() <= 0) return;
  for (auto& child : group.children()) {
    if (!child->visible()) continue;
    if (child->kind() == Node::Kind::Group)
      visitGroup(static_cast<const Group&>(*child), visit);
    else if (child->alpha() > 0)
      visit(*child);
  }
}
}  // namespace

void render(const Group& root, Canvas& canvas) { renderGroup(root, canvas, 0, 0, 1); }

void forEachVisible(const Group& root, const std::function<void(const Node&)>& visit) {
  visitGroup(root, visit);
}

std::string quoteText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

std::string imageVariant(const std::string& asset, double pixelsPerUnit,
                         const std::function<bool(const std::string&)>& exists) {
  auto dot = asset.rfind('.');
  auto slash = asset.rfind('/');
  // A dot before the last slash belongs to a folder, so "a.b/icon" becomes "a.b/icon@2x".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = asset.size();
  struct Variant {
    double from;
    const char* suffix;
  };
  static constexpr Variant variants[] = {{3.1, "@4x"}, {2.5, "@3x"}, {1.5, "@2x"}};
  for (const Variant& v : variants) {
    // Variants run from densest down: at 3.0 the @4x entry is skipped, @3x is tried, then @2x,
    // then the plain asset.
    if (pixelsPerUnit < v.from) continue;
    std::string name = asset.substr(0, dot) + v.suffix + asset.substr(dot);
    if (exists(name)) return name;
  }
  return asset;
}

}  // namespace veyrol::display
