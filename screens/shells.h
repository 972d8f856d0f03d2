/*
 * Declares a screen set up in two steps: the constructor stores the context and the bar's options,
 * then create() builds the nodes from them.
 */
#pragma once
// Screens that so far show only their title bar.

#include "screens/screen_context.h"
#include "platform/display/scene_manager.h"
#include "widgets/navigation_bar.h"

namespace veyrol::screens {

class TitledScreen : public display::Scene {
 public:
  TitledScreen(display::Group& view, ScreenContext& context, widgets::NavigationBarOptions bar);
  void create(const display::SceneParams& params) override;
  bool backKey(const display::KeyEvent& event) override;

 protected:
  // Held by reference, so the context must outlive the screen.
  ScreenContext& context_;
  widgets::NavigationBarOptions bar_;
  // Null until create() runs.
  widgets::NavigationBar* navigationBar_ = nullptr;
};

widgets::NavigationBarOptions dataBarOptions();
widgets::NavigationBarOptions aboutBarOptions();

}  // namespace veyrol::screens
