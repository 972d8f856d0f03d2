#pragma once
// Native alerts. The core keeps the stack of open alerts and decides what a press or the back
// key does; an engine only draws them and reports which button the owner pressed.

#include <functional>
#include <string>
#include <vector>

namespace veyrol::platform {

struct AlertContent {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
};

class AlertPresenter {
 public:
  using ButtonListener = std::function<void(int alertId, int buttonIndex)>;
  virtual ~AlertPresenter() = default;
  // Presses are reported here, from the engine's event loop.
  virtual void setButtonListener(ButtonListener listener) = 0;
  // Draws the alert on top of everything.
  virtual void present(int alertId, const AlertContent& content) = 0;
  virtual void dismiss(int alertId) = 0;
  // Shows the keyboard's focus on a button of the alert (-1: on none).
  virtual void focusButton(int alertId, int buttonIndex) {
    (void)alertId;
    (void)buttonIndex;
  }
};

}  // namespace veyrol::platform
