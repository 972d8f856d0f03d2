/*
 * Holds what the screens share: the key log, the back key's way home, and the table that pairs
 * each scene's name with the function that builds it.
 */
#include "screens/screens.h"

#include "base/console.h"
#include "state/myapp.h"
#include "screens/control.h"
#include "screens/database.h"
#include "screens/mapscene.h"
#include "screens/help.h"
#include "screens/menu.h"
#include "screens/my_settings.h"

namespace veyrol::screens {

using namespace display;

void logKey(const KeyEvent& event) {
  print("Key '" + event.keyName + "' was pressed " + (event.phase == KeyEvent::Phase::Down ? "down" : "up"));
}

// Returns true when the key was taken. Other keys are logged and refused; a back press is taken
// even if no home opener has been set.
bool backToHome(const KeyEvent& event) {
  logKey(event);
  if (event.keyName != "back") return false;
  // Act once per press, on the press; its release is taken too.
  if (event.phase == KeyEvent::Phase::Down && appState().showScreen1) appState().showScreen1();
  return true;
}

// The factories keep a reference to the context and pass it on to each screen, so it must outlive
// both.
std::vector<std::pair<std::string, SceneFactory>> sceneFactories(ScreenContext& context) {
  return {
      {"menu", [&context](Group& view) -> std::unique_ptr<Scene> { return std::make_unique<Menu>(view, context); }},
      {"control", [&context](Group& view) -> std::unique_ptr<Scene> { return std::make_unique<Control>(view, context); }},
      {"mySettings", [&context](Group& view) -> std::unique_ptr<Scene> { return std::make_unique<MySettings>(view, context); }},
      {"mapscene", [&context](Group& view) -> std::unique_ptr<Scene> { return std::make_unique<MapScene>(view, context); }},
      {"database", [&context](Group& view) -> std::unique_ptr<Scene> { return std::make_unique<Database>(view, context); }},
      {"help", [&context](Group& view) -> std::unique_ptr<Scene> { return std::make_unique<Help>(view, context); }},
  };
}

}  // namespace veyrol::screens
