#pragma once
// Anything the engine lays over the display list: text fields, text boxes, the map view, the
// particle emitter. Frames are in content units; the item goes when its owner drops it.

#include <string>

#include "services/types.h"

namespace veyrol::platform {

class NativeItem {
 public:
  virtual ~NativeItem() = default;
  // Names the item for scripts and accessibility ("numberField", "valueBox", ...).
  virtual const std::string& id() const = 0;
  virtual void setFrame(const RectF& contentRect) = 0;
  virtual RectF frame() const = 0;
  virtual void setVisible(bool visible) = 0;
  virtual bool visible() const = 0;
};

}  // namespace veyrol::platform
