#include "engines/qt/qt_location.h"

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <algorithm>

#include <sys/stat.h>

#include "base/data_folder.h"

#include "display/render.h"
#include "engines/qt/qml_bridges.h"
#include "engines/qt/qt_engine.h"
#include "engines/qt/tile_gate.h"

namespace veyrol::qt {

using namespace veyrol::platform;

namespace {
QString toQ(const std::string& s) { return QString::fromStdString(s); }

// How far the network may read ahead of the client.
constexpr qint64 kReadAheadBytes = 64 * 1024;

// A redirect that stays with the server the lookup was sent to: same scheme, host and port.
bool sameServer(const QUrl& from, const QUrl& to) {
  return to.isValid() && from.scheme().compare(to.scheme(), Qt::CaseInsensitive) == 0 &&
         from.host().compare(to.host(), Qt::CaseInsensitive) == 0 &&
         from.port(from.scheme() == QLatin1String("https") ? 443 : 80) ==
             to.port(to.scheme() == QLatin1String("https") ? 443 : 80);
}

}  // namespace

std::filesystem::path tileCacheFolder(const QtMapConfig& config, const ProviderAddresses& addresses) {
  if (!config.cacheDirectory.empty()) return config.cacheDirectory;
  // The XDG rules, as for the data folder: a relative XDG_CACHE_HOME is ignored, the home comes
  // from the password database without HOME. With no home at all, Qt's own choice.
  std::filesystem::path root = xdgAppFolder("XDG_CACHE_HOME", ".cache").path.parent_path();
  if (root.empty()) {
    QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty()) cache = QDir::homePath() + QStringLiteral("/.cache");
    root = cache.toStdString();
  }
  return maps::tileCacheFolder(config.cacheDirectory, root, config.providers, addresses);
}

void prepareTileCache(const std::filesystem::path& cache, bool ownFolder) {
  // The plugin writes its tile files with the process's umask: no bits for others from here on.
  // Every file the app writes is the owner's alone, so the whole process may keep this mask.
  const mode_t mask = ::umask(077);
  ::umask(mask | 077);
  std::vector<std::filesystem::path> folders = {cache / "map", cache / "labels"};
  // Up to the app's own folder in the XDG cache; a folder given by the owner keeps its mode.
  if (ownFolder)
    for (std::filesystem::path p = cache; !p.empty() && p != p.parent_path(); p = p.parent_path()) {
      folders.push_back(p);
      if (p.filename() == "Veyrol") break;
    }
  for (const std::filesystem::path& dir : folders) {
    prepareDataFolder(dir);
    // Folders of the cache made by an earlier version were open to others.
    std::error_code ec;
    std::filesystem::permissions(dir, std::filesystem::perms::group_all | std::filesystem::perms::others_all,
                                 std::filesystem::perm_options::remove | std::filesystem::perm_options::nofollow, ec);
  }
}

// ---- position ------------------------------------------------------------------------------

QtLocation::~QtLocation() {
  if (source_) delete source_.data();
}

QObject* QtLocation::source() {
  if (made_) return source_;
  made_ = true;
  QQmlComponent& c = engine_.component("qrc:/veyrol/Position.qml");
  QObject* object = c.beginCreate(engine_.qml().rootContext());
  if (!object) return nullptr;
  QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
  c.completeCreate();
  source_ = object;
  return source_;
}

void QtLocation::prepare() {
  if (nmeaFile_.empty()) engine_.prepareComponent("qrc:/veyrol/Position.qml");
}

void QtLocation::start() {
  running_ = true;
  // GeoClue asks the desktop file of the app for permission; without this it would look for
  // one named after the application name.
  if (qEnvironmentVariableIsEmpty("QT_GEOCLUE_APP_DESKTOP_ID")) qputenv("QT_GEOCLUE_APP_DESKTOP_ID", VEYROL_APP_ID);
  // An NMEA log or receiver is read by our own reader: Qt's pairs fix flags and coordinates
  // across time steps.
  if (!nmeaFile_.empty()) {
    if (!nmea_) nmea_ = std::make_unique<NmeaSource>(nmeaFile_);
    nmea_->start();
    return;
  }
  if (QObject* s = source()) s->setProperty("active", true);
}

