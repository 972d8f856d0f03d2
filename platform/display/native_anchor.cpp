/*
 * Holds a native item to a display object's frame, visibility and opacity, writing to the item
 * only where a value differs.
 */
#include "platform/display/native_anchor.h"

namespace veyrol::display {

NativeAnchor::NativeAnchor(Runtime& runtime, Node& object, platform::NativeItem& item, Shape shape,
                           WhenHidden whenHidden)
    : object_(object.refAs<Node>()), item_(item), shape_(std::move(shape)), whenHidden_(whenHidden) {
  follow();
  frames_ = runtime.afterEachEvent([this] { follow(); });
}

void NativeAnchor::followOpacity(std::function<void(double)> apply) {
  applyOpacity_ = std::move(apply);
  // Node alphas are clamped to 0..1, so -1 matches none and the follow() below hands the current
  // opacity to the new callback at once.
  opacity_ = -1;
  follow();
}

void NativeAnchor::follow() {
  Node* object = object_.get();
  if (!object) {
    // Once the object is gone the subscription ends itself.
    frames_.cancel();
    return;
  }
  RectF frame = shape_ ? shape_(*object) : object->contentBounds();
  if (item_.frame() != frame) item_.setFrame(frame);
  if (whenHidden_ == WhenHidden::HideItem) {
    const bool shown = object->effectivelyVisible();
    if (item_.visible() != shown) item_.setVisible(shown);
  }
  if (applyOpacity_) {
    const double opacity = object->effectiveAlpha();
    if (opacity != opacity_) applyOpacity_(opacity_ = opacity);
  }
}

}  // namespace veyrol::display
