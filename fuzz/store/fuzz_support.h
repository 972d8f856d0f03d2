#pragma once
// What the fuzz targets share: a check that stops the run loudly, so libFuzzer keeps the input.

#include <string_view>

namespace veyrol::fuzz {

// Prints `what` and aborts unless `holds`.
void require(bool holds, std::string_view what);

}  // namespace veyrol::fuzz