void QtLocation::stop() {
  running_ = false;
  if (nmea_) nmea_->stop();
  if (source_) source_->setProperty("active", false);
}

LocationReading QtLocation::read() {
  if (nmea_) return nmea_->read();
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

QtGeocoder::QtGeocoder(QtEngine& engine, std::string baseUrl, std::string userAgent, int deadlineMs)
    : engine_(engine), baseUrl_(std::move(baseUrl)), userAgent_(std::move(userAgent)), deadlineMs_(deadlineMs) {}

QtGeocoder::~QtGeocoder() {
  auto replies = std::move(replies_);
  for (QNetworkReply* reply : replies) {
    reply->disconnect();
    reply->abort();
    reply->deleteLater();
  }
}

Subscription QtGeocoder::get(const std::string& url, std::function<void(const nominatim::Reply&)> done) {
  if (!network_) network_ = std::make_unique<QNetworkAccessManager>();
  const QUrl target(toQ(url), QUrl::StrictMode);
  QNetworkRequest request(target);
  request.setHeader(QNetworkRequest::UserAgentHeader, toQ(userAgent_));
  request.setRawHeader("Accept", "application/json");
  // No compression offered: Qt would inflate a compressed answer before a byte of it could be
  // counted, and a small one can inflate to gigabytes.
  request.setRawHeader("Accept-Encoding", "identity");
  // The request carries the owner's position: each redirect is looked at before it is followed.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
  request.setMaximumRedirectsAllowed(kMaxRedirects);
  QNetworkReply* reply = network_->get(request);
  reply->setReadBufferSize(kReadAheadBytes);
  replies_.push_back(reply);

  // The answer as read so far, and why the client ended the transfer itself ("" while it has not).
  struct Transfer {
    QByteArray body;
    std::string endedBecause;
  };
  auto transfer = std::make_shared<Transfer>();
  const auto end = [reply, transfer](const char* reason) {
    if (transfer->endedBecause.empty()) transfer->endedBecause = reason;
    reply->abort();
  };
  // Reads what has come, never holding more than the cap and one byte.
  const auto take = [reply, transfer, end] {
    if (!transfer->endedBecause.empty()) return;
    const qint64 room = static_cast<qint64>(nominatim::kMaxAnswerBytes) + 1 - transfer->body.size();
    transfer->body += reply->read(room);
    if (static_cast<std::size_t>(transfer->body.size()) > nominatim::kMaxAnswerBytes) end(nominatim::kAnswerTooLong);
  };

  auto* deadline = new QTimer(reply);
  deadline->setSingleShot(true);
  QObject::connect(deadline, &QTimer::timeout, reply, [end] { end(nominatim::kNoAnswerInTime); });
  deadline->start(deadlineMs_);

  QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, target, end](const QUrl& to) {
    if (sameServer(target, target.resolved(to)))
      emit reply->redirectAllowed();
    else
      end(nominatim::kSentElsewhere);
  });
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, end] {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) return;  // a redirect's own headers
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (!encoding.isEmpty() && encoding != "identity") return end(nominatim::kCompressedAnswer);
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > static_cast<qint64>(nominatim::kMaxAnswerBytes))
      end(nominatim::kAnswerTooLong);
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, take);

  QPointer<QNetworkReply> guarded(reply);
  auto [subscription, token] = Subscription::make([guarded] {
    if (guarded) guarded->abort();
  });
  auto weakToken = std::weak_ptr<SubscriptionState>(token);
  QObject::connect(reply, &QNetworkReply::finished, reply,
                   [this, reply, deadline, transfer, take, weakToken, done = std::move(done)] {
    deadline->stop();
    std::erase(replies_, reply);
    reply->deleteLater();
    SubscriptionToken token = weakToken.lock();
    if (!deliverable(token)) return;
    token->onCancel = {};
    take();  // what came with the end
    nominatim::Reply answer;
    if (!transfer->endedBecause.empty()) {
      answer.networkError = transfer->endedBecause;  // with no status: the reason is the result
    } else {
      answer.httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      if (reply->error() != QNetworkReply::NoError) answer.networkError = reply->errorString().toStdString();
      answer.body = transfer->body.toStdString();
    }
    // The result reaches the core from the event loop, never inside the network's signal.
    engine_.deliver([token, done, answer = std::move(answer)] {
      if (!deliverable(token)) return;
      token->finished = true;
      done(answer);
    });
  });
  return std::move(subscription);
}

