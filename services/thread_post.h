#pragma once
// Brings a call made on another thread back to the engine's own, where the core runs.

#include <functional>

namespace veyrol::platform {

class ThreadPost {
 public:
  virtual ~ThreadPost() = default;
  // Safe to call from any thread; `fn` runs later on the engine's thread, unless the engine
  // is gone by then.
  virtual void post(std::function<void()> fn) = 0;
};

}  // namespace veyrol::platform
