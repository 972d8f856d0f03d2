#pragma once
// The in-memory engine: virtual time, a fixed-advance font, and a record of every alert,
// compose sheet and native field the app asked for. One small service per kind, each in its own
// file; the HeadlessEngine holds a set of them and hands them to the runtime. Tests and the
// --headless driver run on it.

#include <filesystem>
#include <string>

#include "display/render.h"
#include "engines/headless/headless_alerts.h"
#include "engines/headless/headless_clock.h"
#include "engines/headless/headless_console.h"
#include "engines/headless/headless_display.h"
#include "engines/headless/headless_effects.h"
#include "engines/headless/headless_facts.h"
#include "engines/headless/headless_geocoder.h"
#include "engines/headless/headless_input.h"
#include "engines/headless/headless_lifecycle.h"
#include "engines/headless/headless_location.h"
#include "engines/headless/headless_map_views.h"
#include "engines/headless/headless_sms.h"
#include "runtime/runtime.h"
#include "services/services.h"

namespace veyrol::headless {

struct HeadlessConfig {
  std::filesystem::path documentsDirectory;
  std::filesystem::path assetDirectory;
  std::string platformName = "Linux";
  std::string buildText = "2026.3001";
  double contentWidth = 320, contentHeight = 568;
  double pixelsPerUnit = 2;
  platform::TimeOfDay clockAtLaunch{12, 0, 0};
  bool smsAvailable = true;
  bool mapAvailable = true;  // whether a map view can be made
};

class HeadlessEngine {
 public:
  explicit HeadlessEngine(HeadlessConfig config);
  HeadlessEngine(const HeadlessEngine&) = delete;
  HeadlessEngine& operator=(const HeadlessEngine&) = delete;

  const platform::Services& services() const { return services_; }
  // Later results go to the runtime from here on.
  void attach(display::Runtime& runtime);

  HeadlessClock& clock() { return clock_; }
  const HeadlessClock& clock() const { return clock_; }
  HeadlessConsole& console() { return console_; }
  const HeadlessConsole& console() const { return console_; }
  HeadlessDisplay& display() { return display_; }
  const HeadlessDisplay& display() const { return display_; }
  HeadlessAlerts& alerts() { return alerts_; }
  const HeadlessAlerts& alerts() const { return alerts_; }
  HeadlessSms& sms() { return sms_; }
  const HeadlessSms& sms() const { return sms_; }
  HeadlessInput& input() { return input_; }
  const HeadlessInput& input() const { return input_; }
  HeadlessFacts& facts() { return facts_; }
  const HeadlessFacts& facts() const { return facts_; }
  HeadlessEffects& effects() { return effects_; }
  const HeadlessEffects& effects() const { return effects_; }
  HeadlessLifecycle& lifecycle() { return lifecycle_; }
  const HeadlessLifecycle& lifecycle() const { return lifecycle_; }
  HeadlessLocation& location() { return location_; }
  const HeadlessLocation& location() const { return location_; }
  HeadlessGeocoder& geocoder() { return geocoder_; }
  const HeadlessGeocoder& geocoder() const { return geocoder_; }
  HeadlessMapViews& maps() { return maps_; }
  const HeadlessMapViews& maps() const { return maps_; }

  double nowMs() const { return clock_.nowMs(); }
  // Runs the app's time forward: every timer and every 60 Hz frame due, in time order.
  void advance(display::Runtime& runtime, double ms);

  // Shorthands for tests.
  const std::vector<std::string>& consoleLines() const { return console_.lines(); }
  // Every message the owner sent from the compose sheet.
  const std::vector<platform::SmsMessage>& smsSent() const { return sms_.sent(); }
  bool exitRequested() const { return lifecycle_.exitRequested(); }
  HeadlessTextField* textField(const std::string& id) const { return input_.textField(id); }
  platform::NativeItem* keyboardFocus() const { return input_.keyboardFocus(); }
  platform::StatusBarStyle statusBarStyle() const { return display_.statusBarStyle(); }
  void setSmsAvailable(bool available) { sms_.setAvailable(available); }
  void setContentSize(double width, double height) { display_.setContentSize(width, height); }
  void setOutput(OutputLine out) { console_.setOutput(std::move(out)); }

 private:
  HeadlessConfig config_;
  HeadlessClock clock_;
  HeadlessConsole console_;
  platform::Files files_;
  HeadlessDisplay display_;
  HeadlessAlerts alerts_;
  HeadlessSms sms_;
  HeadlessInput input_;
  HeadlessFacts facts_;
  HeadlessEffects effects_;
  HeadlessLifecycle lifecycle_;
  HeadlessLocation location_;
  HeadlessGeocoder geocoder_;
  HeadlessMapViews maps_;
  platform::Services services_;
  double nextFrame_ = 0;
};

}  // namespace veyrol::headless
