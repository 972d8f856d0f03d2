#pragma once
// Module init: the defaults of settings.json, then the notebook from data.json.

#include "store/key_value_file_store.h"

namespace veyrol::init {

void run(const store::KeyValueFileStore& store);

}  // namespace veyrol::init
