#pragma once
// The display list: a tree of groups, shapes, images and texts in content coordinates.
// Positions are relative to the parent group. A shape's (x, y) is its anchor point, by
// default its centre; a group's (x, y) is its origin. A tree belongs to the DisplayContext of
// the runtime whose stage holds it: every change bumps that context's revision and notes the
// area it touched, so a backend repaints only when, and only where, something changed.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/theme.h"
#include "services/types.h"

namespace veyrol::display {

using platform::Color;
using platform::RectF;
using platform::Size;
using platform::TextStyle;

class Node;
struct AccessiblePart;
// The keyboard's Up and Down, Page Up and Page Down, Home and End among a widget's parts (a
// table's rows), scrolled ones included.
enum class PartStep { Previous, Next, PageUp, PageDown, First, Last };
struct AccessibleField;

// How texts are measured: the engine's metrics.
using TextMeasurer = std::function<Size(const TextStyle&, std::string_view text, double wrapWidth)>;

// A reference that knows whether its object still exists; timers and transitions hold these.
template <typename T>
class NodeRef {
 public:
  NodeRef() = default;
  NodeRef(T* node, std::weak_ptr<int> life) : node_(node), life_(std::move(life)) {}
  T* get() const { return life_.expired() ? nullptr : node_; }
  explicit operator bool() const { return get() != nullptr; }
  T* operator->() const { return get(); }

 private:
  T* node_ = nullptr;
  std::weak_ptr<int> life_;
};

// What a display tree shares with the runtime that shows it: text metrics, the change counter,
// the objects removed during the current event, and the widget theme. Nothing of it is
// process-wide, so two runtimes side by side never see each other's state.
class DisplayContext {
 public:
  explicit DisplayContext(TextMeasurer measurer) : measurer_(std::move(measurer)) {}
  ~DisplayContext();
  DisplayContext(const DisplayContext&) = delete;
  DisplayContext& operator=(const DisplayContext&) = delete;

  Size measureText(const TextStyle& style, std::string_view text, double wrapWidth) const {
    return measurer_ ? measurer_(style, text, wrapWidth) : Size{};
  }
  std::uint64_t revision() const { return revision_; }
  // Everything changed (a new content size, a new theme).
  void markChanged() {
    ++revision_;
    damageAll_ = true;
  }
  // The object changed: where it was last drawn and where it stands now need drawing again.
  void markChanged(Node& node);
  // An area, in content coordinates, needs drawing again (an object that left the tree).
  void markArea(const RectF& area);

  // What needs drawing again since the last call: everything, or these areas (content units).
  struct Damage {
    bool all = false;
    std::vector<RectF> areas;
    bool empty() const { return !all && areas.empty(); }
  };
  Damage takeDamage();
  WidgetTheme theme() const { return theme_; }
  void setTheme(WidgetTheme theme) { theme_ = theme; }
  bool isFlatTheme() const { return theme_ == WidgetTheme::Flat; }

  // Destroys the object once the current event has been handled.
  void destroyLater(std::unique_ptr<Node> node);
  void flushRemoved();

  // A native text field or box lies above the whole display list: within its frame, nothing
  // drawn after the object it stands on shows (that object and what lies under it still do).
  struct Cover {
    NodeRef<Node> over;
    RectF frame{0, 0, 0, 0};
  };
  // The cover stays in force while its owner holds it; a change of its frame is the owner's
  // to mark (markArea).
  void addCover(const std::shared_ptr<Cover>& cover);
  // The covers in force whose object still exists.
  std::vector<Cover> covers() const;

 private:
  TextMeasurer measurer_;
  std::uint64_t revision_ = 1;
  bool damageAll_ = true;
  std::vector<RectF> damaged_;
  std::vector<NodeRef<Node>> changedNodes_;
  WidgetTheme theme_ = WidgetTheme::Flat;
  std::vector<std::unique_ptr<Node>> removed_;
  mutable std::vector<std::weak_ptr<Cover>> covers_;
};

struct Gradient {
  Color from, to;
  enum class Direction { Down, Up, Right, Left } direction = Direction::Down;
};

struct Fill {
  enum class Kind { None, Solid, Gradient, Image } kind = Kind::None;
  Color color;
  Gradient gradient;
  std::string image;

