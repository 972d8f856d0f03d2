/*
 * Supplies the Qt window with the device's position, address lookups over HTTP and map views drawn
 * by QML. The position source is a QML object made on first start and then polled by read().
 * Geocoder answers and marker taps take another path: they are queued through the engine's
 * deliver() and checked again when the queued call runs, because the request may be cancelled or
 * the view destroyed in between. Map views register with their owner, which hands them one shared
 * counter for marker ids. The QML objects belong to C++ here, so the destructors must take them
 * down.
 */
#include "platform/qt/qt_location.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QInputMethod>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>
#include <QVariant>
#include <algorithm>

#include "platform/display/render.h"
#include "platform/qt/nominatim.h"
#include "platform/qt/qml_bridges.h"
#include "platform/qt/qt_engine.h"

namespace veyrol::qt {

namespace {
QString toQ(const std::string& s) { return QString::fromStdString(s); }

// An answer bigger than this is not a Nominatim answer.
constexpr qint64 kMaxAnswerBytes = 2 * 1024 * 1024;

// Lets callers join a subfolder by plain concatenation: "a/b" becomes "a/b/", while "a/b/" stays
// as it is.
std::string withSlash(std::string address) {
  if (address.empty() || address.back() != '/') address += '/';
  return address;
}

}  // namespace

// An explicit cache directory wins and is used unchanged. Otherwise tiles go under the user's
// cache folder, and custom providers get a subfolder named after the first 16 hex digits of the
// SHA-256 of their base address. Two provider sets therefore keep separate tiles, and the same set
// finds its folder again on the next run.
std::filesystem::path tileCacheFolder(const QtMapConfig& config, const ProviderAddresses& addresses) {
  if (!config.cacheDirectory.empty()) return config.cacheDirectory;
  QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache");
  const std::filesystem::path own = std::filesystem::path(cache.toStdString()) / "Veyrol" / "tiles";
  if (config.providers.empty()) return own;
  const QByteArray key = QCryptographicHash::hash(QByteArray::fromStdString(addresses.base), QCryptographicHash::Sha256);
  return own / ("providers-" + key.toHex().left(16).toStdString());
}

ProviderAddresses providerAddresses(const std::string& providers, const std::filesystem::path& assetDirectory) {
  std::string base;
  if (providers.find("://") != std::string::npos) {
    base = providers;
  } else {
    std::filesystem::path dir = providers.empty() ? assetDirectory / "map-providers" : std::filesystem::path(providers);
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(dir, ec);
    // If the path can't be made absolute, the folder is used as it was given.
    if (!ec) dir = absolute;
    // The plugin takes an address without a scheme for a host name: a folder needs file://.
    base = QUrl::fromLocalFile(toQ(dir.string())).toString(QUrl::FullyEncoded).toStdString();
  }
  base = withSlash(base);
  return {base, base + "labels/"};
}

// ---- position ------------------------------------------------------------------------------

QtLocation::~QtLocation() {
  // The source was marked as C++ owned, so the QML engine won't collect it. The guarded pointer is
  // null if the object has already gone.
  if (source_) delete source_.data();
}

// Makes the source at most once. The flag is set before the attempt, so a failed creation isn't
// retried and later calls return null.
QObject* QtLocation::source() {
  if (made_) return source_;
  made_ = true;
  // GeoClue asks the desktop file of the app for permission; without this it would look for
  // one named after the application name.
  if (qEnvironmentVariableIsEmpty("QT_GEOCLUE_APP_DESKTOP_ID")) qputenv("QT_GEOCLUE_APP_DESKTOP_ID", VEYROL_APP_ID);
  QQmlComponent& c = engine_.component("qrc:/veyrol/Position.qml");
  // Creation is split in two so that the NMEA file is already set when the component completes.
  QObject* object = c.beginCreate(engine_.qml().rootContext());
  if (!object) return nullptr;
  QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
  if (!nmeaFile_.empty()) {
    std::error_code ec;
    std::filesystem::path file = std::filesystem::absolute(nmeaFile_, ec);
    object->setProperty("nmeaSource", QUrl::fromLocalFile(toQ(ec ? nmeaFile_ : file.string())));
  }
  c.completeCreate();
  source_ = object;
  return source_;
}

void QtLocation::start() {
  running_ = true;
  if (QObject* s = source()) s->setProperty("active", true);
}

// Uses the stored pointer rather than source(), so stopping a position source that was not started
// doesn't create one.
void QtLocation::stop() {
  running_ = false;
  if (source_) source_->setProperty("active", false);
}

// Polls without creating the source. A fix takes precedence over an error, so a position once
// reported stays readable while hasFix holds. With neither a fix nor an error the reading goes
// back as constructed, which is also the result before the first start().
LocationReading QtLocation::read() {
  LocationReading reading;
  QObject* s = source_;
  if (!s) return reading;
  if (s->property("hasFix").toBool()) {
    reading.latitude = s->property("lastLatitude").toDouble();
    reading.longitude = s->property("lastLongitude").toDouble();
    return reading;
  }
  QString error = s->property("errorText").toString();
  if (error.isEmpty() && !s->property("valid").toBool()) error = QStringLiteral("No position source on this device");
  if (!error.isEmpty()) {
    reading.errorCode = 1;
    reading.errorMessage = error.toStdString();
  }
  return reading;
}

// ---- addresses -----------------------------------------------------------------------------

QtGeocoder::QtGeocoder(QtEngine& engine, std::string baseUrl, std::string userAgent)
    : engine_(engine), baseUrl_(std::move(baseUrl)), userAgent_(std::move(userAgent)) {}

// abort() emits finished synchronously, and that handler erases from replies_ and uses this
// object. Moving the list out and disconnecting each reply first keeps the handler from running
// during the loop.
QtGeocoder::~QtGeocoder() {
  auto replies = std::move(replies_);
  for (QNetworkReply* reply : replies) {
    reply->disconnect();
    reply->abort();
    reply->deleteLater();
  }
}

// Starts one GET and returns the handle that cancels it. The request lives in replies_ until it
// finishes; the handler then reads status, error and body into an Answer and queues done on the
// event loop.
Subscription QtGeocoder::get(const std::string& url, std::function<void(const Answer&)> done) {
  if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
  QNetworkRequest request(QUrl(toQ(url), QUrl::StrictMode));
  request.setHeader(QNetworkRequest::UserAgentHeader, toQ(userAgent_));
  request.setRawHeader("Accept", "application/json");
  // Redirects are followed, except from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(20000);
  QNetworkReply* reply = network_->get(request);
  replies_.push_back(reply);

  // The subscription may outlive the reply, which deletes itself after finishing; the guarded
  // pointer turns a late cancel into a no-op.
  QPointer<QNetworkReply> guarded(reply);
  auto [subscription, token] = Subscription::make([guarded] {
    if (guarded) guarded->abort();
  });
  // The handler holds the token weakly, so a pending request doesn't by itself keep the
  // subscription's state alive.
  auto weakToken = std::weak_ptr<SubscriptionState>(token);
  // The size is checked while data arrives, so an oversized answer is cut off instead of being
  // read to its end.
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    if (received > kMaxAnswerBytes) reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, weakToken, done = std::move(done)] {
    // Must come before the early return below: a cancelled reply also ends here, and leaving it in
    // the list would give the destructor a dangling pointer.
    std::erase(replies_, reply);
    reply->deleteLater();
    SubscriptionToken token = weakToken.lock();
    if (!deliverable(token)) return;
    // The transfer is over, so a cancel from here on has nothing to abort; it is the check in the
    // queued call that sees it.
    token->onCancel = {};
    Answer answer;
    // Stays 0 when no HTTP response came, for example when the host can't be reached.
    answer.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() == QNetworkReply::OperationCanceledError)
      answer.networkError = "The geocoder's answer was too long";
    else if (reply->error() != QNetworkReply::NoError)
      answer.networkError = reply->errorString().toStdString();
    answer.body = reply->readAll().toStdString();
    // The result reaches the core from the event loop, never inside the network's signal.
    engine_.deliver([token, done, answer = std::move(answer)] {
      if (!deliverable(token)) return;
      token->finished = true;
      done(answer);
    });
  });
  // A structured binding isn't moved implicitly on return, so the move has to be spelled out.
  return std::move(subscription);
}

