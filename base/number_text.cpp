#include "base/number_text.h"

#include <charconv>
#include <cmath>

namespace veyrol {

std::string numberText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) return "0";  // also -0
  // %.14g picks plain or exponent notation exactly as the owner should read it; to_chars does
  // the same without looking at the locale.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 14);
  if (ec != std::errc{}) return "0";
  return std::string(buffer, end);
}

}  // namespace veyrol
