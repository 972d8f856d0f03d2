/*
 * Ends the process at the first failed check.
 */
#include "fuzz/store/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

namespace veyrol::fuzz {

void require(bool holds, std::string_view what) {
  if (holds) return;
  // The view may lack a closing NUL, so its size bounds the print.
  std::fprintf(stderr, "invariant broken: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace veyrol::fuzz
