#pragma once
// Module init: the defaults of settings.json, then the notebook from data.json.

#include "store/key_value_file_store.h"

#include <nlohmann/json.hpp>

namespace veyrol::init {

// The notebook's values wait in data.json's record until the cache is first used (see
// UserDataStore::loadNotebook); the notebook's fillCache takes them and hands back the rest of
// the parse, and dropping that and then returnFreedMemory() gives its memory back.
void run(const store::KeyValueFileStore& store);

}  // namespace veyrol::init
