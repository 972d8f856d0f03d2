#pragma once
// The in-memory engine: virtual time, a fixed-advance font, and a record of every alert,
// compose sheet and native field the app asked for. Tests and the --headless driver run on it.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/engine.h"
#include "platform/display/render.h"
#include "platform/display/runtime.h"

namespace veyrol::headless {

using namespace veyrol::platform;

class HeadlessEngine;

class HeadlessTextField : public NativeTextField {
 public:
  HeadlessTextField(HeadlessEngine& engine, std::string id, bool multiline);
  ~HeadlessTextField() override;

  void setFrame(const RectF& r) override { frame_ = r; }
  RectF frame() const override { return frame_; }
  void setText(const std::string& t) override { text_ = t; }
  std::string text() const override { return text_; }
  void setPlaceholder(const std::string& t) override { placeholder_ = t; }
  void setKeyboardType(KeyboardType k) override { keyboard_ = k; }
  void setSecure(bool s) override { secure_ = s; }
  void setFont(const std::string& font, double size) override {
    font_ = font;
    fontSize_ = size;
  }
  void setSelection(int start, int end) override {
    selectionStart_ = start;
    selectionEnd_ = end;
  }
  void setListener(Listener l) override { listener_ = std::move(l); }
  bool multiline() const override { return multiline_; }

  const std::string& id() const { return id_; }
  const std::string& placeholder() const { return placeholder_; }
  KeyboardType keyboardType() const { return keyboard_; }
  bool secure() const { return secure_; }
  const std::string& font() const { return font_; }
  double fontSize() const { return fontSize_; }
  int selectionStart() const { return selectionStart_; }
  int selectionEnd() const { return selectionEnd_; }

  // What the owner does with the field.
  void beginEditing();
  void type(const std::string& text);  // the text becomes this, with the change event
  void submit();
  void endEditing();

 private:
  void notifyListener(TextFieldEvent::Phase phase);
  HeadlessEngine& engine_;
  std::string id_;
  bool multiline_;
  RectF frame_;
  std::string text_, placeholder_, font_;
  double fontSize_ = 0;
  KeyboardType keyboard_ = KeyboardType::Default;
  bool secure_ = false;
  int selectionStart_ = 0, selectionEnd_ = 0;
  Listener listener_;
};

struct HeadlessConfig {
  std::filesystem::path documentsDirectory;
  std::filesystem::path assetDirectory;
  std::string platformName = "Linux";
  std::string buildText = "2026.3001";
  double contentWidth = 320, contentHeight = 568;
  double pixelsPerUnit = 2;
  TimeOfDay clockAtLaunch{12, 0, 0};
  bool smsAvailable = true;
};

class HeadlessEngine : public Engine {
 public:
  explicit HeadlessEngine(HeadlessConfig config);

  // Engine
  void writeConsole(std::string_view line) override;
  std::filesystem::path documentsDirectory() const override { return config_.documentsDirectory; }
  std::filesystem::path assetDirectory() const override { return config_.assetDirectory; }
  double nowMs() const override { return now_; }
  TimeOfDay localTimeOfDay() const override;
  DisplayMetrics displayMetrics() const override;
  SystemInfo systemInfo() const override;
  void setStatusBarStyle(StatusBarStyle style) override { statusBarStyle_ = style; }
  Size measureText(const TextStyle& style, std::string_view text, double wrapWidth) const override;
  void showAlert(AlertRequest request) override;
  bool showSmsComposer(const SmsMessage& message) override;
  std::unique_ptr<NativeTextField> createTextField(const std::string& id, bool multiline) override;
  void setKeyboardFocus(NativeTextField* field) override { focus_ = field; }
  void requestExit() override { exitRequested_ = true; }

  // Runs the app's time forward: every timer and every 60 Hz frame due, in time order.
  void advance(display::Runtime& runtime, double ms);

  // What the app asked for.
  struct SmsRecord {
    SmsMessage message;
    bool shown;
  };
  const std::vector<SmsRecord>& smsRequests() const { return sms_; }
  const std::vector<std::string>& consoleLines() const { return console_; }
  const std::deque<AlertRequest>& openAlerts() const { return alerts_; }
  const std::vector<AlertRequest>& alertHistory() const { return alertHistory_; }
  // Presses a button of the alert on top; answers false when there is none or no such button.
  bool pressAlertButton(const std::string& label);
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  bool exitRequested() const { return exitRequested_; }
  NativeTextField* keyboardFocus() const { return focus_; }
  HeadlessTextField* textField(const std::string& id) const;
  const std::vector<HeadlessTextField*>& textFields() const { return fields_; }

  void setSmsAvailable(bool available) { config_.smsAvailable = available; }
  void setContentSize(double width, double height);

  // Lines for scripts: console lines and "@..." event lines, in the order they happen.
  void setOutput(std::function<void(const std::string&)> out) { output_ = std::move(out); }
  void emitEvent(const std::string& line) const {
    if (output_) output_(line);
  }

 private:
  friend class HeadlessTextField;
  HeadlessConfig config_;
  double now_ = 0;
  double nextFrame_ = 0;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
  std::vector<std::string> console_;
  std::vector<SmsRecord> sms_;
  std::deque<AlertRequest> alerts_;
  std::vector<AlertRequest> alertHistory_;
  std::vector<HeadlessTextField*> fields_;
  NativeTextField* focus_ = nullptr;
  bool exitRequested_ = false;
  std::function<void(const std::string&)> output_;
};

using display::quoteText;

}  // namespace veyrol::headless
