#pragma once
// Alerts as records: what is shown, and a press of one of its buttons.

#include <string>
#include <vector>

#include "services/alerts.h"

namespace veyrol::headless {

// Draws nothing; a press is what a click on the dialog's button would report.
class HeadlessAlerts : public platform::AlertPresenter {
 public:
  void setButtonListener(ButtonListener listener) override { listener_ = std::move(listener); }
  void setTextListener(TextListener listener) override { textListener_ = std::move(listener); }
  void present(int alertId, const platform::AlertContent& content) override { shown_.push_back({alertId, content}); }
  void update(int alertId, const platform::AlertContent& content) override;
  void dismiss(int alertId) override;
  void focusButton(int alertId, int buttonIndex) override;
  struct Shown {
    int id;
    platform::AlertContent content;
    int focused = -1;  // the button the keyboard's focus shows on
  };
  const std::vector<Shown>& shown() const { return shown_; }
  // Presses the labelled button of the alert drawn on top; false when there is none.
  bool press(const std::string& label);
  // Types into the text box of the sheet drawn on top (the whole text replaced); false when
  // there is none or it is not editable.
  bool type(const std::string& text);

 private:
  ButtonListener listener_;
  TextListener textListener_;
  std::vector<Shown> shown_;
};

}  // namespace veyrol::headless
