#pragma once
// AppState: the process-wide record of the run. The notebook view (userSettings, keys,
// numKeys), the widget theme and font, the tab bar and the six screen switches.

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "display/theme.h"
#include "store/notebook.h"
#include "toolkit/tab_bar.h"

namespace veyrol {

struct AppState : store::Notebook {
  display::WidgetTheme theme = display::WidgetTheme::Flat;
  std::string font;
  display::TabBar* tabBar = nullptr;
  std::function<bool()> showScreen1, showScreen2, showScreen3, showScreen4, showScreen5, showScreen6;

  // showScreen1..6 by number; nullptr outside 1..6.
  const std::function<bool()>* showScreen(int n) const;
};

AppState& appState();

// Whether a debugMode value turns diagnostic output on: only nothing or false turn it off.
bool diagnosticsOn(const nlohmann::json& debugMode);

}  // namespace veyrol
