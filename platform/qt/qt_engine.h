#pragma once
// The engine of the Qt window: the sibling of the headless engine, one service per kind, on
// Qt's clock and fonts, Quick Controls fields, boxes and dialogs, and the desktop's SMS handler.
// Results that come later (a field's edit, an alert's button) are queued on the event loop and
// then handed to the runtime's event sink.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/event_sink.h"
#include "platform/api/services.h"
#include "platform/qt/qt_effects.h"
#include "platform/qt/qt_facts.h"
#include "platform/qt/qt_location.h"
#include "platform/qt/sms_uri.h"

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace veyrol::qt {

using namespace veyrol::platform;

class QtEngine;
class FieldBridge;
class AlertBridge;

// Puts an item of the overlay over a box of the content area (content units to window pixels).
void placeOnOverlay(QQuickItem& item, const RectF& contentRect, double scale);
// Takes an item off the overlay at once and deletes it from the event loop (a signal it is
// sending may still be on the stack).
void removeFromOverlay(QQuickItem& item);

struct QtEngineConfig {
  std::filesystem::path documentsDirectory;  // empty: the platform's app data folder for "Veyrol"
  std::filesystem::path assetDirectory;
  double scale = 1;             // window pixels per content unit
  double statusBarHeight = 20;  // content units; a desktop has none, the layouts expect a phone's
  QtMapConfig map;              // the map view, the position source and the geocoder
};

class QtClock : public Clock {
 public:
  QtClock() { clock_.start(); }
  double nowMs() const override { return clock_.nsecsElapsed() / 1e6 + skipped_; }
  TimeOfDay localTimeOfDay() const override;
  // Moves the app's clock on without waiting (tests that would otherwise wait out the splash).
  void skipAhead(double ms) { skipped_ += ms; }

 private:
  QElapsedTimer clock_;
  double skipped_ = 0;
};

class QtConsole : public Console {
 public:
  void writeLine(std::string_view line) override;
};

class QtDisplay : public Display {
 public:
  QtDisplay(QQuickWindow& window, double scale, double statusBarHeight)
      : window_(window), scale_(scale), statusBarHeight_(statusBarHeight) {}
  DisplayMetrics metrics() const override;
  Size measureText(const TextStyle& style, std::string_view text, double wrapWidth) const override;
  void setStatusBarStyle(StatusBarStyle style) override { statusBarStyle_ = style; }
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }

 private:
  QQuickWindow& window_;
  double scale_, statusBarHeight_;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
};

// Quick Controls dialogs over the whole window.
class QtAlerts : public AlertPresenter {
 public:
  explicit QtAlerts(QtEngine& engine);
  ~QtAlerts() override;
  void setButtonListener(ButtonListener listener) override { listener_ = std::move(listener); }
  void present(int alertId, const AlertContent& content) override;
  void dismiss(int alertId) override;

  int openCount() const { return static_cast<int>(open_.size()); }
  QObject* topDialog() const;
  // Clicks the labelled button of the dialog on top, as the owner would; false when none.
  bool click(const std::string& label);

 private:
  struct Open;
  void pressed(int alertId, int index);
  QtEngine& engine_;
  ButtonListener listener_;
  std::vector<std::unique_ptr<Open>> open_;
};

class QtSms : public SmsComposer {
 public:
  bool compose(const SmsMessage& message) override;
  // Replaces the desktop hand-over of sms: URIs.
  void setHandOver(std::function<bool(const QByteArray& uri)> handOver) { handOver_ = std::move(handOver); }
  SmsHandler& handler() { return handler_; }

 private:
  std::function<bool(const QByteArray&)> handOver_;
  SmsHandler handler_;
};

class QtInput;

// What a Quick Controls field and box share: the item on the overlay and its bridge. The shared
// setters of both kinds land here.
class QtTextItem : public TextInputItem {
 public:
  QtTextItem(QtInput& input, std::string id, bool multiline, QQuickItem* item, FieldBridge* bridge);
  ~QtTextItem() override;
  virtual NativeTextInput& native() = 0;

  const std::string& itemId() const override { return id_; }
  void placeAt(const RectF& r) override;
  RectF placedFrame() const override { return frame_; }
  void showItem(bool v) override;
  bool itemShown() const override { return visible_; }
  void putText(const std::string& text) override;
  std::string itemText() const override { return currentText(); }
  void putFont(const std::string& font, double nativeSize) override;
  void putSelection(int start, int end) override;

  bool multiline() const { return multiline_; }
  QQuickItem* item() const { return item_; }
  std::string currentText() const;

