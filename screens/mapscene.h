#pragma once
// The Map screen: the device's position, the nearest street address, an address the owner
// types marked on the map, the map type, and the SOS message with the position. Its title bar
// is its status line. It is the only writer of LocationRecord's position.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "messaging/live_clock.h"
#include "runtime/map_services.h"
#include "runtime/native_anchor.h"
#include "runtime/scene_manager.h"
#include "screens/screen_context.h"
#include "services/location.h"
#include "toolkit/labelled_text_field.h"
#include "toolkit/navigation_bar.h"
#include "toolkit/segmented_control.h"

namespace veyrol::screens {

// "Latitude: <lat>, Longitude: <lng>,\nAddress: <house> <street>, <city>, <postal code>";
// a missing part is empty text.
std::string addressText(double latitude, double longitude, const platform::AddressParts& address);
// "Current location:\n<lat>, <lng>"
std::string currentLocationText(double latitude, double longitude);

class MapScene : public display::Scene {
 public:
  static constexpr int kMaxReads = 11;
  static constexpr double kRetryMs = 1000;

  MapScene(display::Group& view, ScreenContext& context);
  void create(const display::SceneParams& params) override;
  void show(display::Phase phase) override;
  void hide(display::Phase phase) override;
  bool backKey(const display::KeyEvent& event) override;
  std::any carryOver() override;
  void takeOver(const std::any& carried) override;

  const std::string& locationText() const { return locationText_; }
  const messaging::LiveClock& clock() const { return *clock_; }
  bool hasMapView() const { return myMap_ != nullptr; }
  // The map area's frame in content units.
  display::RectF mapArea() const { return mapArea_; }
  // Acquisitions waiting for a retry, and lookups not yet answered.
  std::size_t waitingRequests() const;

 private:
  void myGetUserLocation();
  // One read of an acquisition that has made `attempts` failed reads so far.
  void readUserLocation(int attempts);
  bool buttonRefreshRelease();
  bool buttonLocateRelease();
  bool buttonSoSRelease();
  void mapAddressHandler(const platform::NearestAddressResult& result);
  void mapLocationHandler(const platform::AddressSearchResult& result);
  void addressFieldHandler(const platform::TextFieldEvent& event);
  void selectorHandler(const display::SegmentEvent& event);
  void setStatus(const std::string& text);
  void makeButtons(double y);

  ScreenContext& context_;
  std::string locationSosNo_;
  std::string locationText_;
  std::string locationConsoleText_;  // the same with the geocoder's parts made plain
  display::RectF mapArea_;
  double barHeight_ = 0;
  widgets::NavigationBar* navigationBar_ = nullptr;
  display::RectNode* placeholder_ = nullptr;
  display::SegmentedControl* selector_ = nullptr;
  display::Group* clockRow_ = nullptr;
  std::unique_ptr<messaging::LiveClock> clock_;
  widgets::LabelledTextField* addressField_ = nullptr;
  std::unique_ptr<display::MapViewHandle> myMap_;
  std::unique_ptr<display::NativeAnchor> mapAnchor_;
  // Retries and lookups under way; dropping one cancels it, so nothing calls back a screen
  // that has gone.
  std::map<std::uint64_t, display::Subscription> requests_;
  std::uint64_t nextRequest_ = 1;
};

}  // namespace veyrol::screens
