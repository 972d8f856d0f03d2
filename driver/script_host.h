#pragma once
// What the script driver needs of the engine it drives: time, input as the owner gives it, the
// alert's buttons, the native fields, and pictures. The headless engine does these in virtual
// time; the Qt window does them in real time, on the real window.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "display/node.h"
#include "services/map_view.h"
#include "services/native_item.h"

namespace veyrol::script {

// dump's lines for native items, the same from every host: a field or box on display (false when
// it stands off the display, as the field of a hidden widget does) and the map view.
bool fieldDumpLine(const platform::NativeItem& item, const std::string& text, std::string& line);
std::string mapDumpLine(const platform::NativeItem& map, platform::MapType type, std::size_t markers);

class ScriptHost {
 public:
  virtual ~ScriptHost() = default;

  // Lets ms go by: timers, frames, fades, later results.
  virtual void wait(double ms) = 0;
  // Lets time go by until met() holds or maxMs have gone; answers whether it held. Both engines
  // look at met() often enough that a line is seen soon after it is written.
  virtual bool waitUntil(const std::function<bool()>& met, double maxMs) = 0;
  // A touch at content coordinates.
  virtual void touch(display::TouchEvent::Phase phase, double x, double y) = 0;
  // A hardware key pressed and released ("back").
  virtual void key(const std::string& name) = 0;
  // Presses the button of the alert on top; answers "" or why it could not.
  virtual std::string pressAlertButton(const std::string& label) = 0;

  // Editing as the owner does: focus a field or box, replace its text, Return, leave it.
  // Each answers "" or why it could not.
  virtual std::string beginEditing(const std::string& id) = 0;
  virtual std::string type(const std::string& text) = 0;
  virtual std::string submit() = 0;
  virtual std::string endEditing() = 0;

  // Replaces the text of the compose sheet on top as the owner's typing would.
  virtual std::string editSheet(const std::string& text) = 0;

  // Taps the nth marker added to the map view on display (from 1); answers "" or why not.
  virtual std::string tapMarker(int n) {
    (void)n;
    return "this engine has no map markers to tap";
  }

  // One line per native field or box on display, for dump.
  virtual std::vector<std::string> nativeItemLines() const { return {}; }
  virtual bool screenshot(const std::string& path) = 0;
  // Lets the engine finish what the last command started (an alert shown, a fade begun).
  virtual void settle() {}
  // Answers whether the app asked to end.
  virtual bool exitRequested() const = 0;
};

}  // namespace veyrol::script
