#pragma once
// The engine of the Qt window: the sibling of the headless engine, one service per kind, on
// Qt's clock and fonts, Quick Controls fields, boxes and dialogs, and the desktop's SMS handler.
// Results that come later (a field's edit, an alert's button) are queued on the event loop and
// then handed to the runtime's event sink.

#include <QObject>
#include <QQuickItem>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engines/qt/qt_alerts.h"
#include "engines/qt/qt_clock.h"
#include "engines/qt/qt_console.h"
#include "engines/qt/qt_display.h"
#include "engines/qt/qt_effects.h"
#include "engines/qt/qt_facts.h"
#include "engines/qt/qt_input.h"
#include "engines/qt/qt_lifecycle.h"
#include "engines/qt/qt_location.h"
#include "engines/qt/qt_overlay.h"
#include "engines/qt/qt_sms.h"
#include "services/event_sink.h"
#include "services/services.h"

class QQmlComponent;
class QQmlEngine;
class QQuickWindow;

namespace veyrol::qt {

struct QtEngineConfig {
  std::filesystem::path documentsDirectory;  // empty: the platform's app data folder for "Veyrol"
  std::filesystem::path assetDirectory;
  double scale = 1;             // window pixels per content unit
  double statusBarHeight = 20;  // content units; a desktop has none, the layouts expect a phone's
  QtMapConfig map;              // the map view, the position source and the geocoder
  SmsPath smsPath = SmsPath::Auto;  // how messages are sent
};

class QtEngine {
 public:
  // Fields go on the overlay, alerts over the whole window; both are made by the QML engine.
  QtEngine(QQuickWindow& window, QQmlEngine& qml, QQuickItem& overlay, QtEngineConfig config);
  ~QtEngine();

  const platform::Services& services() const { return services_; }
  // Later results go to this sink from now on.
  void attach(platform::EventSink* sink) { sink_ = sink; }
  // Queues fn on the event loop; from there it reaches the sink.
  void deliver(std::function<void()> fn);
  // Queues a field's editing event; from there it reaches the sink, unless the field is gone.
  void deliverFieldEvent(platform::NativeTextInput& item, platform::TextFieldEvent event);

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
  // The component of a QML file of the engine's, compiled on first use.
  QQmlComponent& component(const char* url);
  // Starts loading and compiling it on the QML engine's loader thread (its imports' libraries
  // load there too), for a component() soon after: one that comes before the compile ends
  // finishes it at once.
  void prepareComponent(const char* url);

  // Shorthands for tests.
  QtTextField* textField(const std::string& id) const { return input_.textField(id); }
  platform::StatusBarStyle statusBarStyle() const { return display_.statusBarStyle(); }

 private:
  QQuickWindow& window_;
  QQmlEngine& qml_;
  QQuickItem& overlay_;
  QtEngineConfig config_;
  QtClock clock_;
  QtConsole console_;
  platform::Files files_;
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
  // Calls from other threads (a file written behind) come back through the event loop.
  class ThreadPost : public platform::ThreadPost {
   public:
    explicit ThreadPost(QtEngine& engine) : engine_(engine) {}
    void post(std::function<void()> fn) override { engine_.deliver(std::move(fn)); }

   private:
    QtEngine& engine_;
  };
  ThreadPost threadPost_{*this};
  platform::Services services_;
  platform::EventSink* sink_ = nullptr;
  std::map<std::string, std::unique_ptr<QQmlComponent>> components_;
  QObject context_;  // queued deliveries die with the engine
};

}  // namespace veyrol::qt
