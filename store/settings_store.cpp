#include "store/settings_store.h"

namespace veyrol::store {

const DefaultList& settingsDefaults() {
  // The relay and Start defaults are the text "false", while the Control screen stores booleans:
  // readers see the text until a switch is first flipped.
  static const DefaultList defaults = {
      {"debugMode", "true"},
      {"email", "hello@veyrol.app"},
      {"parkingLevel", 1},
      {"r1", "false"},
      {"r2", "false"},
      {"r3", "false"},
      {"r4", "false"},
      {"S", "false"},
      {"iotSimNo", ""},
      {"locationSosNo", ""},
      {"parkingUpdateNo", ""},
      {"Location", ""},
  };
  return defaults;
}

}  // namespace veyrol::store
