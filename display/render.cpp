#include "display/render.h"

#include <algorithm>
#include <optional>
#include <vector>


namespace veyrol::display {

namespace {
constexpr RectF kNothing{0, 0, 0, 0};

// Within this distance an object's drawing may reach past its box (strokes, glyphs).
bool reaches(const RectF& box, const RectF* area) {
  if (!area) return true;
  return box.x - 2 < area->x + area->width && area->x < box.x + box.width + 2 && box.y - 2 < area->y + area->height &&
         area->y < box.y + box.height + 2;
}

bool overlaps(const RectF& a, const RectF& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The native items' frames: each one hides what is drawn after its object.
struct Covers {
  std::vector<DisplayContext::Cover> waiting;
  std::vector<RectF> inForce;

  void passed(const Node& node) {
    for (auto it = waiting.begin(); it != waiting.end();) {
      if (it->over.get() == &node) {
        inForce.push_back(it->frame);
        it = waiting.erase(it);
      } else {
        ++it;
      }
    }
  }
  // The frames an object drawn in this box must keep out of.
  std::vector<RectF> over(const RectF& box) const {
    std::vector<RectF> hit;
    const RectF reach{box.x - 2, box.y - 2, box.width + 4, box.height + 4};
    for (const RectF& f : inForce)
      if (overlaps(reach, f)) hit.push_back(f);
    return hit;
  }
};

bool coversAll(const RectF& box, const RectF& area) {
  return box.x <= area.x && box.y <= area.y && box.x + box.width >= area.x + area.width &&
         box.y + box.height >= area.y + area.height;
}

// The last object in drawing order that hides the whole area under it: a plain opaque
// rectangle (solid fill, square corners, fully opaque, under no clip) covering it. What is drawn
// before it cannot show (the splash over the screens being built beneath it), so it is not
// drawn at all. Nothing when there is none.
void findFloor(const Group& group, double ox, double oy, double opacity, bool clipped, const RectF& area,
               const Node*& floor) {
  if (!group.visible() || opacity * group.alpha() <= 0) return;
  const double gx = ox + group.x(), gy = oy + group.y(), alpha = opacity * group.alpha();
  clipped = clipped || group.clip().has_value();
  for (auto& child : group.children()) {
    const Node& node = *child;
    if (!node.visible()) continue;
    if (node.kind() == Node::Kind::Group) {
      findFloor(static_cast<const Group&>(node), gx, gy, alpha, clipped, area, floor);
      continue;
    }
    if (clipped || node.kind() != Node::Kind::Rect || alpha * node.alpha() < 1) continue;
    const auto& rect = static_cast<const RectNode&>(node);
    if (rect.fill().kind != Fill::Kind::Solid || rect.fill().color.a < 1 || rect.cornerRadius() > 0) continue;
    RectF box = node.bounds();
    box.x += gx;
    box.y += gy;
    if (coversAll(box, area)) floor = &node;
  }
}

// Answers where the group was drawn. Objects before `floor` (while it is set) are passed over
// as drawn, without drawing them.
RectF renderGroup(const Group& group, Canvas& canvas, double ox, double oy, double opacity, const RectF* area,
                  Covers& covers, const Node*& floor) {
  if (!group.visible() || opacity * group.alpha() <= 0) {
    group.notePainted(kNothing);
    return kNothing;
  }
  double gx = ox + group.x(), gy = oy + group.y();
  double alpha = opacity * group.alpha();
  std::optional<RectF> clip;
  if (group.clip()) {
    RectF c = *group.clip();
    clip = RectF{gx + c.x, gy + c.y, c.width, c.height};
    canvas.pushClip(*clip);
  }
  RectF painted = kNothing;
  for (auto& child : group.children()) {
    const Node& node = *child;
    if (!node.visible()) {
      node.notePainted(kNothing);
      continue;
    }
    if (node.kind() == Node::Kind::Group) {
      painted = unite(painted, renderGroup(static_cast<const Group&>(node), canvas, gx, gy, alpha, area, covers, floor));
      covers.passed(node);
      continue;
    }
    double a = alpha * node.alpha();
    if (a <= 0) {
      node.notePainted(kNothing);
      continue;
    }
    RectF box = node.bounds();
    box.x += gx;
    box.y += gy;
    node.notePainted(box);
    painted = unite(painted, box);
    if (floor == &node) floor = nullptr;
    if (!floor && reaches(box, area)) {
      const std::vector<RectF> keepOut = node.overCovers() ? std::vector<RectF>{} : covers.over(box);
      if (!keepOut.empty()) canvas.pushClipOut(keepOut);
      switch (node.kind()) {
        case Node::Kind::Rect: canvas.drawRect(static_cast<const RectNode&>(node), box, a); break;
        case Node::Kind::Image: canvas.drawImage(static_cast<const ImageNode&>(node), box, a); break;
        case Node::Kind::Text: canvas.drawText(static_cast<const TextNode&>(node), box, a); break;
        case Node::Kind::Group: break;
      }
      if (!keepOut.empty()) canvas.popClip();
    }
    covers.passed(node);
  }
  if (clip) {
    canvas.popClip();
    painted = intersect(painted, *clip);
  }
  group.notePainted(painted);
  return painted;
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

void render(const Group& root, Canvas& canvas) { render(root, canvas, nullptr); }

void render(const Group& root, Canvas& canvas, const RectF& onlyArea) { render(root, canvas, &onlyArea); }

void render(const Group& root, Canvas& canvas, const RectF* onlyArea) {
  Covers covers;
  if (const DisplayContext* context = root.context()) covers.waiting = context->covers();
  // Native items' frames cut holes into what is drawn after them: with any of them, everything
  // is drawn.
  const Node* floor = nullptr;
  if (onlyArea && covers.waiting.empty()) findFloor(root, 0, 0, 1, false, *onlyArea, floor);
  renderGroup(root, canvas, 0, 0, 1, onlyArea, covers, floor);
}

void forEachVisible(const Group& root, const std::function<void(const Node&)>& visit) {
  visitGroup(root, visit);
}

std::string imageVariant(const std::string& asset, double pixelsPerUnit,
                         const std::function<bool(const std::string&)>& exists) {
  auto dot = asset.rfind('.');
  auto slash = asset.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = asset.size();
  struct Variant {
    double from;
    const char* suffix;
  };
  static constexpr Variant variants[] = {{3.1, "@4x"}, {2.5, "@3x"}, {1.5, "@2x"}};
  for (const Variant& v : variants) {
    if (pixelsPerUnit < v.from) continue;
    std::string name = asset.substr(0, dot) + v.suffix + asset.substr(dot);
    if (exists(name)) return name;
  }
  return asset;
}

}  // namespace veyrol::display
