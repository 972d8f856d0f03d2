/*
 * Keeps the display tree and works out which areas need drawing again. A setter that alters how an
 * object looks calls changed(), which queues the node with its DisplayContext; takeDamage later
 * joins each queued node's last painted area and its present one into a short list. Groups own
 * their children: insert hands the tree's context down, detach takes it away, and removeSelf parks
 * the node in the context until flushRemoved. A node in no tree has a null context, so its setters
 * change its fields and queue nothing.
 */
#include "display/node.h"

#include <algorithm>
#include <cmath>

#include "display/accessible_role.h"

namespace veyrol::display {

// Emptied while the members still exist, since a node's destructor may hand further nodes to
// destroyLater.
DisplayContext::~DisplayContext() { flushRemoved(); }

namespace {
bool overlaps(const RectF& a, const RectF& b) {
  // The comparisons are strict, so boxes that only share an edge, such as 0 to 10 and 10 to 20, do
  // not overlap.
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// Strokes, glyphs past their box and antialiasing reach a little beyond an object's box.
RectF inflated(const RectF& r) { return hasArea(r) ? RectF{r.x - 2, r.y - 2, r.width + 4, r.height + 4} : r; }
// A few areas are cheaper to draw than their union, many are not.
constexpr std::size_t kMaxAreas = 8;
}  // namespace

void DisplayContext::markChanged(Node& node) {
  ++revision_;
  // The flag keeps a node in the list once however many setters run. When everything is to be
  // redrawn no list is needed, but the revision has still risen.
  if (damageAll_ || node.markedChanged_) return;
  node.markedChanged_ = true;
  changedNodes_.push_back(node.refAs<Node>());
}

void DisplayContext::markArea(const RectF& area) {
  ++revision_;
  if (!damageAll_ && hasArea(area)) damaged_.push_back(inflated(area));
}

DisplayContext::Damage DisplayContext::takeDamage() {
  Damage damage;
  damage.all = damageAll_;
  std::vector<RectF> areas = std::move(damaged_);
  damaged_.clear();
  for (auto& ref : changedNodes_) {
    Node* node = ref.get();
    if (!node) continue;  // gone: its area was noted when it left the tree
    // Cleared even when everything is redrawn; left set, it would make markChanged ignore the node
    // from then on.
    node->markedChanged_ = false;
    if (damage.all) continue;
    // An object moved from x 10 to x 200 needs both places drawn: the old one to erase it, the new
    // one to show it.
    RectF before = node->paintedArea(), now = node->areaNow();
    if (hasArea(before)) areas.push_back(inflated(before));
    if (hasArea(now)) areas.push_back(inflated(now));
  }
  changedNodes_.clear();
  damageAll_ = false;
  if (damage.all) return damage;
  // Overlapping areas become one; past a few, all become one.
  for (bool merged = true; merged;) {
    // Each merge starts the scan again, because the union may reach an area already passed. With x
    // spans 0-10, 30-40 and 5-35 at one height, the first and third join to 0-35, and the next
    // pass joins that with 30-40. Every merge removes one area, so the loop ends.
    merged = false;
    for (std::size_t i = 0; i < areas.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < areas.size(); ++j)
        if (overlaps(areas[i], areas[j])) {
          areas[i] = unite(areas[i], areas[j]);
          areas.erase(areas.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
  }
  if (areas.size() > kMaxAreas) {
    RectF all = areas.front();
    for (auto& a : areas) all = unite(all, a);
    areas = {all};
  }
  damage.areas = std::move(areas);
  return damage;
}

void DisplayContext::addCover(const std::shared_ptr<Cover>& cover) {
  covers_.push_back(cover);
  markArea(cover->frame);
}

std::vector<DisplayContext::Cover> DisplayContext::covers() const {
  // Covers their owners have let go are pruned on reading, which is why covers_ is mutable. One
  // whose object has gone stays listed but is left out of the answer.
  std::erase_if(covers_, [](const std::weak_ptr<Cover>& c) { return c.expired(); });
  std::vector<Cover> now;
  for (const auto& weak : covers_)
    if (auto c = weak.lock(); c && c->over) now.push_back(*c);
  return now;
}

void DisplayContext::destroyLater(std::unique_ptr<Node> node) { removed_.push_back(std::move(node)); }

void DisplayContext::flushRemoved() {
  // Destroying a node may remove others; keep going until nothing is left.
  while (!removed_.empty()) {
    // Moved out first, so a destructor that calls destroyLater appends to removed_ and not to the
    // vector being cleared.
    auto batch = std::move(removed_);
    removed_.clear();
    batch.clear();
  }
}

Node::~Node() = default;

void Node::setX(double v) {
  if (x_ != v) { x_ = v; changed(); }
}
void Node::setY(double v) {
  if (y_ != v) { y_ = v; changed(); }
}
void Node::setPosition(double px, double py) {
  setX(px);
  setY(py);
}
void Node::setAlpha(double v) {
  // Clamped before the comparison, so asking for 1.5 on an opaque object changes nothing and marks
  // nothing.
  v = std::clamp(v, 0.0, 1.0);
  if (alpha_ != v) { alpha_ = v; changed(); }
}
void Node::setVisible(bool v) {
  if (visible_ != v) { visible_ = v; changed(); }
}
void Node::setAnchor(double ax, double ay) {
  anchorX_ = ax;
  anchorY_ = ay;
  changed();
}

RectF Node::bounds() const {
  Size s = boxSize();
  // A 100 by 40 box at (50, 20) with the default centre anchor starts at (0, 0).
  return {x_ - anchorX_ * s.width, y_ - anchorY_ * s.height, s.width, s.height};
}

double Node::contentX() const {
  double v = x_;
  for (Group* p = parent_; p; p = p->parent_) v += p->x_;
  return v;
}
double Node::contentY() const {
  double v = y_;
  for (Group* p = parent_; p; p = p->parent_) v += p->y_;
  return v;
}

RectF Node::contentBounds() const {
  // For a group the virtual bounds() already includes its own x and y, so the loop adds only the
  // ancestors' offsets.
  RectF b = bounds();
  for (Group* p = parent_; p; p = p->parent_) {
    b.x += p->x_;
    b.y += p->y_;
  }
  return b;
}

RectF Node::areaNow() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible_ || n->alpha_ <= 0) return {0, 0, 0, 0};
  RectF area = contentBounds();
  // Clips above the object cut what can show of it.
  for (const Group* p = parent_; p; p = p->parent_)
    if (p->clip()) {
      // The clip is in its group's coordinates and must be shifted to content coordinates before
      // it is intersected. Nested clips each cut the area further.
      RectF c = *p->clip();
      c.x += p->contentX();
      c.y += p->contentY();
      area = intersect(area, c);
    }
  return area;
}

bool Node::effectivelyVisible() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible_) return false;
  return true;
}

