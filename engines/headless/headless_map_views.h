#pragma once
// Map views that draw nothing and keep what they were told.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engines/headless/headless_input.h"
#include "services/event_sink.h"
#include "services/map_view.h"

namespace veyrol::headless {

class HeadlessMapViews;

// A map view that draws nothing and keeps what it was told: type, centre, markers.
class HeadlessMapView : public platform::MapView {
 public:
  HeadlessMapView(HeadlessMapViews& owner, const platform::RectF& frame);
  ~HeadlessMapView() override;
  const std::string& id() const override { return id_; }
  void setFrame(const platform::RectF& r) override { frame_ = r; }
  platform::RectF frame() const override { return frame_; }
  void setVisible(bool v) override { visible_ = v; }
  bool visible() const override { return visible_; }
  void setMapType(platform::MapType type) override { type_ = type; }
  void centerOn(double latitude, double longitude) override;
  MarkerResult addMarker(double latitude, double longitude,
                         std::function<void(const platform::MarkerEvent&)> onTap) override;

  platform::MapType mapType() const { return type_; }
  bool centred() const { return centred_; }
  double centerLatitude() const { return centerLatitude_; }
  double centerLongitude() const { return centerLongitude_; }
  struct Marker {
    int id;
    double latitude, longitude;
    std::function<void(const platform::MarkerEvent&)> onTap;
  };
  const std::vector<Marker>& markers() const { return markers_; }
  // Taps the nth marker added (from 1); the tap arrives through the event sink. False when
  // there is no such marker.
  bool tapMarker(std::size_t n);

 private:
  HeadlessMapViews& owner_;
  std::string id_ = "myMap";
  platform::RectF frame_;
  bool visible_ = true;
  platform::MapType type_ = platform::MapType::Standard;
  bool centred_ = false;
  double centerLatitude_ = 0, centerLongitude_ = 0;
  std::vector<Marker> markers_;
};

class HeadlessMapViews : public platform::MapViews {
 public:
  explicit HeadlessMapViews(bool available) : available_(available) {}
  // nullptr while map views are switched off.
  std::unique_ptr<platform::MapView> create(const platform::RectF& contentFrame) override;
  void prepare() override { ++prepared_; }
  void setAvailable(bool available) { available_ = available; }
  bool available() const { return available_; }
  // Markers are added (the default), or refused with the message.
  void acceptMarkers() { refusal_.reset(); }
  void refuseMarkers(std::string message) { refusal_ = std::move(message); }
  const std::optional<std::string>& markerRefusal() const { return refusal_; }
  void attach(platform::EventSink* sink) { sink_ = sink; }

  // The map view most recently made that still exists, or nullptr.
  HeadlessMapView* current() const { return views_.empty() ? nullptr : views_.back(); }
  int created() const { return created_; }
  // How often a screen said it would soon ask for a map view.
  int prepared() const { return prepared_; }

 private:
  friend class HeadlessMapView;
  bool available_;
  std::optional<std::string> refusal_;
  platform::EventSink* sink_ = nullptr;
  std::vector<HeadlessMapView*> views_;
  int created_ = 0;
  int prepared_ = 0;
  int nextMarker_ = 1;
};

}  // namespace veyrol::headless
