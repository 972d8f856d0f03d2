#pragma once
// The engine of the Qt window: the sibling of the headless engine, on Qt's clock, fonts, Quick
// Controls fields and dialogs, and the desktop's SMS handler.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/engine.h"

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace veyrol::qt {

using namespace veyrol::platform;

class QtEngine;
class FieldBridge;
class AlertBridge;

// Puts an item of the overlay over a box of the content area (content units to window pixels).
// Text fields use it; the map view and the particle emitter will too.
void placeOnOverlay(QQuickItem& item, const RectF& contentRect, double scale);

struct QtEngineConfig {
  std::filesystem::path documentsDirectory;  // empty: the platform's app data folder for "Veyrol"
  std::filesystem::path assetDirectory;
  double scale = 1;             // window pixels per content unit
  double statusBarHeight = 20;  // content units; a desktop has none, the layouts expect a phone's
};

// A Quick Controls TextField (or TextArea) on the overlay above the stage.
class QtTextField : public NativeTextField {
 public:
  QtTextField(QtEngine& engine, std::string id, bool multiline, QQuickItem* item, FieldBridge* bridge);
  ~QtTextField() override;

  void setFrame(const RectF& contentRect) override;
  RectF frame() const override { return frame_; }
  void setText(const std::string& text) override;
  std::string text() const override;
  void setPlaceholder(const std::string& text) override;
  void setKeyboardType(KeyboardType type) override;
  void setSecure(bool secure) override;
  void setFont(const std::string& font, double nativeSize) override;
  void setSelection(int start, int end) override;
  void setListener(Listener listener) override { listener_ = std::move(listener); }
  bool multiline() const override { return multiline_; }

  const std::string& id() const { return id_; }
  QQuickItem* item() const { return item_; }

 private:
  friend class QtEngine;
  void post(TextFieldEvent::Phase phase);
  QtEngine& engine_;
  std::string id_;
  bool multiline_;
  QPointer<QQuickItem> item_;
  FieldBridge* bridge_;
  RectF frame_;
  Listener listener_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

class QtEngine : public Engine {
 public:
  // Fields go on the overlay, alerts over the whole window; both are made by the QML engine.
  QtEngine(QQuickWindow& window, QQmlEngine& qml, QQuickItem& overlay, QtEngineConfig config);
  ~QtEngine() override;

  void writeConsole(std::string_view line) override;
  std::filesystem::path documentsDirectory() const override { return documents_; }
  std::filesystem::path assetDirectory() const override { return config_.assetDirectory; }
  double nowMs() const override;
  TimeOfDay localTimeOfDay() const override;
  DisplayMetrics displayMetrics() const override;
  SystemInfo systemInfo() const override;
  void setStatusBarStyle(StatusBarStyle style) override { statusBarStyle_ = style; }
  Size measureText(const TextStyle& style, std::string_view text, double wrapWidth) const override;
  void showAlert(AlertRequest request) override;
  bool showSmsComposer(const SmsMessage& message) override;
  std::unique_ptr<NativeTextField> createTextField(const std::string& id, bool multiline) override;
  void setKeyboardFocus(NativeTextField* field) override;
  void requestExit() override;

  // Runs after each native event (a field's edit, an alert's button) reached the app.
  void setEventHook(std::function<void()> hook) { eventHook_ = std::move(hook); }
  // Replaces the desktop hand-over of sms: URIs.
  void setSmsHandOver(std::function<bool(const QByteArray& uri)> handOver) { smsHandOver_ = std::move(handOver); }
  // Compiles the QML of fields and alerts now rather than at their first use.
  void preloadComponents();

  double scale() const { return config_.scale; }
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }

  // What is on screen, for tests and scripted runs.
  QtTextField* textField(const std::string& id) const;
  const std::vector<QtTextField*>& textFields() const { return fields_; }
  int openAlertCount() const { return static_cast<int>(alerts_.size()); }
  QObject* topAlert() const;
  // Presses a button of the alert on top, as a click would; false when there is none.
  bool pressAlertButton(const std::string& label);
  // The back key on an open alert: it closes the alert by its "Cancel" button, or by its only
  // button; an alert with other choices stays. Answers whether an alert was open.
  bool backKeyOnAlert();

 private:
  friend class QtTextField;
  struct OpenAlert;
  QQmlComponent& component(std::unique_ptr<QQmlComponent>& slot, const char* url);
  void deliver(std::function<void()> fn);  // later, on the event loop, then the event hook
  void alertButtonPressed(OpenAlert* alert, int index);

  QQuickWindow& window_;
  QQmlEngine& qml_;
  QQuickItem& overlay_;
  QtEngineConfig config_;
  std::filesystem::path documents_;
  QElapsedTimer clock_;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
  std::unique_ptr<QQmlComponent> fieldComponent_, boxComponent_, alertComponent_;
  std::vector<QtTextField*> fields_;
  std::vector<std::unique_ptr<OpenAlert>> alerts_;
  std::function<void()> eventHook_;
  std::function<bool(const QByteArray&)> smsHandOver_;
  QObject context_;  // queued deliveries die with the engine
};

}  // namespace veyrol::qt
