#pragma once
// What every screen is built with: the engine, the runtime that drives the display, and the
// stores. Shared state itself lives in AppState and LocationRecord, never here.

#include "platform/api/engine.h"
#include "platform/display/runtime.h"
#include "store/settings_store.h"

namespace veyrol {

struct ScreenContext {
  platform::Engine& engine;
  display::Runtime& runtime;
  KeyValueFileStore store;
  SettingsStore settings;
};

}  // namespace veyrol
