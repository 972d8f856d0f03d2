/*
 * Gives each map type its fixed lower-case name, and "standard" for a value outside the enum.
 */
#include "services/map_view.h"

namespace veyrol::platform {

const char* mapTypeName(MapType type) {
  switch (type) {
    case MapType::Standard: return "standard";
    case MapType::Satellite: return "satellite";
    case MapType::Hybrid: return "hybrid";
  }
  return "standard";
}

}  // namespace veyrol::platform
