#pragma once
// The widget themes: the flat look, or the older look with gradients and bevels. The theme in
// force belongs to the runtime (Runtime::theme()).

#include <string>

namespace veyrol::display {

enum class WidgetTheme { Flat, Older };

std::string themeName(WidgetTheme theme);

}  // namespace veyrol::display
