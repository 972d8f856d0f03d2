#pragma once
// The one way a result that comes later reaches the core: the engine hands the handler to the
// sink from its own event loop, never inside the call that asked. The sink runs it and then
// finishes the event as a touch does (posted work, deferred removals, a repaint).

#include <functional>

namespace veyrol::platform {

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void deliver(std::function<void()> handler) = 0;
};

}  // namespace veyrol::platform
