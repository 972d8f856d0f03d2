/*
 * Copies a display object's frame, visibility and opacity onto a native item, writing only what
 * differs. The constructor places the item once and then has follow() run after each event;
 * coverLaterPainting() and followOpacity() switch on further work and call follow() so that it
 * takes effect at once.
 */
#include "runtime/native_anchor.h"

namespace veyrol::display {

NativeAnchor::NativeAnchor(Scheduler& scheduler, Node& object, platform::NativeItem& item, Shape shape,
                           WhenHidden whenHidden)
    : object_(object.refAs<Node>()), item_(item), shape_(std::move(shape)), whenHidden_(whenHidden) {
  follow();
  frames_ = scheduler.afterEachEvent([this] { follow(); });
}

NativeAnchor::~NativeAnchor() {
  // What the item hid shows again; only while the tree it covered is still there.
  Node* object = object_.get();
  if (cover_ && object && object->context() == coverContext_) coverContext_->markArea(cover_->frame);
}

void NativeAnchor::coverLaterPainting(Shape alsoCovered) {
  covers_ = true;
  alsoCovered_ = std::move(alsoCovered);
  follow();
}

void NativeAnchor::updateCover(Node* object) {
  DisplayContext* context = object ? object->context() : nullptr;
  const bool inForce = context && item_.visible() && object->effectivelyVisible();
  if (cover_ && (!inForce || context != coverContext_)) {
    // The stored context is a raw pointer, so it is used only while the object still belongs to
    // it.
    if (object && context == coverContext_) coverContext_->markArea(cover_->frame);
    cover_.reset();
    coverContext_ = nullptr;
  }
  if (!inForce) return;
  const RectF frame = alsoCovered_ ? unite(item_.frame(), alsoCovered_(*object)) : item_.frame();
  if (!cover_) {
    cover_ = std::make_shared<DisplayContext::Cover>(DisplayContext::Cover{object->refAs<Node>(), frame});
    coverContext_ = context;
    context->addCover(cover_);
  } else if (cover_->frame != frame) {
    // Old and new areas both need repainting: a cover 100 wide that moves from x = 0 to x = 50
    // uncovers 0 to 50 and newly hides 100 to 150.
    context->markArea(cover_->frame);
    cover_->frame = frame;
    context->markArea(frame);
  }
}

void NativeAnchor::followOpacity(std::function<void(double)> apply) {
  applyOpacity_ = std::move(apply);
  // No real opacity equals -1, so a newly set callback gets the current value straight away.
  opacity_ = -1;
  follow();
}

void NativeAnchor::follow() {
  Node* object = object_.get();
  if (!object) {
    frames_.cancel();
    cover_.reset();
    return;
  }
  RectF frame = shape_ ? shape_(*object) : object->contentBounds();
  if (item_.frame() != frame) item_.setFrame(frame);
  if (whenHidden_ == WhenHidden::HideItem) {
    const bool shown = object->effectivelyVisible();
    if (item_.visible() != shown) item_.setVisible(shown);
  }
  if (covers_) updateCover(object);
  if (applyOpacity_) {
    const double opacity = object->effectiveAlpha();
    if (opacity != opacity_) applyOpacity_(opacity_ = opacity);
  }
}

}  // namespace veyrol::display
