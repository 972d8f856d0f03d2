#pragma once
// Position, addresses and the map view of the Qt window. QtPositioning and QtLocation are
// reached through QML only, compiled when a screen with a map starts to fade in (or on first
// use), so neither library loads before a map view or position read is about to be wanted. Lookups go to a Nominatim server over
// QNetworkAccessManager and answer through the engine's queue.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engines/qt/nmea_source.h"
#include "maps/map_sources.h"
#include "maps/nominatim.h"
#include "services/location.h"
#include "services/map_view.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace veyrol::qt {

class QtEngine;
class MapBridge;
class TileGate;

struct QtMapConfig {
  // A folder or a URL holding the seven provider files, with the labels layer's own seven
  // under "labels/"; empty: the map-providers folder of the assets.
  std::string providers;
  std::string offlineDirectory;          // tiles to use without a network (empty: none)
  std::filesystem::path cacheDirectory;  // empty: Veyrol/tiles under the XDG cache folder
  long long cacheBytes = 50LL * 1024 * 1024;  // the plugin's cap on disk (a quarter more for labels)
  std::string pluginName = "osm";
  std::string userAgent = "Veyrol/" VEYROL_VERSION;
  std::string nmeaFile;                  // replayed instead of the platform's source
  std::string geocoderUrl = "https://nominatim.openstreetmap.org";
  int geocoderDeadlineMs = 20000;        // from the start of a lookup to its end, answered or not
};

// The two repository addresses the plugins are given (maps).
using maps::ProviderAddresses;
using maps::providerAddresses;

// Where the map's tiles are kept (maps), with the XDG cache folder as the cache root.
std::filesystem::path tileCacheFolder(const QtMapConfig& config, const ProviderAddresses& addresses);

// Makes the cache's "map" and "labels" folders readable by the owner alone (with the app's own
// folders above them in the XDG cache, for ownFolder), and the tiles the plugin writes there
// after this: their names tell which places were looked at.
void prepareTileCache(const std::filesystem::path& cache, bool ownFolder);

class QtLocation : public platform::Location {
 public:
  QtLocation(QtEngine& engine, std::string nmeaFile) : engine_(engine), nmeaFile_(std::move(nmeaFile)) {}
  ~QtLocation() override;
  void start() override;
  void stop() override;
  platform::LocationReading read() override;
  // Compiles the position source's QML, and loads QtPositioning, in the background; nothing
  // for an NMEA source (our own reader).
  void prepare() override;
  bool running() const { return running_; }
  // The NMEA source given instead of the platform's (--nmea), or nullptr.
  NmeaSource* nmea() const { return nmea_.get(); }

 private:
  QObject* source();
  QtEngine& engine_;
  std::string nmeaFile_;
  QPointer<QObject> source_;
  std::unique_ptr<NmeaSource> nmea_;
  bool made_ = false;
  bool running_ = false;
};

class QtGeocoder : public platform::Geocoder {
 public:
  // Every lookup ends within its deadline from the moment it is asked for, whatever the
  // server does meanwhile.
  static constexpr int kDeadlineMs = 20000;
  // Redirects are followed on the same server only, and this many at most.
  static constexpr int kMaxRedirects = 5;

  QtGeocoder(QtEngine& engine, std::string baseUrl, std::string userAgent, int deadlineMs = kDeadlineMs);
  ~QtGeocoder() override;
  platform::Subscription nearestAddress(double latitude, double longitude,
                                        std::function<void(const platform::NearestAddressResult&)> onResult) override;
  platform::Subscription search(const std::string& text,
                                std::function<void(const platform::AddressSearchResult&)> onResult) override;
  int pending() const { return static_cast<int>(replies_.size()); }

 private:
  platform::Subscription get(const std::string& url, std::function<void(const nominatim::Reply&)> done);
  QtEngine& engine_;
  std::string baseUrl_, userAgent_;
  int deadlineMs_;
  std::unique_ptr<QNetworkAccessManager> network_;
  std::vector<QNetworkReply*> replies_;
};

class QtMapViews;

class QtMapView : public platform::MapView {
 public:
  QtMapView(QtMapViews& owner, QQuickItem* item, MapBridge* bridge);
  ~QtMapView() override;
  const std::string& id() const override { return id_; }
  void setFrame(const platform::RectF& contentRect) override;
  platform::RectF frame() const override { return frame_; }
  void setVisible(bool visible) override;
  bool visible() const override { return visible_; }
  void setMapType(platform::MapType type) override;
  void centerOn(double latitude, double longitude) override;
  MarkerResult addMarker(double latitude, double longitude,
                         std::function<void(const platform::MarkerEvent&)> onTap) override;

  QQuickItem* item() const { return item_; }
  platform::MapType mapType() const { return type_; }
  int markerCount() const { return static_cast<int>(markers_.size()); }
  // The image of the nth marker added (0-based), or nullptr.
  QQuickItem* markerImage(int index) const;
  // Draws the nth marker over the others.
  void raiseMarker(int index);

 private:
  friend class QtMapViews;
  void tapped(int markerId);
  struct Marker {
    int id;
    double latitude, longitude;
    std::function<void(const platform::MarkerEvent&)> onTap;
  };
  QtMapViews& owner_;
  std::string id_ = "myMap";
  QPointer<QQuickItem> item_;
  MapBridge* bridge_;
  platform::RectF frame_;
  bool visible_ = true;
  bool centred_ = false;
  platform::MapType type_ = platform::MapType::Standard;
  std::vector<Marker> markers_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

class QtMapViews : public platform::MapViews {
 public:
  QtMapViews(QtEngine& engine, QtMapConfig config);
  ~QtMapViews() override;
  std::unique_ptr<platform::MapView> create(const platform::RectF& contentFrame) override;
  // Compiles the map's QML, and loads QtLocation and QtPositioning with it, in the background.
  void prepare() override;

  QtMapView* current() const { return views_.empty() ? nullptr : views_.back(); }
  const QtMapConfig& config() const { return config_; }
  // The plugin's only way out, made when the first map view is prepared or made; nullptr before.
  TileGate* gate() const { return gate_.get(); }

 private:
  friend class QtMapView;
  bool openGate(const ProviderAddresses& addresses);
  // Has the scene graph draw once, out of sight, the kinds of node the map view and its
  // screen's field bring, so that their shaders are ready before the view is made.
  void warmUp();
  bool warmedUp_ = false;
  QPointer<QQuickItem> warmUp_;
  QtEngine& engine_;
  QtMapConfig config_;
  std::unique_ptr<TileGate> gate_;
  std::vector<QtMapView*> views_;
  int nextMarkerId_ = 1;
};

}  // namespace veyrol::qt
