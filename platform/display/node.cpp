/*
 * Keeps a tree of display nodes in which groups own their children, and works out positions by
 * adding offsets up the parent chain. Setters store a value and report it through changed().
 * Removal goes in steps: the group lets go of the node, the node and its descendants hear of it,
 * the context is taken away, and the context's queue holds the node until flushRemoved(). Text
 * takes its size from the context, so it depends on being in a tree that has one.
 */
#include "platform/display/node.h"

#include <algorithm>
#include <cmath>

#include "platform/display/accessibility.h"

namespace veyrol::display {

DisplayContext::~DisplayContext() { flushRemoved(); }

void DisplayContext::destroyLater(std::unique_ptr<Node> node) { removed_.push_back(std::move(node)); }

void DisplayContext::flushRemoved() {
  // Destroying a node may remove others; keep going until nothing is left.
  while (!removed_.empty()) {
    // The batch is moved out first, because a destructor may call destroyLater() and push onto
    // removed_ while the batch is being cleared.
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
  // Clamping comes before the comparison, so setting 1.5 on a node already at 1 reports no change.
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

// The box is in the parent's units, and the anchor is a fraction of the size: x 100, width 40 and
// anchorX 0.5 put the left edge at 80.
RectF Node::bounds() const {
  Size s = boxSize();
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

// Only the ancestors' positions are added. Their clips do not narrow the box.
RectF Node::contentBounds() const {
  RectF b = bounds();
  for (Group* p = parent_; p; p = p->parent_) {
    b.x += p->x_;
    b.y += p->y_;
  }
  return b;
}

bool Node::effectivelyVisible() const {
  for (const Node* n = this; n; n = n->parent_)
    if (!n->visible_) return false;
  return true;
}

void Node::removeSelf() {
  if (!parent_) return;
  // Read before detach(), which sets the node's context to null.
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
  // Children get the context before this node's own onContextChanged() runs.
  if (kind_ == Kind::Group)
    for (auto& child : static_cast<Group*>(this)->children()) child->setContext(context);
  onContextChanged();
}

void Node::notifyDetached() {
  if (detachedNotified_) return;
  // Detaching a group notifies its descendants, and ~Group() would notify them again. The flag,
  // set before the callback, turns the second call into a no-op.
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
  // The context comes after the push, so onContextChanged() runs with the parent set and the node
  // already in the list.
  children_.back()->setContext(context_);
  changed();
  return *children_.back();
}

std::unique_ptr<Node> Group::detach(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  auto owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  // onDetached() runs with parent_ already null but context_ still set, so it can still reach the
  // context. The context goes only after that.
  owned->notifyDetached();
  changed();
  owned->setContext(nullptr);
  return owned;
}

// Later children are drawn over earlier ones, so the last place is the front. The node stays in
// the tree throughout and gets no detach or context callbacks.
void Group::toFront(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const auto& c) { return c.get() == child; });
  if (it == children_.end() || std::next(it) == children_.end()) return;
  auto owned = std::move(*it);
  children_.erase(it);
  children_.push_back(std::move(owned));
  changed();
}

void Group::setClip(std::optional<RectF> clip) {
  clip_ = clip;
  changed();
}

// Joins the children's boxes, hidden ones included, then cuts the result to the clip. Children
// spanning 10..30 and 20..60 join to 10..60, and a clip of 0..40 leaves 10..40, a width of 30. A
// clip that misses them all gives a size of 0, not a negative one.
RectF Group::bounds() const {
  bool any = false;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  for (auto& child : children_) {
    RectF b = child->bounds();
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
  return {x() + x0, y() + y0, std::max(0.0, x1 - x0), std::max(0.0, y1 - y0)};
}

RectNode::RectNode(double width, double height, double cornerRadius)
    : Node(Kind::Rect), width_(width), height_(height), cornerRadius_(cornerRadius) {}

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
  // Without a context there is nothing to measure with, and the size is zero.
  measured_ = context() ? context()->measureText(style_, text_, wrapWidth_) : Size{};
  changed();
}
bool Node::accessibleParts(std::vector<AccessiblePart>&) const { return false; }

bool TextNode::accessibleParts(std::vector<AccessiblePart>& parts) const {
  std::string name = accessibleName().empty() ? visibleText(*this) : accessibleName();
  // Empty text adds no part but still returns true, unlike the Node default.
  if (name.empty()) return true;
  AccessiblePart part;
  part.role = title_ ? AccessibleRole::Title : AccessibleRole::Text;
  part.name = std::move(name);
  part.frame = contentBounds();
  parts.push_back(std::move(part));
  return true;
}

// A positive wrap width is the box width even for shorter text: wrap 200 with text measuring 120
// gives 200.
Size TextNode::boxSize() const {
  return {wrapWidth_ > 0 ? wrapWidth_ : measured_.width, measured_.height};
}

}  // namespace veyrol::display
