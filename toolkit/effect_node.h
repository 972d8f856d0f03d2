#pragma once
// A particle effect on the display: an object over the area the effect plays from, holding the
// engine's emitter and keeping it there every frame. The emitter lies over the whole display
// list; removing the object (or its screen) removes the effect at once.

#include <memory>
#include <optional>
#include <string>

#include "display/node.h"
#include "runtime/native_anchor.h"
#include "runtime/runtime.h"
#include "services/effects.h"

namespace veyrol::display {

class EffectNode : public Group {
 public:
  // The object is width by height, centred on its position; it takes no touches.
  EffectNode(Runtime& runtime, std::unique_ptr<platform::Emitter> emitter, std::string designerFile, double width,
             double height);
  ~EffectNode() override;

  const std::string& designerFile() const { return designerFile_; }
  // nullptr once the object has left the display.
  platform::Emitter* emitter() const { return emitter_.get(); }
  // Puts the emitter on the object's frame now (it follows by itself every frame).
  void follow();

  // dump: emitter "electrons.json"

 protected:
  void onDetached() override;

 private:
  std::string designerFile_;
  std::unique_ptr<platform::Emitter> emitter_;
  std::optional<NativeAnchor> anchor_;
};

}  // namespace veyrol::display