Subscription QtGeocoder::nearestAddress(double latitude, double longitude,
                                        std::function<void(const NearestAddressResult&)> onResult) {
  return get(nominatim::reverseUrl(baseUrl_, latitude, longitude), [onResult = std::move(onResult)](const Answer& a) {
    onResult(nominatim::readReverse({a.networkError, a.httpStatus, a.body}));
  });
}

Subscription QtGeocoder::search(const std::string& text, std::function<void(const AddressSearchResult&)> onResult) {
  return get(nominatim::searchUrl(baseUrl_, text), [text, onResult = std::move(onResult)](const Answer& a) {
    onResult(nominatim::readSearch({a.networkError, a.httpStatus, a.body}, text));
  });
}

// ---- the map view --------------------------------------------------------------------------

QtMapView::QtMapView(QtMapViews& owner, QQuickItem* item, MapBridge* bridge)
    : owner_(owner), item_(item), bridge_(bridge) {
  owner_.views_.push_back(this);
  // The queued tap can run after the view is destroyed. It carries this weak pointer and touches
  // the view only while life_ still exists.
  std::weak_ptr<int> alive = life_;
  bridge_->setTapped([this, alive](int markerId) {
    // The tap reaches the core from the event loop, never inside the QML handler.
    owner_.engine_.deliver([this, alive, markerId] {
      if (!alive.expired()) tapped(markerId);
    });
  });
}

