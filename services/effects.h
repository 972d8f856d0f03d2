#pragma once
// Particle effects built from a designer file in the app's resources.

#include <memory>
#include <string>

#include "services/native_item.h"

namespace veyrol::platform {

// Plays its effect while it exists and is visible; its frame is the area it emits over. Its
// particles are drawn at its opacity, so they fade with the screen they belong to.
class Emitter : public NativeItem {
 public:
  virtual void setOpacity(double opacity) = 0;
  virtual double opacity() const = 0;
};

class Effects {
 public:
  virtual ~Effects() = default;
  // nullptr when the file is missing or malformed (the engine says why on the console).
  virtual std::unique_ptr<Emitter> loadEmitter(const std::string& designerFile) = 0;
};

}  // namespace veyrol::platform
