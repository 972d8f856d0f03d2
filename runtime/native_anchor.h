#pragma once
// Keeps a native item on a display object's on-screen frame after every event: the text fields, the
// map view and the particle emitter lie over the part of the display list they belong to and
// follow it when it moves. While the object is hidden the item is hidden too, unless the shape
// places it itself (a text field goes off the top of the screen, keeping its text and focus).

#include <functional>
#include <memory>

#include "display/node.h"
#include "runtime/scheduler.h"
#include "services/native_item.h"

namespace veyrol::display {

class NativeAnchor {
 public:
  // The item's frame in content units for the object (by default the object's on-screen box).
  using Shape = std::function<RectF(const Node& object)>;
  enum class WhenHidden { HideItem, ShapeDecides };

  NativeAnchor(Scheduler& scheduler, Node& object, platform::NativeItem& item, Shape shape = {},
               WhenHidden whenHidden = WhenHidden::HideItem);
  NativeAnchor(const NativeAnchor&) = delete;
  NativeAnchor& operator=(const NativeAnchor&) = delete;
  ~NativeAnchor();

  // Also hands the object's opacity on screen to `apply` whenever it changes (an item that can
  // be drawn see-through fades with its screen).
  void followOpacity(std::function<void(double)> apply);
  // The item hides what is drawn after its object within its frame, as an opaque native field
  // above the display list would (text fields and boxes draw no background of their own, so
  // without this the texts drawn over their object would show through the owner's text).
  // `alsoCovered`: more of the object's own area that is held above the rest (a field's label and
  // background, which belong with the field).
  void coverLaterPainting(Shape alsoCovered = {});
  // Places the item now (also done after every event).
  void follow();
  // Stops following (the item is about to go).
  void release() { frames_.cancel(); }

 private:
  NodeRef<Node> object_;
  platform::NativeItem& item_;
  Shape shape_;
  WhenHidden whenHidden_;
  std::function<void(double)> applyOpacity_;
  double opacity_ = -1;  // none handed on yet
  Subscription frames_;
  bool covers_ = false;
  Shape alsoCovered_;
  // In force while the item shows; the context it was handed to.
  std::shared_ptr<DisplayContext::Cover> cover_;
  DisplayContext* coverContext_ = nullptr;
  void updateCover(Node* object);
};

}  // namespace veyrol::display