// The order matters: the tap handler is cleared first, then QML loses its reference to the bridge,
// and only then are item and bridge released. Both are deleted from the event loop, since one of
// their signals may still be on the stack.
QtMapView::~QtMapView() {
  std::erase(owner_.views_, this);
  bridge_->setTapped({});
  if (item_) {
    item_->setProperty("bridge", QVariant::fromValue<QObject*>(nullptr));
    removeFromOverlay(*item_);
  }
  bridge_->deleteLater();
}

void QtMapView::setFrame(const RectF& r) {
  frame_ = r;
  if (item_) placeOnOverlay(*item_, r, owner_.engine_.scale());
}

void QtMapView::setVisible(bool visible) {
  visible_ = visible;
  if (item_) item_->setVisible(visible);
}

void QtMapView::setMapType(MapType type) {
  type_ = type;
  if (item_) QMetaObject::invokeMethod(item_, "setType", Q_ARG(QVariant, QString::fromLatin1(mapTypeName(type))));
}

void QtMapView::centerOn(double latitude, double longitude) {
  if (!item_) return;
  // The map starts on the whole world; the first point it is sent to is shown at street level.
  const bool zoomIn = !centred_;
  // Only the first call passes zoomIn as true; later ones keep whatever zoom the user has chosen.
  centred_ = true;
  QMetaObject::invokeMethod(item_, "centerOn", Q_ARG(QVariant, latitude), Q_ARG(QVariant, longitude),
                            Q_ARG(QVariant, zoomIn));
}

MapView::MarkerResult QtMapView::addMarker(double latitude, double longitude,
                                           std::function<void(const MarkerEvent&)> onTap) {
  if (!item_) return {std::nullopt, "The map view is gone"};
  // Written as a negated range test so that NaN, for which every comparison is false, is refused
  // too. The limits themselves, such as 90 and -180, are accepted.
  if (!(latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180))
    return {std::nullopt, "A marker needs a latitude from -90 to 90 and a longitude from -180 to 180"};
  // Ids count up across the map views of the engine, as the headless engine's do.
  const int markerId = owner_.nextMarkerId_;
  QVariant added;
  QMetaObject::invokeMethod(item_, "addMarker", Q_RETURN_ARG(QVariant, added), Q_ARG(QVariant, latitude),
                            Q_ARG(QVariant, longitude), Q_ARG(QVariant, markerId));
  if (!added.toBool()) return {std::nullopt, "The map could not show a marker"};
  // The counter moves on only once QML has accepted the marker, so a refused marker uses up no id:
  // if 7 is refused, the next attempt is 7 again.
  ++owner_.nextMarkerId_;
  markers_.push_back({markerId, latitude, longitude, std::move(onTap)});
  return {markerId, ""};
}

QQuickItem* QtMapView::markerImage(int index) const {
  if (!item_) return nullptr;
  QVariant image;
  QMetaObject::invokeMethod(item_, "markerImageAt", Q_RETURN_ARG(QVariant, image), Q_ARG(QVariant, index));
  return qvariant_cast<QQuickItem*>(image);
}