double Node::effectiveAlpha() const {
  double alpha = 1;
  for (const Node* n = this; n; n = n->parent_) alpha *= n->alpha_;
  return alpha;
}

void Node::removeSelf() {
  if (!parent_) return;
  // Read before detach, which sets context_ to null.
  DisplayContext* context = context_;
  auto self = parent_->detach(this);
  if (!self) return;
  // Out of any runtime's tree no event can be running on it.
  if (context)
    context->destroyLater(std::move(self));
  else
    self.reset();
}

void Node::setContext(DisplayContext* context) {
  if (context_ == context) return;
  context_ = context;
  // The flag stands for a place in the former context's list; the new context must be free to
  // queue the node.
  markedChanged_ = false;
  if (kind_ == Kind::Group)
    for (auto& child : static_cast<Group*>(this)->children()) child->setContext(context);
  // Runs after the children have their context, so a group's override finds the subtree already
  // switched.
  onContextChanged();
}

void Node::notifyDetached() {
  // Removal and the destruction of a parent group can both report the same node; the flag lets
  // onDetached run once until insert clears it.
  if (detachedNotified_) return;
  detachedNotified_ = true;
  onDetached();
  if (kind_ == Kind::Group)
    for (auto& child : static_cast<Group*>(this)->children()) child->notifyDetached();
}

Group::~Group() {
  // Children leave the tree before they go, so widgets can drop native items and listeners.
  for (auto& child : children_) child->notifyDetached();
  children_.clear();
}

Node& Group::insert(std::unique_ptr<Node> child) {
  if (child->parent_) child = child->parent_->detach(child.get());
  child->parent_ = this;
  child->detachedNotified_ = false;
  children_.push_back(std::move(child));
  // The parent link and the place in children_ come first, so a hook run from here, such as a text
  // measuring itself, sees the node where it belongs.
  children_.back()->setContext(context_);
  // Only where the newcomer stands needs drawing, not the whole group.
  if (context_) context_->markChanged(*children_.back());
  return *children_.back();
}

std::unique_ptr<Node> Group::detach(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  auto owned = std::move(*it);
  // What it drew goes with it.
  if (context_) context_->markArea(owned->paintedArea());
  children_.erase(it);
  owned->parent_ = nullptr;
  // Told while context_ is still set, so an onDetached override can reach the context; parent_ is
  // already null by then.
  owned->notifyDetached();
  owned->setContext(nullptr);
  return owned;
}

void Group::toFront(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const auto& c) { return c.get() == child; });
  // A node that is last already, or is no child of this group, causes no redraw.
  if (it == children_.end() || std::next(it) == children_.end()) return;
  auto owned = std::move(*it);
  children_.erase(it);
  // Only the order changes: parent and context stay, so the node gets no detach notice and is not
  // measured again.
  children_.push_back(std::move(owned));
  if (context_) context_->markChanged(*children_.back());
}

void Group::setClip(std::optional<RectF> clip) {
  clip_ = clip;
  changed();
}

