#include "screens/screens.h"

#include "base/console.h"
#include "state/myapp.h"
#include "screens/control.h"
#include "screens/mapscene.h"
#include "screens/menu.h"
#include "screens/my_settings.h"
#include "screens/shells.h"

namespace veyrol::screens {

using namespace display;

void logKey(const KeyEvent& event) {
  print("Key '" + event.keyName + "' was pressed " + (event.phase == KeyEvent::Phase::Down ? "down" : "up"));
}

bool backToHome(const KeyEvent& event) {
  logKey(event);
  if (event.keyName != "back") return false;
  // Act once per press, on the release; the press itself is taken too.
  if (event.phase == KeyEvent::Phase::Up && appState().showScreen1) appState().showScreen1();
  return true;
}

std::vector<std::pair<std::string, SceneFactory>> sceneFactories(ScreenContext& context) {
  auto titled = [&context](widgets::NavigationBarOptions (*options)()) {
    return [&context, options](Group& view) -> std::unique_ptr<Scene> {
      return std::make_unique<TitledScreen>(view, context, options());
    };
  };
  return {
      {"menu", [&context](Group& view) -> std::unique_ptr<Scene> { return std::make_unique<Menu>(view, context); }},
      {"control", [&context](Group& view) -> std::unique_ptr<Scene> { return std::make_unique<Control>(view, context); }},
      {"mySettings", [&context](Group& view) -> std::unique_ptr<Scene> { return std::make_unique<MySettings>(view, context); }},
      {"mapscene", [&context](Group& view) -> std::unique_ptr<Scene> { return std::make_unique<MapScene>(view, context); }},
      {"database", titled(&dataBarOptions)},
      {"help", titled(&aboutBarOptions)},
  };
}

}  // namespace veyrol::screens
