#pragma once
// The tab bar, the six screen switches and the splash.

#include <string>

#include "runtime/scene_manager.h"

namespace veyrol {

// The scene of each tab, from 1.
const std::string& sceneOfTab(int n);

class Navigation {
 public:
  Navigation(display::Runtime& runtime, display::SceneManager& scenes, display::Group& tabLayer,
             display::Group& overlay);

  // Defines AppState's showScreen1..6 and builds its tab bar.
  void buildTabBar();
  // The splash over everything for 1500 ms from the first frame on screen, then the Home screen.
  void showSplash();
  bool splashUp() const { return splash_ != nullptr; }
  // Lays the tab bar and the splash out again for a new content size.
  void relayout();

  bool showScreen(int n);

 private:
  display::Runtime& runtime_;
  display::SceneManager& scenes_;
  display::Group& tabLayer_;
  display::Group& overlay_;
  display::Group* splash_ = nullptr;
  display::Subscription splashShown_;
  display::Subscription splashTimer_;
};

}  // namespace veyrol
