#include "app/init.h"

#include "base/console.h"
#include "state/myapp.h"
#include "store/settings_store.h"
#include "store/user_data_store.h"

namespace veyrol::init {

namespace {

// Said once per run: every change of a read-only file is refused, and the owner should know
// before the first one is.
void sayIfReadOnly(const store::KeyValueFileStore& store, std::string_view file) {
  std::string reason;
  if (store.isReadOnly(file, &reason))
    reallyPrint("In init.run : " + reason + ": running without saving changes to it");
}

}  // namespace

void run(const store::KeyValueFileStore& store) {
  reallyPrint("In init.run : Registering default settings...");
  store::SettingsStore settings(store);
  sayIfReadOnly(store, store::kSettingsFileName);
  settings.registerDefaults(store::settingsDefaults());  // one replacement for all of them
  sayIfReadOnly(store, store::kUserDataFileName);
  store::UserDataStore(store, appState()).loadNotebook();
}

}  // namespace veyrol::init