Subscription QtGeocoder::nearestAddress(double latitude, double longitude,
                                        std::function<void(const NearestAddressResult&)> onResult) {
  return get(nominatim::reverseUrl(baseUrl_, latitude, longitude),
             [onResult = std::move(onResult)](const nominatim::Reply& reply) { onResult(nominatim::readReverse(reply)); });
}

Subscription QtGeocoder::search(const std::string& text, std::function<void(const AddressSearchResult&)> onResult) {
  return get(nominatim::searchUrl(baseUrl_, text), [text, onResult = std::move(onResult)](const nominatim::Reply& reply) {
    onResult(nominatim::readSearch(reply, text));
  });
}

// ---- the map view --------------------------------------------------------------------------

QtMapView::QtMapView(QtMapViews& owner, QQuickItem* item, MapBridge* bridge)
    : owner_(owner), item_(item), bridge_(bridge) {
  owner_.views_.push_back(this);
  std::weak_ptr<int> alive = life_;
  bridge_->setTapped([this, alive](int markerId) {
    // The tap reaches the core from the event loop, never inside the QML handler.
    owner_.engine_.deliver([this, alive, markerId] {
      if (!alive.expired()) tapped(markerId);
    });
  });
}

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
  centred_ = true;
  QMetaObject::invokeMethod(item_, "centerOn", Q_ARG(QVariant, latitude), Q_ARG(QVariant, longitude),
                            Q_ARG(QVariant, zoomIn));
}

MapView::MarkerResult QtMapView::addMarker(double latitude, double longitude,
                                           std::function<void(const MarkerEvent&)> onTap) {
  if (!item_) return {std::nullopt, "The map view is gone"};
  if (!(latitude >= -90 && latitude <= 90 && longitude >= -180 && longitude <= 180))
    return {std::nullopt, "A marker needs a latitude from -90 to 90 and a longitude from -180 to 180"};
  // Ids count up across the map views of the engine, as the headless engine's do.
  const int markerId = owner_.nextMarkerId_;
  QVariant added;
  QMetaObject::invokeMethod(item_, "addMarker", Q_RETURN_ARG(QVariant, added), Q_ARG(QVariant, latitude),
                            Q_ARG(QVariant, longitude), Q_ARG(QVariant, markerId));
  if (!added.toBool()) return {std::nullopt, "The map could not show a marker"};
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
    auto onTap = m.onTap;
    onTap(MarkerEvent{"markerTap", m.id, m.latitude, m.longitude});
    return;
  }
}

QtMapViews::QtMapViews(QtEngine& engine, QtMapConfig config) : engine_(engine), config_(std::move(config)) {}

QtMapViews::~QtMapViews() = default;

bool QtMapViews::openGate(const ProviderAddresses& addresses) {
  if (gate_) return true;
  auto gate = std::make_unique<TileGate>(config_.userAgent, addresses.base, addresses.labels);
  // Without the gate the plugin would reach the network on its own: no map then.
  if (!gate->listen()) return false;
  gate->setProblemListener([this](const std::string& line) { engine_.console().writeLine(line); });
  gate_ = std::move(gate);
  return true;
}