  static Fill none() { return {}; }
  static Fill solid(Color c) {
    Fill f;
    f.kind = Kind::Solid;
    f.color = c;
    return f;
  }
  static Fill linear(Color from, Color to, Gradient::Direction d = Gradient::Direction::Down) {
    Fill f;
    f.kind = Kind::Gradient;
    f.gradient = {from, to, d};
    return f;
  }
  static Fill imageFill(std::string name) {
    Fill f;
    f.kind = Kind::Image;
    f.image = std::move(name);
    return f;
  }
};

struct TouchEvent {
  enum class Phase { Began, Moved, Ended, Cancelled };
  Phase phase = Phase::Began;
  double x = 0, y = 0;            // content coordinates
  double xStart = 0, yStart = 0;  // where the touch began
  bool inside = true;             // whether the point lies on the object that took the touch
};

class Group;


class Node {
  friend class DisplayContext;

 public:
  enum class Kind { Group, Rect, Image, Text };
  using TouchHandler = std::function<bool(const TouchEvent&)>;
  // dy: content units to scroll by, positive to see further down; answers whether it scrolled.
  using ScrollHandler = std::function<bool(double dy)>;

  explicit Node(Kind kind) : kind_(kind) {}
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  Kind kind() const { return kind_; }

  double x() const { return x_; }
  double y() const { return y_; }
  void setX(double v);
  void setY(double v);
  void setPosition(double px, double py);

  double alpha() const { return alpha_; }
  void setAlpha(double v);
  bool visible() const { return visible_; }
  void setVisible(bool v);

  // Anchor within the object's own box: 0 left/top, 0.5 centre, 1 right/bottom.
  double anchorX() const { return anchorX_; }
  double anchorY() const { return anchorY_; }
  void setAnchor(double ax, double ay);

  const std::string& id() const { return id_; }
  void setId(std::string id) { id_ = std::move(id); }

  // A handler that answers true takes the touch, which then goes no further; the object that
  // took the began phase receives the rest of that touch.
  void setTouchHandler(TouchHandler handler) { touch_ = std::move(handler); }
  const TouchHandler& touchHandler() const { return touch_; }
  // A mouse wheel or a touchpad over the object.
  void setScrollHandler(ScrollHandler handler) { scroll_ = std::move(handler); }
  const ScrollHandler& scrollHandler() const { return scroll_; }
  // An object with alpha 0 takes touches only when this is on.
  bool hitTestable() const { return hitTestable_; }
  void setHitTestable(bool v) { hitTestable_ = v; }
  // Drawn over the native items' covers too (the keyboard's focus ring, which must show around
  // a field whose cover holds its label and background).
  bool overCovers() const { return overCovers_; }
  void setOverCovers(bool v) {
    overCovers_ = v;
    changed();
  }

  Group* parent() const { return parent_; }
  // The object's box in its parent's coordinates (a group: the union of its children).
  virtual RectF bounds() const;
  RectF contentBounds() const;  // the box in content coordinates
  double contentX() const;      // the anchor point in content coordinates
  double contentY() const;
  bool effectivelyVisible() const;  // this and every ancestor visible
  double effectiveAlpha() const;    // this alpha times every ancestor's

  // What a screen reader and the keyboard see of the object (accessible_role.h): answers true
  // when the parts added stand for the object and everything in it, false to look inside.
  virtual bool accessibleParts(std::vector<AccessiblePart>& parts) const;
  // The part (AccessiblePart::part) a step lands on from the part given, scrolled into view so
  // it is described; -1 where the object has no parts to step among (the default).
  virtual int stepToPart(int part, PartStep step) {
    (void)part;
    (void)step;
    return -1;
  }
  // The name a screen reader gives the object, where its own text does not say it.
  // A group with a name of its own is read as one text of that name (a clock of three texts).
  const std::string& accessibleName() const { return accessibleName_; }
  void setAccessibleName(std::string name);
  // The object stands for a native field laid over it: it is read as that field, named by its
  // accessible name.
  void setAccessibleField(AccessibleField field);

  // Detaches from the parent at once; the object is destroyed after the current event.
  void removeSelf();

  // Where the object (a group: everything in it) was drawn the last time the tree was drawn,
  // in content coordinates; empty when it was not drawn. The renderer notes it.
  const RectF& paintedArea() const { return painted_; }
  void notePainted(const RectF& area) const { painted_ = area; }
  // The area the object covers now, as it would be drawn (empty while hidden).
  RectF areaNow() const;

  // The context of the tree this object is in; nullptr while it is in no runtime's tree.
  DisplayContext* context() const { return context_; }
  // Makes this object the root of a tree shown through context (the runtime's stage).
  void setRootContext(DisplayContext* context) { setContext(context); }

  template <typename T>
  NodeRef<T> refAs() {
    return NodeRef<T>(static_cast<T*>(this), life_);
  }

