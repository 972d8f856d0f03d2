/*
 * Connects the tab bar, the six screens and the splash through one tab number, from 1 to 6.
 * buildTabBar publishes a switch function per screen in AppState and gives the same functions to
 * the tabs; each ends in showScreen, which marks the tab and changes the scene. The splash's timer
 * also reaches Home through AppState, so buildTabBar has to run before it fires.
 */
#include "app/navigation.h"

#include <array>

#include "state/myapp.h"

namespace veyrol {

using namespace display;

namespace {
struct TabEntry {
  const char* label;
  const char* normalIcon;
  const char* selectedIcon;
  std::string scene;
};

// The position is the tab number less one. A new order also affects the test for 4 in showScreen,
// and a new count the literal 6 in the loops and range checks.
const std::array<TabEntry, 6>& tabEntries() {
  static const std::array<TabEntry, 6> entries{{
      {"Home", "drawable-xhdpi/Home-Menu-grey.png", "drawable-xhdpi/Home-Menu-black.png", "menu"},
      {"Control", "drawable-xhdpi/control-grey.png", "drawable-xhdpi/control-black.png", "control"},
      {"Settings", "drawable-xhdpi/settings-grey.png", "drawable-xhdpi/settings-black.png", "mySettings"},
      {"Map", "drawable-xhdpi/map-grey.png", "drawable-xhdpi/map-black.png", "mapscene"},
      {"Data", "drawable-xhdpi/database_64px-grey.png", "drawable-xhdpi/database_64px-black.png", "database"},
      {"About", "drawable-xhdpi/info_94px-grey.png", "drawable-xhdpi/info_94px-black.png", "help"},
  }};
  return entries;
}

constexpr double kTabBarHeight = 50;
}  // namespace

const std::string& sceneOfTab(int n) {
  // Static, because the function returns a reference that must outlive the call.
  static const std::string none;
  if (n < 1 || n > 6) return none;
  return tabEntries()[n - 1].scene;
}

Navigation::Navigation(Runtime& runtime, SceneManager& scenes, Group& tabLayer, Group& overlay)
    : runtime_(runtime), scenes_(scenes), tabLayer_(tabLayer), overlay_(overlay) {}

bool Navigation::showScreen(int n) {
  AppState& app = appState();
  if (app.tabBar) app.tabBar->setSelected(n);
  scenes_.removeHidden();
  SceneManager::GotoOptions options;
  options.crossFadeMs = 250;
  // 4 is the Map tab in the table above; only that scene gets a title.
  if (n == 4) options.params["pageTitle"] = "Veyrol Map";
  scenes_.gotoScene(sceneOfTab(n), options);
  return true;
}

void Navigation::buildTabBar() {
  AppState& app = appState();
  // The lambdas hold this, so the Navigation must outlive any call made through AppState.
  app.showScreen1 = [this] { return showScreen(1); };
  app.showScreen2 = [this] { return showScreen(2); };
  app.showScreen3 = [this] { return showScreen(3); };
  app.showScreen4 = [this] { return showScreen(4); };
  app.showScreen5 = [this] { return showScreen(5); };
  app.showScreen6 = [this] { return showScreen(6); };

  TabBarOptions options;
  options.top = runtime_.contentHeight() - kTabBarHeight;
  options.width = runtime_.contentWidth();
  options.height = kTabBarHeight;
  options.background = "images/tabBarBg7.png";
  options.frameLeft = "images/tabBar_tabSelectedLeft7.png";
  options.frameMiddle = "images/tabBar_tabSelectedMiddle7.png";
  options.frameRight = "images/tabBar_tabSelectedRight7.png";
  options.frameWidth = 20;
  options.frameHeight = 50;
  for (int n = 1; n <= 6; ++n) {
    const TabEntry& e = tabEntries()[n - 1];
    // app.showScreen(n) is dereferenced here, so the six functions have to be set before this
    // loop.
    options.tabs.push_back({e.label, e.normalIcon, e.selectedIcon, *app.showScreen(n)});
  }
  app.tabBar = &tabLayer_.add<TabBar>(runtime_.displayContext(), runtime_.events(), options);
}

// With a content height of 568 and a keyboard covering 200, the bar's top is 568 - 200 - 50 = 318.
void Navigation::relayout() {
  AppState& app = appState();
  // Above a phone keyboard while one is up, so the owner can always leave the screen.
  if (app.tabBar)
    app.tabBar->layout(runtime_.contentHeight() - runtime_.keyboardCover() - kTabBarHeight, runtime_.contentWidth());
  if (splash_) {
    double w = runtime_.contentWidth(), h = runtime_.contentHeight();
    // Relies on the order in which showSplash adds the children: the cover first, then the image.
    // The cast is unchecked.
    auto& cover = static_cast<RectNode&>(*splash_->children()[0]);
    cover.setSize(w, h);
    cover.setPosition(w / 2, h / 2);
    // The image keeps its 320 by 480 size and is only centred again.
    splash_->children()[1]->setPosition(w / 2, h / 2);
  }
}

void Navigation::showSplash() {
  double w = runtime_.contentWidth(), h = runtime_.contentHeight();
  splash_ = &overlay_.add<Group>();
  auto& cover = splash_->add<RectNode>(w, h);
  cover.setFillColor({1, 1, 1, 1});
  cover.setPosition(w / 2, h / 2);
  // The splash covers the tab bar too: touches during it go nowhere.
  cover.setTouchHandler([](const TouchEvent&) { return true; });
  splash_->add<ImageNode>("Splash.jpg", 320, 480).setPosition(w / 2, h / 2);
  splashTimer_ = runtime_.after(1500, [this] {
    splash_->removeSelf();
    // Cleared before Home is shown, so splashUp() is already false during the switch and relayout
    // no longer touches the removed group.
    splash_ = nullptr;
    auto& show = appState().showScreen1;
    if (show) show();
  });
}

}  // namespace veyrol
