#pragma once
// The map view, the position and the address lookups as a screen uses them. Every request
// is also reported to the runtime's events, so both engines give the same account of it. A platform without one of these services answers as
// one that cannot serve: no map view, a read that carries an error, a lookup that answers
// with an error (later, as any lookup).

#include <functional>
#include <memory>
#include <string>

#include "runtime/runtime.h"
#include "services/location.h"
#include "services/map_view.h"

namespace veyrol::display {

class MapViewHandle {
 public:
  // A map view will be asked for soon (a screen is fading in): the platform gets ready for it
  // and for positioning, without making a view or reading a position.
  static void prepare(Runtime& runtime);
  // nullptr when the platform has no map views or cannot make one now. Positioning runs
  // while the handle exists.
  static std::unique_ptr<MapViewHandle> create(Runtime& runtime, const RectF& contentFrame);
  ~MapViewHandle();  // the view and its markers go; positioning stops
  MapViewHandle(const MapViewHandle&) = delete;
  MapViewHandle& operator=(const MapViewHandle&) = delete;

  platform::MapView& view() { return *view_; }
  void setMapType(platform::MapType type);
  void centerOn(double latitude, double longitude);
  platform::MapView::MarkerResult addMarker(double latitude, double longitude,
                                            std::function<void(const platform::MarkerEvent&)> onTap);

 private:
  MapViewHandle(Runtime& runtime, std::unique_ptr<platform::MapView> view);
  Runtime& runtime_;
  std::unique_ptr<platform::MapView> view_;
};

// The device's position now.
platform::LocationReading readUserLocation(Runtime& runtime);

// Lookups answer later; dropping the handle cancels them.
[[nodiscard]] Subscription lookUpNearestAddress(Runtime& runtime, double latitude, double longitude,
                                                std::function<void(const platform::NearestAddressResult&)> onResult);
[[nodiscard]] Subscription lookUpAddress(Runtime& runtime, const std::string& text,
                                         std::function<void(const platform::AddressSearchResult&)> onResult);

// Closes the on-screen keyboard.
void releaseKeyboard(Runtime& runtime);

}  // namespace veyrol::display
