#pragma once
// Module init: the defaults of settings.json, then the notebook from data.json.

#include "store/key_value_file_store.h"

#include <nlohmann/json.hpp>

namespace veyrol::init {

// Answers what is left of data.json's record once the notebook has its values (see
// UserDataStore::loadNotebook); dropping it and then returnFreedMemory() gives the parse's
// memory back.
nlohmann::json run(const store::KeyValueFileStore& store);

}  // namespace veyrol::init
