#include "engines/headless/headless_host.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/number_text.h"
#include "driver/event_lines.h"

namespace veyrol::headless {

using namespace veyrol::platform;

namespace {
// The whole string must be one number: "12.5" passes, "12.5x" and "" fail. The finite check is
// needed because from_chars also accepts "inf" and "nan".
bool toDegrees(const std::string& s, double& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && end == s.data() + s.size() && std::isfinite(out);
}
}  // namespace

HeadlessHost::HeadlessHost(HeadlessEngine& engine, display::Runtime& runtime) : engine_(engine), runtime_(runtime) {}

// The commands capture `this`, so the host must outlive any driver that can still run them.
void HeadlessHost::addSteeringCommands(script::ScriptDriver& driver) {
  // The sending service: none at all, or one that sends, hands over (with the body copied), or
  // refuses with a reason.
  driver.addCommand("sms", [this](const script::ScriptDriver::Args& a) -> std::string {
    HeadlessSms& sms = engine_.sms();
    if (a.size() == 1 && (a[0] == "on" || a[0] == "off")) {
      sms.setAvailable(a[0] == "on");
      // `on` also replaces an outcome left by `fail`, `handover` or `copied`; `off` leaves the
      // stored outcome alone.
      if (a[0] == "on") sms.setOutcome({SmsOutcome::Kind::Sent, "", false});
    } else if (a.size() == 1 && a[0] == "handover") {
      sms.setAvailable(true);
      sms.setOutcome({SmsOutcome::Kind::HandedOver, "", false});
    } else if (a.size() == 1 && a[0] == "copied") {
      sms.setAvailable(true);
      sms.setOutcome({SmsOutcome::Kind::HandedOver, "", true});
    } else if (a.size() == 2 && a[0] == "fail") {
      sms.setAvailable(true);
      sms.setOutcome({SmsOutcome::Kind::Failed, a[1], false});
    } else {
      return "sms needs on, off, handover, copied or fail \"REASON\"";
    }
    return "";
  });
  driver.addCommand("map", [this](const script::ScriptDriver::Args& a) -> std::string {
    if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) return "map needs on or off";
    engine_.maps().setAvailable(a[0] == "on");
    return "";
  });
  driver.addCommand("gps", [this](const script::ScriptDriver::Args& a) -> std::string {
    double latitude, longitude;
    if (a.size() == 1 && a[0] == "none")
      engine_.location().setNoFix();
    else if (a.size() == 2 && a[0] == "error")
      engine_.location().setError(a[1]);
    else if (a.size() == 2 && toDegrees(a[0], latitude) && toDegrees(a[1], longitude))
      engine_.location().setFix(latitude, longitude);
    else
      return "gps needs LAT LNG, none, or error \"MESSAGE\"";
    return "";
  });
  driver.addCommand("nearest", [this](const script::ScriptDriver::Args& a) -> std::string {
    // Built afresh for each command, so a part left out does not carry over from an earlier
    // `nearest`.
    NearestAddressResult answer;
    if (a.size() == 2 && a[0] == "error") {
      answer.isError = true;
      answer.errorMessage = a[1];
      engine_.geocoder().setNearest(answer);
      return "";
    }
    const std::string usage = "nearest needs house=\"H\" street=\"S\" city=\"C\" postal=\"P\" (each may be left out), or error \"MESSAGE\"";
    for (const std::string& part : a) {
      // Splits at the first '=' only: `street=A=B` gives the street "A=B". A name given twice
      // keeps its last value.
      auto eq = part.find('=');
      if (eq == std::string::npos) return usage;
      std::string name = part.substr(0, eq), value = part.substr(eq + 1);
      if (name == "house")
        answer.address.houseNumber = value;
      else if (name == "street")
        answer.address.street = value;
      else if (name == "city")
        answer.address.city = value;
      else if (name == "postal")
        answer.address.postalCode = value;
      else
        return usage;
    }
    // Reached only when every part was understood; a usage error returns earlier and leaves the
    // previous answer in place.
    engine_.geocoder().setNearest(answer);
    return "";
  });
  driver.addCommand("search", [this](const script::ScriptDriver::Args& a) -> std::string {
    AddressSearchResult answer;
    if (a.size() == 2 && a[0] == "error") {
      answer.isError = true;
      // Coordinates are parsed straight into the local answer in the next condition, which is
      // harmless on failure because the geocoder has not been given it yet.
      answer.errorMessage = a[1];
    } else if (a.size() != 2 || !toDegrees(a[0], answer.latitude) || !toDegrees(a[1], answer.longitude)) {
      return "search needs LAT LNG or error \"MESSAGE\"";
    }
    engine_.geocoder().setSearch(answer);
    return "";
  });
  driver.addCommand("markers", [this](const script::ScriptDriver::Args& a) -> std::string {
    if (a.size() == 1 && a[0] == "accept")
      engine_.maps().acceptMarkers();
    else if (a.size() == 2 && a[0] == "refuse")
      engine_.maps().refuseMarkers(a[1]);
    else
      return "markers needs accept, or refuse \"MESSAGE\"";
    return "";
  });
}

