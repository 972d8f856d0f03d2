#pragma once
// The widget theme in force: the flat look, or the older look with gradients and bevels.

#include <string>

namespace veyrol::display {

enum class WidgetTheme { Flat, Older };

void setWidgetTheme(WidgetTheme theme);
WidgetTheme widgetTheme();
inline bool isFlatTheme() { return widgetTheme() == WidgetTheme::Flat; }
std::string themeName(WidgetTheme theme);

}  // namespace veyrol::display