 protected:
  // Called once when the object leaves the tree: removal, or its group being destroyed.
  virtual void onDetached() {}
  // Width and height of the object's own box (shapes, images, texts).
  virtual Size boxSize() const { return {}; }
  // The tree's context changed (the object joined or left a runtime's tree).
  virtual void onContextChanged() {}
  void changed() {
    if (context_) context_->markChanged(*this);
  }

 private:
  friend class Group;
  void notifyDetached();
  void setContext(DisplayContext* context);

  Kind kind_;
  double x_ = 0, y_ = 0;
  double alpha_ = 1;
  double anchorX_ = 0.5, anchorY_ = 0.5;
  bool visible_ = true;
  bool hitTestable_ = false;
  bool overCovers_ = false;
  bool detachedNotified_ = false;
  bool markedChanged_ = false;  // in the context's list of changed objects
  mutable RectF painted_{0, 0, 0, 0};
  std::string id_;
  std::string accessibleName_;
  std::shared_ptr<const AccessibleField> accessibleField_;
  TouchHandler touch_;
  ScrollHandler scroll_;
  Group* parent_ = nullptr;
  DisplayContext* context_ = nullptr;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

class Group : public Node {
 public:
  Group() : Node(Kind::Group) {}
  ~Group() override;

  template <typename T, typename... Args>
  T& add(Args&&... args) {
    return static_cast<T&>(insert(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Node& insert(std::unique_ptr<Node> child);
  std::unique_ptr<Node> detach(Node* child);
  void toFront(Node* child);

  const std::vector<std::unique_ptr<Node>>& children() const { return children_; }
  std::size_t size() const { return children_.size(); }

  // Children are drawn and touched only inside this box (the group's coordinates).
  void setClip(std::optional<RectF> clip);
  const std::optional<RectF>& clip() const { return clip_; }

  RectF bounds() const override;

 private:
  std::vector<std::unique_ptr<Node>> children_;
  std::optional<RectF> clip_;
};

class RectNode : public Node {
 public:
  RectNode(double width, double height, double cornerRadius = 0);

  double width() const { return width_; }
  double height() const { return height_; }
  void setSize(double w, double h);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r);
  const Fill& fill() const { return fill_; }
  void setFill(Fill fill);
  void setFillColor(Color c) { setFill(Fill::solid(c)); }
  double strokeWidth() const { return strokeWidth_; }
  const Color& strokeColor() const { return strokeColor_; }
  void setStroke(double width, Color color);

 protected:
  Size boxSize() const override { return {width_, height_}; }

 private:
  double width_, height_, cornerRadius_;
  Fill fill_ = Fill::solid({1, 1, 1, 1});
  double strokeWidth_ = 0;
  Color strokeColor_{0, 0, 0, 1};
};

class ImageNode : public Node {
 public:
  ImageNode(std::string asset, double width, double height);

  const std::string& asset() const { return asset_; }
  void setAsset(std::string asset);
  double width() const { return width_; }
  double height() const { return height_; }
  void setSize(double w, double h);

 protected:
  Size boxSize() const override { return {width_, height_}; }

 private:
  std::string asset_;
  double width_, height_;
};

enum class TextAlign { Left, Center, Right };

class TextNode : public Node {
 public:
  TextNode(std::string text, TextStyle style, double wrapWidth = 0);

  const std::string& text() const { return text_; }
  void setText(std::string text);
  const TextStyle& style() const { return style_; }
  void setStyle(TextStyle style);
  const Color& color() const { return color_; }
  void setColor(Color c);
  TextAlign align() const { return align_; }
  void setAlign(TextAlign a);
  // 0: one line per line break, no wrapping.
  double wrapWidth() const { return wrapWidth_; }
  void setWrapWidth(double w);
  // The measured size of the text (wrapped when a wrap width is set); nothing until the text
  // is in a runtime's tree, whose engine measures it.
  Size textSize() const { return measured_; }
  // A screen's title (a screen reader's title role) rather than a plain text.
  void setTitle(bool title) { title_ = title; }
  bool accessibleParts(std::vector<AccessiblePart>& parts) const override;

 protected:
  Size boxSize() const override;
  void onContextChanged() override { remeasure(); }

 private:
  void remeasure();
  std::string text_;
  TextStyle style_;
  double wrapWidth_;
  Color color_{0, 0, 0, 1};
  TextAlign align_ = TextAlign::Center;
  bool title_ = false;
  Size measured_;
};

}  // namespace veyrol::display
