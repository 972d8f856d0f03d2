#pragma once
// What the core did that a watcher may want to know, as typed events: a scene or tab shown, an
// alert, an SMS handed over, what the map view was asked, a lookup. Outside text travels in them
// as it came; the watcher (the script driver) alone decides how to write it down.

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "services/map_view.h"

namespace veyrol::display {

struct SceneShown {
  std::string name;
};
struct TabSelected {
  int tab = 0;
};
struct TitleShown {
  std::string title;
};
struct AlertShown {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
};
struct SmsHandedOver {
  std::vector<std::string> recipients;
  std::string body;
  bool shown = false;
};
// The compose sheet as it opens and as its status changes.
struct SheetShown {
  std::string recipient;
  std::string body;
  std::string status;
  std::vector<std::string> buttons;
};
struct SheetClosed {};
// The owner pressed Send: what goes out, the body as edited.
struct SmsSending {
  std::vector<std::string> recipients;
  std::string body;
};
struct MapEvent {
  enum class Kind { Shown, Removed, TypeSet, Centred, MarkerAdded } kind = Kind::Shown;
  platform::MapType type = platform::MapType::Standard;  // TypeSet
  double latitude = 0, longitude = 0;                     // Centred, MarkerAdded
};
struct LookupRequested {
  enum class Kind { Nearest, Search } kind = Kind::Nearest;
  double latitude = 0, longitude = 0;  // Nearest
  std::string text;                    // Search
};
struct KeyboardReleased {};

using TraceEvent = std::variant<SceneShown, TabSelected, TitleShown, AlertShown, SmsHandedOver, SheetShown, SheetClosed,
                                SmsSending, MapEvent, LookupRequested, KeyboardReleased>;

// Where the events go: one listener, or none.
class EventTrace {
 public:
  void setListener(std::function<void(const TraceEvent&)> listener) { listener_ = std::move(listener); }
  void report(const TraceEvent& event) const {
    if (listener_) listener_(event);
  }

 private:
  std::function<void(const TraceEvent&)> listener_;
};

}  // namespace veyrol::display