void QtMapViews::warmUp() {
  if (warmedUp_) return;
  warmedUp_ = true;
  // The software scene graph has no shaders to compile: there the text it would draw first is
  // only a cost in a frame of the fade.
  const QSGRendererInterface* renderer = engine_.window().rendererInterface();
  if (!renderer || renderer->graphicsApi() == QSGRendererInterface::Software) return;
  QQmlComponent& c = engine_.component("qrc:/veyrol/Warmup.qml");
  QObject* object = c.beginCreate(engine_.qml().rootContext());
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) {
    if (object) {
      c.completeCreate();
      delete object;
    }
    return;
  }
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  item->setProperty("picture", QUrl::fromLocalFile(toQ((engine_.assetDirectory() / "drawable-xhdpi/map_marker.png").string())));
  // Under the stage, which covers it.
  QQuickItem* root = engine_.window().contentItem();
  item->setParent(root);
  item->setParentItem(root);
  c.completeCreate();
  warmUp_ = item;  // the fade's frames draw it; it goes as the map view comes
}

void QtMapViews::prepare() {
  // The gate only listens on loopback until a map view asks it for something.
  (void)openGate(providerAddresses(config_.providers, engine_.assetDirectory()));
  engine_.prepareComponent("qrc:/veyrol/MapView.qml");
  warmUp();
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
  // Qt 6's map loads its pointer handlers as it is made.
  engine_.prepareComponent("qrc:/veyrol/MapHandlers.qml");
#endif
}

std::unique_ptr<MapView> QtMapViews::create(const RectF& frame) {
  const ProviderAddresses addresses = providerAddresses(config_.providers, engine_.assetDirectory());
  if (!openGate(addresses)) return nullptr;
  if (warmUp_) warmUp_->deleteLater();
  // The first map view compiles the QML, and with it loads QtLocation and QtPositioning.
  QQmlComponent& c = engine_.component("qrc:/veyrol/MapView.qml");
  if (!c.isReady()) return nullptr;
  QObject* object = c.beginCreate(engine_.qml().rootContext());
  auto* item = qobject_cast<QQuickItem*>(object);
  if (!item) {
    if (object) {
      c.completeCreate();
      delete object;
    }
    return nullptr;
  }
  const std::filesystem::path cache = tileCacheFolder(config_, addresses);
  prepareTileCache(cache, config_.cacheDirectory.empty());

  auto* bridge = new MapBridge;
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  item->setObjectName(QStringLiteral("map"));
  item->setParent(&engine_.overlay());
  // In the window before it completes: the map connects to its window then.
  item->setParentItem(&engine_.overlay());
  item->setProperty("pluginName", toQ(config_.pluginName));
  item->setProperty("providers", gate_->repository(QStringLiteral("map")));
  item->setProperty("labelProviders", gate_->repository(QStringLiteral("labels")));
  item->setProperty("userAgent", toQ(config_.userAgent));
  item->setProperty("cacheDirectory", toQ((cache / "map").string()));
  item->setProperty("labelCacheDirectory", toQ((cache / "labels").string()));
  item->setProperty("offlineDirectory", toQ(config_.offlineDirectory));
  item->setProperty("cacheBytes", static_cast<int>(std::min<long long>(config_.cacheBytes, INT32_MAX)));
  item->setProperty("bridge", QVariant::fromValue<QObject*>(bridge));
  const double scale = engine_.scale();
  const std::string marker = display::imageVariant("drawable-xhdpi/map_marker.png", scale, [this](const std::string& f) {
    return std::filesystem::exists(engine_.assetDirectory() / f);
  });
  item->setProperty("markerSource", QUrl::fromLocalFile(toQ((engine_.assetDirectory() / marker).string())));
  item->setProperty("markerSize", QSizeF(20 * scale, 30 * scale));
  c.completeCreate();

  if (!item->property("usable").toBool()) {
    // No map plugin of that name, or one that offers no map: the screen keeps its placeholder.
    item->setParentItem(nullptr);
    delete item;
    delete bridge;
    return nullptr;
  }
  auto view = std::make_unique<QtMapView>(*this, item, bridge);
  view->setFrame(frame);
  return view;
}

}  // namespace veyrol::qt
