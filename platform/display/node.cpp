#include "platform/display/node.h"

#include <algorithm>
#include <cmath>

namespace veyrol::display {

namespace {
std::uint64_t revision = 1;
std::vector<std::unique_ptr<Node>>& removedNodes() {
  static std::vector<std::unique_ptr<Node>> nodes;
  return nodes;
}
TextMeasurer& measurer() {
  static TextMeasurer m;
  return m;
}
}  // namespace

std::uint64_t displayRevision() { return revision; }
void markDisplayChanged() { ++revision; }

void setTextMeasurer(TextMeasurer m) { measurer() = std::move(m); }

Size measureText(const TextStyle& style, std::string_view text, double wrapWidth) {
  if (measurer()) return measurer()(style, text, wrapWidth);
  // Without an engine: a fixed-advance font, 0.6 em wide, lines 1.2 em high.
  double lines = 1, longest = 0, current = 0;
  for (char c : text) {
    if (c == '\n') {
      ++lines;
      longest = std::max(longest, current);
      current = 0;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      current += 1;
    }
  }
  longest = std::max(longest, current);
  double width = longest * style.size * 0.6;
  if (wrapWidth > 0 && width > wrapWidth) {
    lines += std::ceil(width / wrapWidth) - 1;
    width = wrapWidth;
  }
  return {width, lines * style.size * 1.2};
}

void flushRemovedNodes() {
  // Destroying a node may remove others; keep going until nothing is left.
  while (!removedNodes().empty()) {
    auto batch = std::move(removedNodes());
    removedNodes().clear();
    batch.clear();
  }
}

Node::~Node() = default;

void Node::setX(double v) {
  if (x_ != v) { x_ = v; markDisplayChanged(); }
}
void Node::setY(double v) {
  if (y_ != v) { y_ = v; markDisplayChanged(); }
}
void Node::setPosition(double px, double py) {
  setX(px);
  setY(py);
}
void Node::setAlpha(double v) {
  v = std::clamp(v, 0.0, 1.0);
  if (alpha_ != v) { alpha_ = v; markDisplayChanged(); }
}
void Node::setVisible(bool v) {
  if (visible_ != v) { visible_ = v; markDisplayChanged(); }
}
void Node::setAnchor(double ax, double ay) {
  anchorX_ = ax;
  anchorY_ = ay;
  markDisplayChanged();
}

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
  auto self = parent_->detach(this);
  if (self) removedNodes().push_back(std::move(self));
}

void Node::notifyDetached() {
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
  markDisplayChanged();
  return *children_.back();
}

std::unique_ptr<Node> Group::detach(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const auto& c) { return c.get() == child; });
  if (it == children_.end()) return nullptr;
  auto owned = std::move(*it);
  children_.erase(it);
  owned->parent_ = nullptr;
  owned->notifyDetached();
  markDisplayChanged();
  return owned;
}

void Group::toFront(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const auto& c) { return c.get() == child; });
  if (it == children_.end() || std::next(it) == children_.end()) return;
  auto owned = std::move(*it);
  children_.erase(it);
  children_.push_back(std::move(owned));
  markDisplayChanged();
}

void Group::setClip(std::optional<RectF> clip) {
  clip_ = clip;
  markDisplayChanged();
}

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
  markDisplayChanged();
}
void RectNode::setCornerRadius(double r) {
  cornerRadius_ = r;
  markDisplayChanged();
}
void RectNode::setFill(Fill fill) {
  fill_ = std::move(fill);
  markDisplayChanged();
}
void RectNode::setStroke(double width, Color color) {
  strokeWidth_ = width;
  strokeColor_ = color;
  markDisplayChanged();
}

ImageNode::ImageNode(std::string asset, double width, double height)
    : Node(Kind::Image), asset_(std::move(asset)), width_(width), height_(height) {}

void ImageNode::setAsset(std::string asset) {
  asset_ = std::move(asset);
  markDisplayChanged();
}
void ImageNode::setSize(double w, double h) {
  width_ = w;
  height_ = h;
  markDisplayChanged();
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
  markDisplayChanged();
}
void TextNode::setAlign(TextAlign a) {
  align_ = a;
  markDisplayChanged();
}
void TextNode::setWrapWidth(double w) {
  wrapWidth_ = w;
  remeasure();
}
void TextNode::remeasure() {
  measured_ = measureText(style_, text_, wrapWidth_);
  markDisplayChanged();
}
Size TextNode::boxSize() const {
  return {wrapWidth_ > 0 ? wrapWidth_ : measured_.width, measured_.height};
}

}  // namespace veyrol::display
