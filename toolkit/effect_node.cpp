#include "toolkit/effect_node.h"

namespace veyrol::display {

EffectNode::EffectNode(Runtime& runtime, std::unique_ptr<platform::Emitter> emitter, std::string designerFile,
                       double width, double height)
    : designerFile_(std::move(designerFile)), emitter_(std::move(emitter)) {
  // The area it plays over: seen by nothing, touched by nothing.
  auto& area = add<RectNode>(width, height);
  area.setAlpha(0);
  if (emitter_) {
    anchor_.emplace(runtime.scheduler(), *this, *emitter_);
    anchor_->followOpacity([emitter = emitter_.get()](double opacity) { emitter->setOpacity(opacity); });
  }
}

EffectNode::~EffectNode() { onDetached(); }

void EffectNode::follow() {
  if (anchor_) anchor_->follow();
}

void EffectNode::onDetached() {
  // Off the display the effect stops at once, not after the event.
  if (anchor_) anchor_->release();
  anchor_.reset();
  emitter_.reset();
}

}  // namespace veyrol::display
