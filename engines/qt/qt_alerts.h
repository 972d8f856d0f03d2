#pragma once
// Alerts as Quick Controls dialogs over the whole window.

#include <QObject>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "services/alerts.h"

namespace veyrol::qt {

class QtEngine;
class AlertBridge;

// Quick Controls dialogs over the whole window.
class QtAlerts : public platform::AlertPresenter {
 public:
  explicit QtAlerts(QtEngine& engine);
  ~QtAlerts() override;
  void setButtonListener(ButtonListener listener) override { listener_ = std::move(listener); }
  void setTextListener(TextListener listener) override { textListener_ = std::move(listener); }
  void update(int alertId, const platform::AlertContent& content) override;
  void focusText(int alertId) override;
  // The sheet's text box on top, or nullptr; whether it has the keyboard.
  QObject* sheetText() const;
  bool typing() const;
  void present(int alertId, const platform::AlertContent& content) override;
  void dismiss(int alertId) override;
  void focusButton(int alertId, int buttonIndex) override;

  int openCount() const { return static_cast<int>(open_.size()); }
  // Whether the top dialog has been on screen: a key the owner pressed before it appeared
  // was meant for what lay beneath, never for its buttons.
  bool topDrawn() const;
  QObject* topDialog() const;
  // The button of the top dialog that shows the keyboard's focus, or nullptr.
  QObject* focusedButton() const;
  // Clicks the labelled button of the dialog on top, as the owner would; false when none.
  bool click(const std::string& label);

 private:
  struct Open;
  void pressed(int alertId, int index);
  void edited(int alertId, const std::string& text);
  void setContent(QObject& dialog, const platform::AlertContent& content);
  QtEngine& engine_;
  ButtonListener listener_;
  TextListener textListener_;
  std::vector<std::unique_ptr<Open>> open_;
};

}  // namespace veyrol::qt
