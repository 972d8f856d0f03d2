#pragma once
// The app on the Map screen, with the headless stand-ins for the map view, the position and
// the lookups at hand. Launched at 12:00:00: the screen has appeared 250 ms after its tab was
// pressed, and `enterMap` returns 50 ms after that.

#include <string>
#include <vector>

#include "engines/headless/headless_engine.h"
#include "screens/mapscene.h"
#include "state/common.h"
#include "tests/support/app_harness.h"

namespace veyrol::test {

class MapFixture : public ScreenFixture {
 protected:
  static constexpr double kSinceAppearedMs = kAfterFadeMs - 250;

  void enterMap(const LaunchOptions& options = {}) {
    launch(options);
    enter(4);
    mark();
  }
  screens::MapScene& map() {
    auto* scene = current<screens::MapScene>();
    if (!scene) throw std::runtime_error("the Map screen is not on display");
    return *scene;
  }
  // The map view the engine made for the screen, or nullptr.
  headless::HeadlessMapView* mapView() { return engine().maps().current(); }
  headless::HeadlessLocation& location() { return engine().location(); }
  headless::HeadlessGeocoder& geocoder() { return engine().geocoder(); }
  std::string status() { return h().shownTitle(); }
  std::vector<platform::AlertContent> alerts() { return h().openAlerts(); }
  // Types the text into the address field and leaves it (one search).
  void enterAddress(const std::string& text) {
    runAll({"edit addressField", "type " + script::quoteText(text), "endedit"});
  }
  // The event lines of one kind ("@map", "@marker", ...) since the start.
  std::vector<std::string> lines(const std::string& prefix) const {
    std::vector<std::string> found;
    for (auto& line : output())
      if (line.rfind(prefix + " ", 0) == 0) found.push_back(line);
    return found;
  }
};

}  // namespace veyrol::test
