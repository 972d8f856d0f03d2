/*
 * Keeps the run's single state, built on first use, and reads screen switches and debug values.
 */
#include "state/myapp.h"

namespace veyrol {

// The function pointed to is empty until its switch is set, so a non-null answer alone does not
// make it callable.
const std::function<bool()>* AppState::showScreen(int n) const {
  switch (n) {
    case 1: return &showScreen1;
    case 2: return &showScreen2;
    case 3: return &showScreen3;
    case 4: return &showScreen4;
    case 5: return &showScreen5;
    case 6: return &showScreen6;
  }
  return nullptr;
}

AppState& appState() {
  static AppState state;
  return state;
}

bool diagnosticsOn(const nlohmann::json& debugMode) {
  // The type test comes first because get<bool>() throws on a non-boolean; 0 and "false" therefore
  // count as on.
  return !(debugMode.is_null() || (debugMode.is_boolean() && !debugMode.get<bool>()));
}

}  // namespace veyrol
