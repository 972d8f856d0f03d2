#pragma once
// A native map laid over the map area, with its markers.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/native_item.h"

namespace veyrol::platform {

enum class MapType { Standard, Satellite, Hybrid };
const char* mapTypeName(MapType type);  // "standard", "satellite", "hybrid"

struct MarkerEvent {
  std::string kind = "markerTap";
  int markerId = 0;
  double latitude = 0, longitude = 0;
};

class MapView : public NativeItem {
 public:
  virtual void setMapType(MapType type) = 0;
  virtual void centerOn(double latitude, double longitude) = 0;  // without animation
  // The marker's id, or the platform's refusal as a message. Taps reach onTap later.
  struct MarkerResult {
    std::optional<int> markerId;
    std::string errorMessage;
  };
  virtual MarkerResult addMarker(double latitude, double longitude, std::function<void(const MarkerEvent&)> onTap) = 0;
};

class MapViews {
 public:
  virtual ~MapViews() = default;
  // nullptr when the platform cannot make a map view.
  virtual std::unique_ptr<MapView> create(const RectF& contentFrame) = 0;
  // A map view is about to be made (the screen fading in shows one once it is on display): the
  // platform may load and compile what it needs meanwhile, without making one, so no tile is
  // fetched and no position read before create().
  virtual void prepare() {}
};

}  // namespace veyrol::platform
