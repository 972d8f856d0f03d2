#pragma once
// Numbers as the owner reads them: at most 14 significant digits, no trailing zeros, exponent
// form only below 1e-4 or from 1e14 up. Independent of the process locale.

#include <string>

namespace veyrol {

std::string numberText(double value);

}  // namespace veyrol
