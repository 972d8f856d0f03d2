#pragma once
// A symbol of a library opened with dlopen, into a function pointer of its own type.

#include <dlfcn.h>

namespace veyrol::qt {

template <typename Function>
bool findSymbol(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  return function != nullptr;
}

}  // namespace veyrol::qt
