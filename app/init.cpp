#include "app/init.h"

#include "base/console.h"
#include "state/myapp.h"
#include "store/settings_store.h"
#include "store/user_data_store.h"

namespace veyrol::init {

void run(const KeyValueFileStore& store) {
  reallyPrint("In init.run : Registering default settings...");
  SettingsStore settings(store);
  for (const auto& [key, value] : settingsDefaults()) settings.registerDefault(key, value);
  UserDataStore(store, appState()).loadNotebook();
}

}  // namespace veyrol::init
