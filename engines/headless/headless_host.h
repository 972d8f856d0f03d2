#pragma once
// The script driver's host on the headless engine: virtual time, touches straight into the
// runtime, and the stand-in services a script may steer (`sms on|off`, `map on|off`, `gps`,
// `nearest`, `search`, `markers`).

#include <string>
#include <vector>

#include "driver/driver.h"
#include "engines/headless/headless_engine.h"

namespace veyrol::headless {

class HeadlessHost : public script::ScriptHost {
 public:
  HeadlessHost(HeadlessEngine& engine, display::Runtime& runtime);

  // Adds the commands that steer the stand-in services.
  void addSteeringCommands(script::ScriptDriver& driver);
  // Renders the display to a PNG (only a build with Qt can).
  void setScreenshotter(std::function<bool(const std::string& path)> fn) { screenshot_ = std::move(fn); }

  void wait(double ms) override { engine_.advance(runtime_, ms); }
  bool waitUntil(const std::function<bool()>& met, double maxMs) override;
  void touch(display::TouchEvent::Phase phase, double x, double y) override { runtime_.touch(phase, x, y); }
  void key(const std::string& name) override;
  std::string pressAlertButton(const std::string& label) override;
  std::string editSheet(const std::string& text) override;
  std::string beginEditing(const std::string& id) override;
  std::string type(const std::string& text) override;
  std::string submit() override;
  std::string endEditing() override;
  std::string tapMarker(int n) override;
  std::vector<std::string> nativeItemLines() const override;
  bool screenshot(const std::string& path) override { return screenshot_ && screenshot_(path); }
  bool exitRequested() const override { return engine_.exitRequested(); }
  // What the last command made the app ask of the fields (a focus moved) reaches it now.
  void settle() override { engine_.input().deliverPending(); }

 private:
  // The field or box that holds the keyboard, else the one `edit` began on.
  HeadlessTextItem* editing() const;

  HeadlessEngine& engine_;
  display::Runtime& runtime_;
  std::string lastEdited_;
  std::function<bool(const std::string&)> screenshot_;
};

}  // namespace veyrol::headless
