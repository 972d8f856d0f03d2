/*
 * Builds a plain screen from a background and a navigation bar: the option functions at the end
 * supply a bar's look, the constructor keeps it, and create() turns it into nodes.
 */
#include "screens/shells.h"

#include "state/myapp.h"
#include "screens/screens.h"

namespace veyrol::screens {

using namespace display;

TitledScreen::TitledScreen(Group& view, ScreenContext& context, widgets::NavigationBarOptions bar)
    : Scene(view), context_(context), bar_(std::move(bar)) {}

void TitledScreen::create(const SceneParams& params) {
  Runtime& runtime = context_.runtime;
  const double w = runtime.contentWidth(), h = runtime.contentHeight();
  auto& background = view().add<RectNode>(w, h);
  background.setPosition(w / 2, h / 2);
  background.setFillColor({0.96, 0.96, 0.96, 1});
  background.setTouchHandler([](const TouchEvent&) { return true; });
  // A pageTitle parameter must replace the stored title before the bar is built from bar_; it
  // stays there for a later create() that brings none.
  if (auto it = params.find("pageTitle"); it != params.end()) bar_.title = it->second;
  navigationBar_ = &view().add<widgets::NavigationBar>(runtime, bar_);
}

bool TitledScreen::backKey(const KeyEvent& event) { return backToHome(event); }

static widgets::NavigationBarOptions bar(const char* title, Color color, std::optional<std::string> font,
                                         double fontSize = 18, double height = 50) {
  widgets::NavigationBarOptions o;
  o.title = title;
  o.titleColor = {1, 1, 1, 1};
  o.backgroundColor = color;
  o.font = std::move(font);
  o.fontSize = fontSize;
  o.height = height;
  return o;
}

widgets::NavigationBarOptions dataBarOptions() {
  // The .0 keeps the division out of integers, where 94 / 255 would be 0; here it gives about
  // 0.37.
  return bar("Veyrol Data", {94 / 255.0, 151 / 255.0, 161 / 255.0, 1}, std::string(platform::kSystemFont));
}
widgets::NavigationBarOptions aboutBarOptions() {
  return bar("About Veyrol", {0.45, 0.45, 0.95, 1}, "HelveticaNeue");
}

}  // namespace veyrol::screens