void QtMapView::raiseMarker(int index) {
  if (item_) QMetaObject::invokeMethod(item_, "raiseMarker", Q_ARG(QVariant, index));
}

void QtMapView::tapped(int markerId) {
  for (const Marker& m : markers_) {
    if (m.id != markerId || !m.onTap) continue;
    // The callback is copied out because it may add a marker, which can reallocate markers_, or
    // destroy this view. For the same reason nothing is read from the list after the call.
    auto onTap = m.onTap;
    onTap(MarkerEvent{"markerTap", m.id, m.latitude, m.longitude});
    return;
  }
}

QtMapViews::QtMapViews(QtEngine& engine, QtMapConfig config) : engine_(engine), config_(std::move(config)) {}

// Builds the QML item in two steps, setting its properties between beginCreate and completeCreate
// so that the map starts up with them. Returns null if the component isn't ready, its root isn't
// an item, or the finished map reports itself unusable.
std::unique_ptr<MapView> QtMapViews::create(const RectF& frame) {
  // The first map view compiles the QML, and with it loads QtLocation and QtPositioning.
  QQmlComponent& c = engine_.component("qrc:/veyrol/MapView.qml");
  if (!c.isReady()) return nullptr;
  QObject* object = c.beginCreate(engine_.qml().rootContext());
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) {
    if (object) {
      // A creation that was begun has to be completed before the object is deleted.
      c.completeCreate();
      delete object;
    }
    return nullptr;
  }
  const ProviderAddresses addresses = providerAddresses(config_.providers, engine_.assetDirectory());
  const std::filesystem::path cache = tileCacheFolder(config_, addresses);
  // Failures are ignored here: a missing cache folder doesn't stop the map from being created.
  std::error_code ec;
  std::filesystem::create_directories(cache / "map", ec);
  std::filesystem::create_directories(cache / "labels", ec);

  auto* bridge = new MapBridge;
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  item->setObjectName(QStringLiteral("map"));
  item->setParent(&engine_.overlay());
  // In the window before it completes: the map connects to its window then.
  item->setParentItem(&engine_.overlay());
  item->setProperty("pluginName", toQ(config_.pluginName));
  item->setProperty("providers", toQ(addresses.base));
  item->setProperty("labelProviders", toQ(addresses.labels));
  item->setProperty("userAgent", toQ(config_.userAgent));
  item->setProperty("cacheDirectory", toQ((cache / "map").string()));
  item->setProperty("labelCacheDirectory", toQ((cache / "labels").string()));
  item->setProperty("offlineDirectory", toQ(config_.offlineDirectory));
  // The property takes an int, so larger sizes are capped: 3221225472 bytes are passed as
  // 2147483647.
  item->setProperty("cacheBytes", static_cast<int>(std::min<long long>(config_.cacheBytes, INT32_MAX)));
  item->setProperty("bridge", QVariant::fromValue<QObject*>(bridge));
  const double scale = engine_.scale();
  const std::string marker = display::imageVariant("drawable-xhdpi/map_marker.png", scale, [this](const std::string& f) {
    return std::filesystem::exists(engine_.assetDirectory() / f);
  });
  item->setProperty("markerSource", QUrl::fromLocalFile(toQ((engine_.assetDirectory() / marker).string())));
  // The marker is 20 by 30 content units; at scale 2 it takes 40 by 60 window pixels.
  item->setProperty("markerSize", QSizeF(20 * scale, 30 * scale));
  c.completeCreate();

  if (!item->property("usable").toBool()) {
    // No map plugin of that name, or one that offers no map: the screen keeps its placeholder.
    item->setParentItem(nullptr);
    // No view owns these two yet, so they are deleted here, the item first because it still refers
    // to the bridge.
    delete item;
    delete bridge;
    return nullptr;
  }
  auto view = std::make_unique<QtMapView>(*this, item, bridge);
  view->setFrame(frame);
  return view;
}

void QtMapViews::releaseKeyboard() {
  engine_.input().setKeyboardFocus(nullptr);
  QGuiApplication::inputMethod()->hide();
}

}  // namespace veyrol::qt
