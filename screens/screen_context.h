#pragma once
// What every screen is built with: the runtime that drives the display and reaches the
// engine's services, and the stores. Shared state itself lives in AppState and LocationRecord,
// never here.

#include "runtime/runtime.h"
#include "store/settings_store.h"

namespace veyrol {

struct ScreenContext {
  display::Runtime& runtime;
  store::KeyValueFileStore store;
  store::SettingsStore settings;
};

}  // namespace veyrol
