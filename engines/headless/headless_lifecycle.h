#pragma once
// The app's request to end, kept for the driver.

#include "services/lifecycle.h"

namespace veyrol::headless {

class HeadlessLifecycle : public platform::Lifecycle {
 public:
  void requestExit() override { exitRequested_ = true; }
  bool exitRequested() const { return exitRequested_; }

 private:
  bool exitRequested_ = false;
};

}  // namespace veyrol::headless
