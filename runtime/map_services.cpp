/*
 * Fronts the platform's optional map, location and geocoder services, testing the service pointer
 * at each use. A handle ties one native map view to positioning: its constructor starts the
 * location service and its destructor stops it, while its map calls act on the view first and
 * report to the runtime's events after. The two lookups report the request first, then pass it to
 * the geocoder or answer with an error from a zero-delay timer.
 */
#include "runtime/map_services.h"

namespace veyrol::display {

namespace {
constexpr const char* kNoPosition = "No position source on this device";
constexpr const char* kNoGeocoder = "No address lookup on this device";

void report(Runtime& runtime, MapEvent::Kind kind, double latitude = 0, double longitude = 0) {
  MapEvent event;
  event.kind = kind;
  event.latitude = latitude;
  event.longitude = longitude;
  runtime.events().report(event);
}
}  // namespace

void MapViewHandle::prepare(Runtime& runtime) {
  if (platform::MapViews* maps = runtime.services().maps) maps->prepare();
  if (platform::Location* location = runtime.services().location) location->prepare();
}

// Both null returns come before the constructor runs, so a failed creation starts no positioning
// and reports no Shown event that would need undoing.
std::unique_ptr<MapViewHandle> MapViewHandle::create(Runtime& runtime, const RectF& contentFrame) {
  platform::MapViews* maps = runtime.services().maps;
  if (!maps) return nullptr;
  std::unique_ptr<platform::MapView> view = maps->create(contentFrame);
  if (!view) return nullptr;
  // The constructor is private, which std::make_unique cannot reach, hence the plain new.
  return std::unique_ptr<MapViewHandle>(new MapViewHandle(runtime, std::move(view)));
}

MapViewHandle::MapViewHandle(Runtime& runtime, std::unique_ptr<platform::MapView> view)
    : runtime_(runtime), view_(std::move(view)) {
  if (platform::Location* location = runtime_.services().location) location->start();
  report(runtime_, MapEvent::Kind::Shown);
}

MapViewHandle::~MapViewHandle() {
  // Reset by hand because a member is otherwise destroyed after this body: the view would outlast
  // the stop and the Removed event.
  view_.reset();
  if (platform::Location* location = runtime_.services().location) location->stop();
  report(runtime_, MapEvent::Kind::Removed);
}

void MapViewHandle::setMapType(platform::MapType type) {
  view_->setMapType(type);
  // Builds its own event, since report() carries only a kind and a position.
  MapEvent event;
  event.kind = MapEvent::Kind::TypeSet;
  event.type = type;
  runtime_.events().report(event);
}

void MapViewHandle::centerOn(double latitude, double longitude) {
  view_->centerOn(latitude, longitude);
  report(runtime_, MapEvent::Kind::Centred, latitude, longitude);
}

platform::MapView::MarkerResult MapViewHandle::addMarker(double latitude, double longitude,
                                                         std::function<void(const platform::MarkerEvent&)> onTap) {
  platform::MapView::MarkerResult result = view_->addMarker(latitude, longitude, std::move(onTap));
  // A result without a marker id leaves no event; the caller still gets that result.
  if (result.markerId) report(runtime_, MapEvent::Kind::MarkerAdded, latitude, longitude);
  return result;
}

platform::LocationReading readUserLocation(Runtime& runtime) {
  platform::Location* location = runtime.services().location;
  if (!location) return {1, kNoPosition, 0, 0};
  return location->read();
}

Subscription lookUpNearestAddress(Runtime& runtime, double latitude, double longitude,
                                  std::function<void(const platform::NearestAddressResult&)> onResult) {
  LookupRequested lookup;
  lookup.kind = LookupRequested::Kind::Nearest;
  lookup.latitude = latitude;
  lookup.longitude = longitude;
  // Reported before the geocoder is looked for, so the request is in the events even where it can
  // only end in an error.
  runtime.events().report(lookup);
  if (platform::Geocoder* geocoder = runtime.services().geocoder)
    return geocoder->nearestAddress(latitude, longitude, std::move(onResult));
  // No lookup here: the error comes later all the same, never inside the call.
  return runtime.after(0, [onResult = std::move(onResult)] {
    platform::NearestAddressResult error;
    error.isError = true;
    error.errorMessage = kNoGeocoder;
    onResult(error);
  });
}

Subscription lookUpAddress(Runtime& runtime, const std::string& text,
                           std::function<void(const platform::AddressSearchResult&)> onResult) {
  LookupRequested lookup;
  lookup.kind = LookupRequested::Kind::Search;
  lookup.text = text;
  runtime.events().report(lookup);
  if (platform::Geocoder* geocoder = runtime.services().geocoder)
    return geocoder->search(text, std::move(onResult));
  // The callback moves into the timer's closure, so the returned subscription is the caller's hold
  // on the answer in this branch too.
  return runtime.after(0, [onResult = std::move(onResult)] {
    platform::AddressSearchResult error;
    error.isError = true;
    error.errorMessage = kNoGeocoder;
    onResult(error);
  });
}

void releaseKeyboard(Runtime& runtime) {
  runtime.events().report(KeyboardReleased{});
  runtime.input().releaseKeyboard();
}

}  // namespace veyrol::display
