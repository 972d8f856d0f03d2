#pragma once
// The script driver's host on the real window: time is real, touches are mouse events on the
// window, keys are key events, an alert's button is clicked, typing reaches the Quick Controls
// field through the input method, and each command returns once the window has handled it.

#include <string>
#include <vector>

#include "driver/driver.h"

namespace veyrol::qt {

class QtWindow;

class QtScriptHost : public script::ScriptHost {
 public:
  explicit QtScriptHost(QtWindow& window);

  // Commands that steer the headless engine's stand-in services are refused here; `marker N`
  // taps the Nth marker added to the map view.
  void addSteeringCommands(script::ScriptDriver& driver);

  void wait(double ms) override;
  bool waitUntil(const std::function<bool()>& met, double maxMs) override;
  void touch(display::TouchEvent::Phase phase, double x, double y) override;
  void key(const std::string& name) override;
  std::string pressAlertButton(const std::string& label) override;
  std::string editSheet(const std::string& text) override;
  std::string beginEditing(const std::string& id) override;
  std::string type(const std::string& text) override;
  std::string submit() override;
  std::string endEditing() override;
  std::vector<std::string> nativeItemLines() const override;
  bool screenshot(const std::string& path) override;
  void settle() override;
  bool exitRequested() const override { return exitRequested_; }
  // The app is to end (a signal came): the script stops after the command under way.
  void endRequested() { exitRequested_ = true; }
  // Taps the nth marker added to the map view (from 1) where it is drawn; "" or why not.
  std::string tapMarker(int n) override;

 private:
  QtWindow& window_;
  bool exitRequested_ = false;
};

}  // namespace veyrol::qt