void HeadlessHost::key(const std::string& name) {
  runtime_.key({name, display::KeyEvent::Phase::Down});
  runtime_.key({name, display::KeyEvent::Phase::Up});
}

// The condition is tested before the deadline, so one already met succeeds even with `maxMs` 0,
// and one met by the last step still counts. The last step is cut to the time left: with 16 ms
// frames, a 40 ms limit would ask for 16, 16 and 8.
bool HeadlessHost::waitUntil(const std::function<bool()>& met, double maxMs) {
  // A frame at a time: the clock stops soon after the line, at a time that depends only on
  // the script, so the transcript is the same on every run.
  const double end = engine_.clock().nowMs() + maxMs;
  while (!met()) {
    const double left = end - engine_.clock().nowMs();
    if (left <= 0) return false;
    engine_.advance(runtime_, std::min(left, display::kFrameIntervalMs));
  }
  return true;
}

std::string HeadlessHost::pressAlertButton(const std::string& label) {
  return engine_.alerts().press(label) ? "" : script::noAlertButton(label);
}

std::string HeadlessHost::editSheet(const std::string& text) {
  return engine_.alerts().type(text) ? "" : "no compose sheet takes text now";
}

HeadlessTextItem* HeadlessHost::editing() const {
  if (HeadlessTextItem* focused = engine_.input().focusedItem()) return focused;
  // Looked up by id each time, since the item may have been destroyed meanwhile; a kept pointer
  // would dangle.
  return lastEdited_.empty() ? nullptr : engine_.input().item(lastEdited_);
}

std::string HeadlessHost::beginEditing(const std::string& id) {
  HeadlessTextItem* item = engine_.input().item(id);
  if (!item) return "no field " + id + " on the screen";
  // Set before the event goes out, because the app's handler may move or release the keyboard
  // during the call. An unknown id leaves the earlier field remembered.
  lastEdited_ = id;
  item->beginEditing();
  return "";
}

std::string HeadlessHost::type(const std::string& text) {
  HeadlessTextItem* item = editing();
  if (!item) return "no field is being edited";
  // Replaces the field's whole text: typing "ab" and then "c" leaves "c".
  item->type(text);
  return "";
}

std::string HeadlessHost::submit() {
  HeadlessTextItem* item = editing();
  if (!item) return "no field is being edited";
  item->submit();
  return "";
}

std::string HeadlessHost::endEditing() {
  HeadlessTextItem* item = editing();
  if (!item) return "no field is being edited";
  // Without this, a later `type` would still find the field after its editing had ended.
  lastEdited_.clear();
  item->endEditing();
  return "";
}

std::string HeadlessHost::tapMarker(int n) {
  HeadlessMapView* map = engine_.maps().current();
  if (!map) return "no map view on the screen";
  // Markers count from 1. A negative n becomes a huge index in the cast, so refusing it rests with
  // the map's own check.
  if (!map->tapMarker(static_cast<std::size_t>(n))) return "no marker " + std::to_string(n) + " on the map";
  return "";
}

// The map's line comes first, if the map is visible, then the fields in the order they were
// created; an item for which `fieldDumpLine` returns false is left out.
std::vector<std::string> HeadlessHost::nativeItemLines() const {
  std::vector<std::string> lines;
  if (HeadlessMapView* map = engine_.maps().current(); map && map->visible())
    lines.push_back(script::mapDumpLine(*map, map->mapType(), map->markers().size()));
  std::string line;
  for (HeadlessTextItem* item : engine_.input().items())
    if (script::fieldDumpLine(item->item(), item->currentText(), line)) lines.push_back(line);
  return lines;
}

}  // namespace veyrol::headless
