#pragma once
// Start-up and the app's wiring: the stores, the shared records, the scenes, the tab bar and
// the splash, on whichever engine main picked.

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "app/navigation.h"
#include "display/theme.h"
#include "runtime/scene_manager.h"
#include "screens/screen_context.h"

namespace veyrol {

struct ThemeChoice {
  display::WidgetTheme theme;
  std::string font;
};
// The flat theme, except the older one where the platform's build number (its build text's
// 6th to 12th characters) is below 1206; "Droid Sans" on Android, else "HelveticaNeue-Light".
ThemeChoice chooseThemeAndFont(const std::string& platformName, const std::string& buildText);

class App {
 public:
  explicit App(display::Runtime& runtime);
  ~App();

  // Runs start-up once: stores, records, theme, tab bar, splash.
  void start();

  display::SceneManager& scenes() { return *scenes_; }
  Navigation& navigation() { return *navigation_; }
  ScreenContext& context() { return context_; }
  // The window changed size.
  void resized();

 private:
  void registerScenes();
  bool backKey(const display::KeyEvent& event);

  // Both store files are written through it; drained before the app ends.
  std::shared_ptr<store::FileWriter> writer_;
  ScreenContext context_;
  // Caches the notebook's values and frees the rest of data.json's parse once the first frame
  // is out rather than before.
  display::Subscription releaseSpent_;
  platform::Subscription lateFailure_;
  display::Group* scenesLayer_;
  display::Group* tabLayer_;
  display::Group* overlay_;
  std::unique_ptr<display::SceneManager> scenes_;
  std::unique_ptr<Navigation> navigation_;
};

}  // namespace veyrol