 protected:
  friend class QtInput;
  void post(TextFieldEvent::Phase phase);
  // A box's text with a longer line is shown unwrapped.
  static constexpr int kLongestWrappedLine = 20000;
  QtInput& input_;
  std::string id_;
  bool multiline_;
  QPointer<QQuickItem> item_;
  FieldBridge* bridge_;
  RectF frame_;
  bool visible_ = true;
};

class QtTextField : public QtTextItem, public TextInputOn<NativeTextField> {
 public:
  QtTextField(QtInput& input, std::string id, QQuickItem* item, FieldBridge* bridge)
      : QtTextItem(input, std::move(id), false, item, bridge),
        TextInputOn<NativeTextField>(static_cast<TextInputItem&>(*this)) {}
  NativeTextInput& native() override { return *this; }
  void setPlaceholder(const std::string& text) override;
  void setKeyboardType(KeyboardType type) override;
  void setSecure(bool secure) override;
};

class QtTextBox : public QtTextItem, public TextInputOn<NativeTextBox> {
 public:
  QtTextBox(QtInput& input, std::string id, QQuickItem* item, FieldBridge* bridge)
      : QtTextItem(input, std::move(id), true, item, bridge),
        TextInputOn<NativeTextBox>(static_cast<TextInputItem&>(*this)) {}
  NativeTextInput& native() override { return *this; }
  void setEditable(bool editable) override;
};

class QtInput : public NativeInput {
 public:
  explicit QtInput(QtEngine& engine) : engine_(engine) {}
  std::unique_ptr<NativeTextField> createField(const std::string& id) override;
  std::unique_ptr<NativeTextBox> createBox(const std::string& id) override;
  void setKeyboardFocus(NativeItem* item) override;
  NativeItem* keyboardFocus() const override;

  QtTextItem* item(const std::string& id) const;
  QtTextField* textField(const std::string& id) const;
  const std::vector<QtTextItem*>& items() const { return items_; }

 private:
  friend class QtTextItem;
  QQuickItem* makeItem(bool multiline, const std::string& id, FieldBridge* bridge);
  QtEngine& engine_;
  std::vector<QtTextItem*> items_;
};

class QtLifecycle : public Lifecycle {
 public:
  void requestExit() override;
};

class QtEngine {
 public:
  // Fields go on the overlay, alerts over the whole window; both are made by the QML engine.
  QtEngine(QQuickWindow& window, QQmlEngine& qml, QQuickItem& overlay, QtEngineConfig config);
  ~QtEngine();

  const Services& services() const { return services_; }
  // Later results go to this sink from now on.
  void attach(EventSink* sink) { sink_ = sink; }
  // Queues fn on the event loop; from there it reaches the sink.
  void deliver(std::function<void()> fn);
  // Queues a field's editing event; from there it reaches the sink, unless the field is gone.
  void deliverFieldEvent(NativeTextInput& item, const TextFieldEvent& event);
  // Compiles the QML of fields and alerts now rather than at their first use.
  void preloadComponents();

  QtClock& clock() { return clock_; }
  QtConsole& console() { return console_; }
  QtDisplay& display() { return display_; }
  QtEffects& effects() { return effects_; }
  QtAlerts& alerts() { return alerts_; }
  QtSms& sms() { return sms_; }
  QtInput& input() { return input_; }
  QtLocation& location() { return location_; }
  QtGeocoder& geocoder() { return geocoder_; }
  QtMapViews& maps() { return maps_; }
  const std::filesystem::path& assetDirectory() const { return config_.assetDirectory; }
  double scale() const { return config_.scale; }
  QQuickWindow& window() { return window_; }
  QQuickItem& overlay() { return overlay_; }
  QQmlEngine& qml() { return qml_; }
  QQmlComponent& component(const char* url);

  // Shorthands for tests.
  QtTextField* textField(const std::string& id) const { return input_.textField(id); }
  StatusBarStyle statusBarStyle() const { return display_.statusBarStyle(); }

 private:
  QQuickWindow& window_;
  QQmlEngine& qml_;
  QQuickItem& overlay_;
  QtEngineConfig config_;
  QtClock clock_;
  QtConsole console_;
  Files files_;
  QtDisplay display_;
  QtAlerts alerts_;
  QtSms sms_;
  QtInput input_;
  QtFacts facts_;
  QtEffects effects_;
  QtLifecycle lifecycle_;
  QtLocation location_;
  QtGeocoder geocoder_;
  QtMapViews maps_;
  Services services_;
  EventSink* sink_ = nullptr;
  std::map<std::string, std::unique_ptr<QQmlComponent>> components_;
  QObject context_;  // queued deliveries die with the engine
};

}  // namespace veyrol::qt
