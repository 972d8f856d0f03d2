/*
 * Keeps one process-wide widget theme in a function-local static, Flat until something sets it;
 * setter and getter share the same reference.
 */
#include "platform/display/theme.h"

namespace veyrol::display {

namespace {
WidgetTheme& current() {
  static WidgetTheme theme = WidgetTheme::Flat;
  return theme;
}
}  // namespace

void setWidgetTheme(WidgetTheme theme) { current() = theme; }
WidgetTheme widgetTheme() { return current(); }
std::string themeName(WidgetTheme theme) {
  return theme == WidgetTheme::Flat ? "widget_theme_flat" : "widget_theme_older";
}

}  // namespace veyrol::display
