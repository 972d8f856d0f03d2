/*
 * Loads a particle design into an emitter that enters itself in the effects object's list when
 * built and leaves it when destroyed, so the list holds the living ones. The effects object must
 * therefore outlive its emitters.
 */
#include "base/line_text.h"
#include "engines/headless/headless_effects.h"

namespace veyrol::headless {

using namespace veyrol::platform;

HeadlessEmitter::HeadlessEmitter(HeadlessEffects& effects, std::string designerFile, display::EffectDesign design)
    : effects_(effects), designerFile_(std::move(designerFile)), design_(std::move(design)) {
  effects_.emitters_.push_back(this);
  // Destruction leaves this count alone; it is a running total.
  ++effects_.made_;
}

HeadlessEmitter::~HeadlessEmitter() { std::erase(effects_.emitters_, this); }

std::unique_ptr<Emitter> HeadlessEffects::loadEmitter(const std::string& designerFile) {
  std::string why;
  auto design = display::loadEffectDesign(files_.assetDirectory(), designerFile, why);
  if (!design) {
    console_.writeLine("Effects : cannot load " + plainText(designerFile) + " : " + plainText(why));
    return nullptr;
  }
  return std::make_unique<HeadlessEmitter>(*this, designerFile, std::move(*design));
}

}  // namespace veyrol::headless
