#pragma once
// The app's request to end: the event loop quits.

#include "services/lifecycle.h"

namespace veyrol::qt {

class QtLifecycle : public platform::Lifecycle {
 public:
  void requestExit() override;
};

}  // namespace veyrol::qt
