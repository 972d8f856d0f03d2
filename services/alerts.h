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
  // A compose sheet has a text box under the message (multi-line, editable while `editable`)
  // and a status line under that.
  bool sheet = false;
  std::string text = {};
  bool editable = false;
  std::string status = {};
};

class AlertPresenter {
 public:
  using ButtonListener = std::function<void(int alertId, int buttonIndex)>;
  using TextListener = std::function<void(int alertId, const std::string& text)>;
  virtual ~AlertPresenter() = default;
  // Presses are reported here, from the engine's event loop.
  virtual void setButtonListener(ButtonListener listener) = 0;
  // Edits of a sheet's text box, each with the whole text, from the engine's event loop.
  virtual void setTextListener(TextListener listener) { (void)listener; }
  // Draws the alert on top of everything.
  virtual void present(int alertId, const AlertContent& content) = 0;
  // The open alert's content changed (a sheet's status, buttons, whether the text is editable);
  // the text the owner is typing stays as the engine holds it.
  virtual void update(int alertId, const AlertContent& content) {
    dismiss(alertId);
    present(alertId, content);
  }
  virtual void dismiss(int alertId) = 0;
  // Shows the keyboard's focus on a button of the alert (-1: on none).
  virtual void focusButton(int alertId, int buttonIndex) {
    (void)alertId;
    (void)buttonIndex;
  }
  // Gives the keyboard to the sheet's text box.
  virtual void focusText(int alertId) { (void)alertId; }
};

}  // namespace veyrol::platform
