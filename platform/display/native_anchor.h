#pragma once
// Keeps a native item on a display object's on-screen frame after every event: the text fields, the
// map view and the particle emitter lie over the part of the display list they belong to and
// follow it when it moves. While the object is hidden the item is hidden too, unless the shape
// places it itself (a text field goes off the top of the screen, keeping its text and focus).

#include <functional>

#include "platform/api/native_item.h"
#include "platform/display/runtime.h"

namespace veyrol::display {

class NativeAnchor {
 public:
  // The item's frame in content units for the object (by default the object's on-screen box).
  using Shape = std::function<RectF(const Node& object)>;
  enum class WhenHidden { HideItem, ShapeDecides };

  NativeAnchor(Runtime& runtime, Node& object, platform::NativeItem& item, Shape shape = {},
               WhenHidden whenHidden = WhenHidden::HideItem);
  NativeAnchor(const NativeAnchor&) = delete;
  NativeAnchor& operator=(const NativeAnchor&) = delete;

  // Also hands the object's opacity on screen to `apply` whenever it changes (an item that can
  // be drawn see-through fades with its screen).
  void followOpacity(std::function<void(double)> apply);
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
};

}  // namespace veyrol::display