RectF Group::bounds() const {
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (auto& child : children_) {
    RectF b = child->bounds();
    // The first child seeds the box; starting from zeros would stretch it to the group's origin.
    // Hidden children count too, as visibility is not tested.
    if (!any) {
      x0 = b.x; y0 = b.y; x1 = b.x + b.width; y1 = b.y + b.height;
      any = true;
    } else {
      x0 = std::min(x0, b.x); y0 = std::min(y0, b.y);
      x1 = std::max(x1, b.x + b.width); y1 = std::max(y1, b.y + b.height);
    }
  }
  if (clip_) {
    x0 = std::max(x0, clip_->x); y0 = std::max(y0, clip_->y);
    x1 = std::min(x1, clip_->x + clip_->width); y1 = std::min(y1, clip_->y + clip_->height);
  }
  // A clip that misses the children leaves x1 below x0, and the size is then held at 0. A group
  // without children or clip is an empty box at its own position.
  return {x() + x0, y() + y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

RectNode::RectNode(double width, double height, double cornerRadius)
    : Node(Kind::Rect), width_(width), height_(height), cornerRadius_(cornerRadius) {}

// Unlike setX, the shape and image setters do not compare first, so setting the same value still
// asks for a redraw.
void RectNode::setSize(double w, double h) {
  width_ = w;
  height_ = h;
  changed();
}
void RectNode::setCornerRadius(double r) {
  cornerRadius_ = r;
  changed();
}
void RectNode::setFill(Fill fill) {
  fill_ = std::move(fill);
  changed();
}
void RectNode::setStroke(double width, Color color) {
  strokeWidth_ = width;
  strokeColor_ = color;
  changed();
}

ImageNode::ImageNode(std::string asset, double width, double height)
    : Node(Kind::Image), asset_(std::move(asset)), width_(width), height_(height) {}

void ImageNode::setAsset(std::string asset) {
  asset_ = std::move(asset);
  changed();
}
void ImageNode::setSize(double w, double h) {
  width_ = w;
  height_ = h;
  changed();
}

TextNode::TextNode(std::string text, TextStyle style, double wrapWidth)
    : Node(Kind::Text), text_(std::move(text)), style_(std::move(style)), wrapWidth_(wrapWidth) {
  // No context is set during construction, so the size starts at zero; joining a tree measures the
  // text through onContextChanged.
  remeasure();
}

void TextNode::setText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  remeasure();
}
void TextNode::setStyle(TextStyle style) {
  style_ = std::move(style);
  remeasure();
}
void TextNode::setColor(Color c) {
  // Colour and alignment do not affect the measured size, so these setters skip remeasure.
  color_ = c;
  changed();
}
void TextNode::setAlign(TextAlign a) {
  align_ = a;
  changed();
}
void TextNode::setWrapWidth(double w) {
  wrapWidth_ = w;
  remeasure();
}
void TextNode::remeasure() {
  // Leaving a tree runs this as well and puts the size back to zero.
  measured_ = context() ? context()->measureText(style_, text_, wrapWidth_) : Size{};
  changed();
}
void Node::setAccessibleName(std::string name) {
  if (name == accessibleName_) return;
  accessibleName_ = std::move(name);
  // A reader asks again only when the display has changed.
  changed();
}

void Node::setAccessibleField(AccessibleField field) {
  // A field holds a std::function, which cannot be compared with another, so each call counts as a
  // change.
  accessibleField_ = std::make_shared<const AccessibleField>(std::move(field));
  changed();
}

bool Node::accessibleParts(std::vector<AccessiblePart>& parts) const {
  // A field takes precedence over a group's name, and answering true keeps the caller from looking
  // at the children.
  if (accessibleField_) {
    AccessiblePart part;
    part.role = AccessibleRole::Field;
    part.name = accessibleName_;
    part.frame = contentBounds();
    part.fieldId = accessibleField_->fieldId;
    part.hint = accessibleField_->hint;
    part.prompt = accessibleField_->prompt;
    part.multiline = accessibleField_->multiline;
    // The text is fetched on each call, so the value is current; without a text function it is
    // empty.
    part.value = accessibleFieldValue(accessibleField_->text ? accessibleField_->text() : std::string(),
                                      accessibleField_->prompt);
    parts.push_back(std::move(part));
    return true;
  }
  // An unnamed group answers false so that its children are asked instead.
  if (kind() != Kind::Group || accessibleName_.empty()) return false;
  AccessiblePart part;
  part.role = AccessibleRole::Text;
  part.name = accessibleName_;
  part.frame = contentBounds();
  parts.push_back(std::move(part));
  return true;
}

bool TextNode::accessibleParts(std::vector<AccessiblePart>& parts) const {
  std::string name = accessibleName().empty() ? visibleText(*this) : accessibleName();
  // Still true with nothing added: a blank or hidden text has no name to give and nothing inside
  // to look at.
  if (name.empty()) return true;
  AccessiblePart part;
  part.role = title_ ? AccessibleRole::Title : AccessibleRole::Text;
  part.name = std::move(name);
  part.frame = contentBounds();
  parts.push_back(std::move(part));
  return true;
}

Size TextNode::boxSize() const {
  // With a wrap width of 200 and a measured width of 120 the box is 200 wide, so the anchor is
  // placed by the wrap width and not by the length of the text.
  return {wrapWidth_ > 0 ? wrapWidth_ : measured_.width, measured_.height};
}

}  // namespace veyrol::display
