#pragma once
// The Home screen: five shortcuts to the other screens, each with an info button.

#include <memory>

#include "runtime/scene_manager.h"
#include "screens/screen_context.h"

namespace veyrol::screens {

struct HomeRow {
  const char* label;  // shown after 35 blanks
  const char* image;
  const char* pressedImage;
  int tab;
  const char* infoId;
  const char* alertTitle;
  const char* alertMessage;
};
const HomeRow (&homeRows())[5];

class Menu : public display::Scene {
 public:
  Menu(display::Group& view, ScreenContext& context);
  void create(const display::SceneParams& params) override;
  void hide(display::Phase phase) override;
  bool backKey(const display::KeyEvent& event) override;

 private:
  void showInfo(const HomeRow& row);
  ScreenContext& context_;
  // Shared with the alert's completion.
  std::shared_ptr<bool> exitAlertOpen_ = std::make_shared<bool>(false);
  // The exit question's answer; leaving the screen cancels it.
  platform::Subscription exitAnswer_;
};

}  // namespace veyrol::screens
