/*
 * Any theme other than Flat gets the older look's name.
 */
#include "display/theme.h"

namespace veyrol::display {

std::string themeName(WidgetTheme theme) {
  return theme == WidgetTheme::Flat ? "widget_theme_flat" : "widget_theme_older";
}

}  // namespace veyrol::display
