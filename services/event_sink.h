#pragma once
// The one way a result that comes later reaches the core: the engine hands the handler to the
// sink from its own event loop, never inside the call that asked. The sink runs it and then
// finishes the event as a touch does (posted work, deferred removals, a repaint).

#include <functional>

#include "services/native_input.h"

namespace veyrol::platform {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void deliver(std::function<void()> handler) = 0;
  // An editing event of a native field or box, handed over as any later result is. The core
  // decides when and in what order the item's listener hears it, so that the fields of every
  // engine report alike; this plain sink passes it straight on.
  virtual void deliverFieldEvent(NativeTextInput& item, const TextFieldEvent& event) {
    deliver([&item, event, alive = item.lifetime()] {
      if (!alive.expired()) item.hear(event);
    });
  }
};

}  // namespace veyrol::platform
