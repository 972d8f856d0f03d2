#include "store/notebook.h"

#include "store/json_values.h"

namespace veyrol::store {

std::string Notebook::valueText(const CachedValue& value) const {
  if (const auto* stored = std::get_if<nlohmann::json>(&value)) return store::valueText(*stored);
  return store::valueText(keys.toJson());
}

}  // namespace veyrol::store
