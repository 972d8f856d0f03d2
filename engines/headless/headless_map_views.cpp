/*
 * Keeps map views as plain records. Each view enters its owner's list when built and leaves it
 * when destroyed, so the owner must outlive its views. Marker ids come from the owner's one
 * counter, so they stay distinct across views.
 */
#include "engines/headless/headless_map_views.h"

namespace veyrol::headless {

using namespace veyrol::platform;

HeadlessMapView::HeadlessMapView(HeadlessMapViews& owner, const RectF& frame) : owner_(owner), frame_(frame) {
  owner_.views_.push_back(this);
}

HeadlessMapView::~HeadlessMapView() { std::erase(owner_.views_, this); }

void HeadlessMapView::centerOn(double latitude, double longitude) {
  centred_ = true;
  centerLatitude_ = latitude;
  centerLongitude_ = longitude;
}

MapView::MarkerResult HeadlessMapView::addMarker(double latitude, double longitude,
                                                 std::function<void(const MarkerEvent&)> onTap) {
  // A refused marker takes no id and is not stored, so tap positions do not shift.
  if (owner_.refusal_) return {std::nullopt, *owner_.refusal_};
  const int id = owner_.nextMarker_++;
  markers_.push_back({id, latitude, longitude, std::move(onTap)});
  return {id, ""};
}

bool HeadlessMapView::tapMarker(std::size_t n) {
  if (n < 1 || n > markers_.size()) return false;
  const Marker& marker = markers_[n - 1];
  MarkerEvent event;
  event.markerId = marker.id;
  event.latitude = marker.latitude;
  event.longitude = marker.longitude;
  // Copies the callback and event, so a sink that runs this later needs neither the marker nor the
  // view.
  auto run = [onTap = marker.onTap, event] {
    if (onTap) onTap(event);
  };
  if (owner_.sink_)
    owner_.sink_->deliver(run);
  else
    run();
  return true;
}

std::unique_ptr<MapView> HeadlessMapViews::create(const RectF& contentFrame) {
  if (!available_) return nullptr;
  ++created_;
  return std::make_unique<HeadlessMapView>(*this, contentFrame);
}

}  // namespace veyrol::headless
