#pragma once
// Ending the app at the owner's request (the exit question on Home).

namespace veyrol::platform {

class Lifecycle {
 public:
  virtual ~Lifecycle() = default;
  virtual void requestExit() = 0;
};

}  // namespace veyrol::platform
