#include "app/init.h"

#include "base/console.h"
#include "base/free_memory.h"
#include "state/myapp.h"
#include "store/settings_store.h"
#include "store/user_data_store.h"

namespace veyrol::init {

void run(const KeyValueFileStore& store) {
  reallyPrint("In init.run : Registering default settings...");
  SettingsStore settings(store);
  settings.registerDefaults(settingsDefaults());  // one replacement for all of them
  UserDataStore(store, appState()).loadNotebook();
  // A big notebook's file was parsed whole to load it; the cache keeps far less than that.
  returnFreedMemory();
}

}  // namespace veyrol::init
