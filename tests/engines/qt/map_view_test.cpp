// The map view on QtLocation: our provider definitions, tiles from a loopback tile server drawn
// in the map area for each map type, markers and their taps, the tile cache, no plugin, and
// QtLocation staying unloaded until the first map view.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <QBuffer>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "engines/qt/qt_location.h"
#include "engines/qt/qt_script_host.h"
#include "engines/qt/qt_window.h"
#include "engines/qt/tile_gate.h"
#include "tests/engines/qt/loopback_http.h"
#include "tests/engines/qt/qt_wait.h"

namespace {
using namespace veyrol;
using qt::testing_http::LoopbackHttp;
using qt::testing_http::Request;
using qt::testing_http::Response;

// Names of the files a provider repository holds, one for a map type. The repositories written by
// the tests and the check of the shipped definitions both go through this list, so a name added
// here must also exist among the app's assets.
const char* const kMapTypeFiles[] = {"street", "satellite", "cycle", "transit", "night-transit", "terrain", "hiking"};

// Encodes in memory: the QBuffer writes straight into bytes, which is what the loopback server
// sends as a response body.
QByteArray png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// One flat colour over a whole tile, so that sampled pixels of a grabbed window tell which layer
// was drawn there.
QByteArray flatTile(QColor colour) {
  QImage tile(256, 256, QImage::Format_ARGB32);
  tile.fill(colour);
  return png(tile);
}

// Labels: opaque blue on the left half of each tile, clear on the right.
QByteArray labelTile() {
  // The format needs an alpha channel: the clear half lets the satellite layer show through, so a
  // Hybrid map has to show both colours.
  QImage tile(256, 256, QImage::Format_ARGB32);
  tile.fill(Qt::transparent);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 128; ++x) tile.setPixelColor(x, y, QColor(0, 0, 255));
  return png(tile);
}

// The layer's name becomes part of the tile address, so the request path alone tells which
// definition the plugin used. For example, the layer labels-street gives
// /tiles/labels-street/%z/%x/%y.png.
QByteArray providerFile(const QString& server, const QString& layer) {
  QJsonObject o;
  o["UrlTemplate"] = server + "/tiles/" + layer + "/%z/%x/%y.png";
  o["ImageFormat"] = "png";
  // Label tiles are half clear and so keep their alpha channel; the flat ones do without.
  o["QImageFormat"] = layer.startsWith("labels") ? "ARGB32" : "Indexed8";
  o["ID"] = "test-" + layer;
  o["MaximumZoomLevel"] = 19;
  o["MapCopyRight"] = "Test tiles";
  o["DataCopyRight"] = "Test data";
  return QJsonDocument(o).toJson();
}

// Serves a provider repository under /repo/ (labels under /repo/labels/) and the tiles.
class TileServer {
 public:
  TileServer() {
    // Longer prefixes are tested first: /repo/labels/street also starts with /repo/, and the
    // shorter test would make the layer "labels/street" of it. The cuts of 13 and 6 characters are
    // the lengths of "/repo/labels/" and "/repo/". The last tile test takes any layer not named
    // before it, so red stands for every type but satellite and labels.
    http_.setHandler([this](const Request& r) -> Response {
      const QString path = QString::fromUtf8(r.path());
      if (path.startsWith("/repo/labels/")) return {200, "application/json", providerFile(http_.url(), "labels-" + path.mid(13))};
      if (path.startsWith("/repo/")) return {200, "application/json", providerFile(http_.url(), path.mid(6))};
      if (path.startsWith("/tiles/labels-")) return {200, "image/png", labels_};
      if (path.startsWith("/tiles/satellite/")) return {200, "image/png", green_};
      if (path.startsWith("/tiles/")) return {200, "image/png", red_};
      return {404, "text/plain", ""};
    });
  }
  bool listen() { return http_.listen(); }
  QString url() const { return http_.url(); }
  LoopbackHttp& http() { return http_; }
  // The repository as files in a folder, pointing at this server's tiles.
  bool writeRepository(const QString& dir) const {
    // Creates the folder itself too, as mkpath makes missing parents.
    QDir().mkpath(dir + "/labels");
    for (const char* name : kMapTypeFiles) {
      // Writes two files for a name: for "street", dir/street points at the layer street and
      // dir/labels/street at labels-street. The server's address goes into the files, so the
      // server must be listening before this is called.
      for (const auto& [file, layer] : {std::pair{dir + "/" + name, QString(name)},
                                        std::pair{dir + "/labels/" + name, "labels-" + QString(name)}}) {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly) || f.write(providerFile(http_.url(), layer)) < 0) return false;
      }
    }
    return true;
  }

 private:
  LoopbackHttp http_;
  // Built once, before the constructor's body sets the handler that hands them out.
  QByteArray red_ = flatTile(QColor(255, 0, 0)), green_ = flatTile(QColor(0, 255, 0)), labels_ = labelTile();
};

struct Counts {
  int red = 0, green = 0, blue = 0, other = 0;
};

// The pixels of the map area's upper part (clear of the copyright notice), by colour.
Counts coloursIn(const QImage& image, QRect area) {
  // Samples one pixel in four both ways. A 200 by 200 area gives 50 columns and 34 rows, 1700
  // samples in all, so the tests' threshold of 200 asks for a little under an eighth of them.
  Counts c;
  for (int y = area.top(); y < area.top() + area.height() * 2 / 3; y += 4)
    for (int x = area.left(); x < area.right(); x += 4) {
      QColor p = image.pixelColor(x, y);
      // The limits leave room for slight changes of colour in drawing; a pixel blended from two
      // layers counts as other.
      if (p.red() > 220 && p.green() < 40 && p.blue() < 40) ++c.red;
      else if (p.green() > 220 && p.red() < 40 && p.blue() < 40) ++c.green;
      else if (p.blue() > 220 && p.red() < 40 && p.green() < 40) ++c.blue;
      else ++c.other;
    }
  return c;
}

// Holds what a map test shares: a temporary folder, a listening tile server and the window under
// test. Members are destroyed in reverse order, so the window goes before the server and the
// folder it uses.
class MapViewTest : public testing::Test {
 protected:
  // Listening comes first, because the repository's address and the files of writeRepository both
  // carry the server's address.
  void SetUp() override { ASSERT_TRUE(tiles_.listen()); }

  // Opens a window of 200 by 300 content units on the given provider repository and waits until it
  // is exposed. Data and cache are kept in the test's own folder, so a second window in the same
  // test finds what the first one stored.
  void open(const std::string& providers, const std::string& plugin = "", double scale = 1) {
    qt::QtWindowOptions options;
    options.dataDir = (temp_.path() + "/data").toStdString();
    options.mapCache = (temp_.path() + "/cache").toStdString();
    options.mapProviders = providers;
    options.mapPlugin = plugin;
    options.scale = scale;
    options.width = 200;
    options.height = 300;
    window_ = std::make_unique<qt::QtWindow>(options);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_->view(), 30000));
  }
  // The file's name is added after this, which gives the /repo/ prefix the server's handler looks
  // for.
  std::string httpRepository() { return (tiles_.url() + "/repo").toStdString(); }
  qt::QtMapViews& maps() { return window_->engine().maps(); }

  QTemporaryDir temp_;
  TileServer tiles_;
  std::unique_ptr<qt::QtWindow> window_;
};

// One run of the map type test: the type to select, where its definitions come from, and the
// request path that proves its tiles were asked for.
struct TypeCase {
  const char* name;
  platform::MapType type;
  bool fileRepository;  // the repository as a folder (file://) rather than over http://
  const char* tilePath;
  bool labels;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

class MapTypeTest : public MapViewTest, public testing::WithParamInterface<TypeCase> {};

TEST_P(MapTypeTest, TilesOfTheTypeAreFetchedFromOurProvidersAndDrawn) {
  const TypeCase& c = GetParam();
  std::string repository = httpRepository();
  if (c.fileRepository) {
    ASSERT_TRUE(tiles_.writeRepository(temp_.path() + "/repo"));
    repository = (temp_.path() + "/repo").toStdString();
  }
  open(repository);
  const platform::RectF frame{0, 40, 200, 200};
  std::unique_ptr<platform::MapView> view = maps().create(frame);
  ASSERT_NE(view, nullptr);
  view->setMapType(c.type);

  // Waiting for the requests before looking at pixels separates a type that asked for the wrong
  // layer from one that fetched but did not draw.
  ASSERT_EVENTUALLY(tiles_.http().countPathsStartingWith(c.tilePath) > 0);
  if (c.labels) {
    // The labels over a Hybrid map come from the street file of the labels repository, whereas the
    // satellite tiles come from the main one.
    ASSERT_EVENTUALLY(tiles_.http().countPathsStartingWith("/tiles/labels-street/") > 0);
  }
  // The tile servers' policies want the app named (the plugin fetches the definitions as Qt).
  for (const auto& r : tiles_.http().requests()) {
    if (!r.path().startsWith("/tiles/")) continue;
    SCOPED_TRACE(r.target.constData());
    EXPECT_EQ(r.headers.value("user-agent"), "Veyrol/" VEYROL_VERSION);
  }
  const QRect area(0, 40, 200, 200);
  Counts seen;
  // The comma expression draws a frame, grabs it and counts anew whenever the condition is tried,
  // and seen keeps the last counts for the checks below. Hybrid asks for 50 samples of both
  // colours, as labels cover only half of a tile; the other types ask for 200 of their single
  // colour.
  ASSERT_EVENTUALLY((window_->waitForFrame(), seen = coloursIn(window_->grab(), area),
       c.labels ? seen.green > 50 && seen.blue > 50 : (c.type == platform::MapType::Standard ? seen.red : seen.green) > 200));
  // Red would mean that street tiles were drawn under the labels instead of satellite ones.
  if (c.labels) EXPECT_EQ(seen.red, 0);
  else EXPECT_EQ(seen.blue, 0) << "no labels layer outside Hybrid";
}

// Standard runs from a folder and over HTTP, which covers both kinds of repository address. The
// case names become part of the test names, so they must be plain letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, MapTypeTest,
    testing::Values(TypeCase{"StandardFromAFolder", platform::MapType::Standard, true, "/tiles/street/", false},
                    TypeCase{"StandardOverHttp", platform::MapType::Standard, false, "/tiles/street/", false},
                    TypeCase{"Satellite", platform::MapType::Satellite, false, "/tiles/satellite/", false},
                    TypeCase{"HybridBothLayers", platform::MapType::Hybrid, false, "/tiles/satellite/", true}),
    [](const testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.name); });

TEST_F(MapViewTest, MarkersAccumulateAndATapReachesItsHandlerLater) {
  // A scale of 2 makes content units and scene coordinates differ, so a mix-up of the two shows in
  // the sizes and positions below.
  open(httpRepository(), "", 2);
  auto view = maps().create({0, 0, 200, 300});
  ASSERT_NE(view, nullptr);
  view->centerOn(48.0, 11.0);
  std::vector<platform::MarkerEvent> taps;
  auto first = view->addMarker(48.0, 11.0, [&](const platform::MarkerEvent& e) { taps.push_back(e); });
  auto second = view->addMarker(48.001, 11.001, [&](const platform::MarkerEvent& e) { taps.push_back(e); });
  // Both ids must be present before they are dereferenced below.
  ASSERT_TRUE(first.markerId && second.markerId);
  EXPECT_EQ(*first.markerId, 1);
  EXPECT_EQ(*second.markerId, 2);
  auto* qtView = maps().current();
  ASSERT_NE(qtView, nullptr);
  EXPECT_EQ(qtView->markerCount(), 2);

  // The first marker's pin sits on the map's centre, its point at the marked place.
  QQuickItem* image = qtView->markerImage(0);
  ASSERT_NE(image, nullptr);
  // The image has no width until its picture is loaded, and the size and position checks need it.
  ASSERT_EVENTUALLY(image->isVisible() && image->width() > 0);
  EXPECT_EQ(image->size(), QSizeF(40, 60)) << "20 by 30 content units at the window's scale";
  // The pin's point is the middle of the image's lower edge. The view of 200 by 300 units is 400
  // by 600 in the scene, so its centre is at (200, 300).
  ASSERT_EVENTUALLY(image->mapToScene(QPointF(image->width() / 2, image->height())).toPoint() == QPoint(200, 300));
  // Aims at the body of the pin rather than its tip: the image reaches from y 240 to 300, and a
  // third of its height down is 260, so the click lands at (200, 260).
  const QPointF pin = image->mapToScene(QPointF(image->width() / 2, image->height() / 3));
  QTest::mouseClick(&window_->view(), Qt::LeftButton, Qt::NoModifier, pin.toPoint());
  // The handler runs some time after the click, so the test waits for it. A count of exactly one
  // also shows that the second marker was not tapped.
  ASSERT_EVENTUALLY(taps.size() == 1u);
  EXPECT_EQ(taps[0].kind, "markerTap");
  EXPECT_EQ(taps[0].markerId, *first.markerId);
  EXPECT_DOUBLE_EQ(taps[0].latitude, 48.0);
  EXPECT_DOUBLE_EQ(taps[0].longitude, 11.0);

  // A latitude beyond 90 degrees is refused with a message and without an id, and the marker count
  // stays as it was.
  auto refused = view->addMarker(123, 11, [](const platform::MarkerEvent&) {});
  EXPECT_FALSE(refused.markerId);
  EXPECT_FALSE(refused.errorMessage.empty());
  EXPECT_EQ(qtView->markerCount(), 2);

  // A later map view goes on counting, as the headless engine does.
  view.reset();
  auto next = maps().create({0, 0, 200, 300});
  ASSERT_NE(next, nullptr);
  // The number is 3, not 4: the refused marker used none up.
  EXPECT_EQ(next->addMarker(1, 2, [](const platform::MarkerEvent&) {}).markerId, 3);
}

// The view object owns its place on the window: resetting it clears the current view at once,
// while the item itself may be deleted a little later.
TEST_F(MapViewTest, RemovingTheViewTakesItAndItsMarkersOffTheWindow) {
  open(httpRepository());
  auto view = maps().create({0, 0, 200, 200});
  ASSERT_NE(view, nullptr);
  bool tapped = false;
  ASSERT_TRUE(view->addMarker(1, 2, [&](const platform::MarkerEvent&) { tapped = true; }).markerId);
  // A QPointer turns null when its object is deleted, which lets the test watch the item go
  // without touching freed memory.
  QPointer<QQuickItem> item = maps().current()->item();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->parentItem(), &window_->overlay());
  view.reset();
  EXPECT_EQ(maps().current(), nullptr);
  ASSERT_EVENTUALLY(!item);
  // Taking a marker away must not count as tapping it.
  EXPECT_FALSE(tapped);
}

TEST_F(MapViewTest, TilesAreCachedUnderTheCacheFolderAndTheCopyrightShows) {
  open(httpRepository());
  auto view = maps().create({0, 0, 200, 200});
  ASSERT_NE(view, nullptr);
  // Tiles are stored on disk some time after they are fetched, hence the wait; they lie directly
  // in the map subfolder of the cache.
  ASSERT_EVENTUALLY(!QDir(temp_.path() + "/cache/map").entryList(QStringList() << "*.png", QDir::Files).isEmpty());
  QQuickItem* base = maps().current()->item()->findChild<QQuickItem*>("baseMap");
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(base->property("copyrightsVisible").toBool());
}

TEST_F(MapViewTest, TilesLargerThanATileAreNeverDrawnAndTheMapKeepsTheTilesItHad) {
  open(httpRepository());
  auto view = maps().create({0, 0, 200, 200});
  ASSERT_NE(view, nullptr);
  view->centerOn(48.0, 11.0);
  const QRect area(0, 0, 200, 200);
  // The good tiles must have been drawn before the server changes, or there would be nothing to
  // come back to at the end.
  ASSERT_EVENTUALLY((window_->waitForFrame(), coloursIn(window_->grab(), area).red > 200));

  // From now on the server sends blue images four times a tile's side, for a place far away.
  QImage big(1024, 1024, QImage::Format_RGB32);
  big.fill(QColor(0, 0, 255));
  const QByteArray oversized = png(big);
  tiles_.http().setHandler([&](const Request&) -> Response { return {200, "image/png", oversized}; });
  const int before = tiles_.http().countPathsStartingWith("/tiles/");
  // Far enough away that none of the tiles already held can cover the view, so new ones have to be
  // asked for.
  view->centerOn(-33.9, 151.2);
  // Without this wait the comparison of dropped and sent images could hold at once, as zero equals
  // zero, before anything was fetched.
  ASSERT_EVENTUALLY(tiles_.http().countPathsStartingWith("/tiles/") > before);
  ASSERT_NE(maps().gate(), nullptr);
  // Every image the server sent since is dropped.
  ASSERT_EVENTUALLY(maps().gate()->droppedTiles() == tiles_.http().countPathsStartingWith("/tiles/") - before);
  // Draws once more after the drops, so that the grab shows what the map made of them.
  ASSERT_TRUE(window_->waitForFrame());
  EXPECT_EQ(coloursIn(window_->grab(), area).blue, 0);

  // Back where it was, the tiles it had are drawn again.
  view->centerOn(48.0, 11.0);
  Counts back;
  // The server still answers with blue images, so red can come only from tiles held since before
  // the change.
  ASSERT_EVENTUALLY((window_->waitForFrame(), back = coloursIn(window_->grab(), area), back.red > 200));
  EXPECT_EQ(back.blue, 0);
}

struct CacheCase {
  const char* name;
  bool xdgCache;  // the app's own folder in the XDG cache, rather than one given
};
void PrintTo(const CacheCase& c, std::ostream* os) { *os << c.name; }

// Runs the same check for a cache folder given in the options and for the one the app chooses
// under XDG_CACHE_HOME.
class TileCachePrivacyTest : public MapViewTest, public testing::WithParamInterface<CacheCase> {};

// The tiles' names tell which places were looked at: the cache is the owner's alone, as the
// data folder is, even where an earlier version left its folders open.
TEST_P(TileCachePrivacyTest, FoldersAre0700AndTilesAre0600) {
  const QByteArray before = qgetenv("XDG_CACHE_HOME");
  // Kept apart from the value, because qgetenv returns an empty array both for an unset variable
  // and for an empty one, and the two are restored differently.
  const bool wasSet = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
  const QString xdg = temp_.path() + "/xdg";
  // Must be set before tileCacheFolder is asked and before the window is made, so that both settle
  // on the same folder.
  qputenv("XDG_CACHE_HOME", xdg.toUtf8());
  ASSERT_TRUE(tiles_.writeRepository(temp_.path() + "/repo"));
  qt::QtWindowOptions options;
  options.dataDir = (temp_.path() + "/data").toStdString();
  options.mapProviders = (temp_.path() + "/repo").toStdString();
  options.width = 200;
  options.height = 300;
  QString cache = temp_.path() + "/given";
  if (GetParam().xdgCache) {
    // Asks for the folder the app will choose, so that it can be created with open permissions
    // beforehand. The option mapCache stays empty in this case, which leaves the choice to the
    // app.
    qt::QtMapConfig config;
    config.providers = options.mapProviders;
    cache = QString::fromStdString(
        qt::tileCacheFolder(config, qt::providerAddresses(config.providers, VEYROL_ASSET_DIR)).string());
  } else {
    options.mapCache = cache.toStdString();
  }
  QDir().mkpath(cache + "/map");
  // Walks up from the map folder and opens the folders to other users, whatever the umask made of
  // them. For the given folder that is given/map and then given; in the XDG case the slash in the
  // prefix stops the walk below xdg itself.
  for (QString dir = cache + "/map"; dir.startsWith(GetParam().xdgCache ? xdg + "/" : cache); dir = QFileInfo(dir).path())
    ASSERT_EQ(::chmod(dir.toLocal8Bit().constData(), 0755), 0);
  // Everything under the tiles folder (Qt keeps a QML cache of its own beside it).
  const QString checked = GetParam().xdgCache ? xdg + "/Veyrol/tiles" : cache;

  window_ = std::make_unique<qt::QtWindow>(options);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_->view(), 30000));
  auto view = maps().create({0, 0, 200, 200});
  ASSERT_NE(view, nullptr);
  const auto tiles = [&] {
    QStringList found;
    QDirIterator it(cache, QStringList() << "*.png", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) found << it.next();
    return found;
  };
  ASSERT_EVENTUALLY(!tiles().isEmpty());
  // The view goes before the window whose engine made it, and the modes are read when both are
  // gone.
  view.reset();
  window_.reset();

  const auto mode = [](const QString& path) {
    // lstat looks at a link itself, not at its target. A failure gives -1, which equals neither
    // expected mode, and the mask keeps the set-id and sticky bits so that a stray one shows.
    struct stat st {};
    return ::lstat(path.toLocal8Bit().constData(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
  };
  // Hidden entries are included, but the iterator does not list the starting folder; the XDG case
  // checks that one separately below.
  QDirIterator it(checked, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  int files = 0;
  while (it.hasNext()) {
    const QString path = it.next();
    SCOPED_TRACE(path.toStdString());
    if (QFileInfo(path).isDir()) {
      EXPECT_EQ(mode(path), 0700);
    } else {
      EXPECT_EQ(mode(path), 0600);
      ++files;
    }
  }
  // With no files at all the loop would pass without having checked a tile.
  EXPECT_GT(files, 0);
  if (GetParam().xdgCache) {
    EXPECT_EQ(mode(checked), 0700);
    EXPECT_EQ(mode(xdg + "/Veyrol"), 0700);
  }
  if (wasSet)
    qputenv("XDG_CACHE_HOME", before);
  else
    qunsetenv("XDG_CACHE_HOME");
}

INSTANTIATE_TEST_SUITE_P(Folders, TileCachePrivacyTest,
                         testing::Values(CacheCase{"GivenFolder", false}, CacheCase{"TheAppsOwnFolder", true}),
                         [](const testing::TestParamInfo<CacheCase>& info) { return std::string(info.param.name); });

// Adds up the lengths of the files, not the disk blocks they take.
qint64 folderBytes(const QString& dir) {
  qint64 total = 0;
  QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) total += QFileInfo(it.next()).size();
  return total;
}

TEST_F(MapViewTest, TheTileCacheOnDiskStaysWithinItsCap) {
  // Tiles of noise do not compress: each is about 190 KB in the cache.
  QImage noise(256, 256, QImage::Format_RGB32);
  // Random colours in opaque pixels: 256 by 256 at three bytes each is 196608 bytes, which PNG
  // cannot shrink. About five such tiles fill the cap of 1 MiB set below.
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) noise.setPixel(x, y, 0xff000000u | (QRandomGenerator::global()->generate() & 0xffffffu));
  const QByteArray tile = png(noise);
  LoopbackHttp server([&](const Request&) -> Response { return {200, "image/png", tile}; });
  ASSERT_TRUE(server.listen());
  const QString repo = temp_.path() + "/repo";
  QDir().mkpath(repo + "/labels");
  // The label files name the same layers as the main ones, which makes no difference here, as this
  // server sends the same tile for any path.
  for (const char* name : kMapTypeFiles)
    for (const QString& file : {repo + "/" + name, repo + "/labels/" + name}) {
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(providerFile(server.url(), name));
    }
  qt::QtWindowOptions options;
  options.dataDir = (temp_.path() + "/data").toStdString();
  options.mapCache = (temp_.path() + "/cache").toStdString();
  options.mapCacheBytes = 1024 * 1024;
  options.mapProviders = repo.toStdString();
  options.width = 200;
  options.height = 300;
  window_ = std::make_unique<qt::QtWindow>(options);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_->view(), 30000));
  auto view = maps().create({0, 0, 200, 200});
  ASSERT_NE(view, nullptr);
  // Over new places until well past the cap: on a busy machine a move may fetch only a few tiles.
  const auto fetched = [&] { return server.requests().size() * tile.size(); };
  // Going past 4 MiB takes about 22 tiles; the limit of 40 steps ends the loop if they do not
  // come.
  for (int step = 0; step < 40 && fetched() <= 4u * 1024 * 1024; ++step) {
    const int before = static_cast<int>(server.requests().size());
    // Latitudes run from -60 to 50 in tens and start over after twelve steps, while longitudes
    // jump by 37 within -170 to 169. Step 0 is at (-60, -170) and step 1 at (-50, -133), so
    // successive views share no ground.
    view->centerOn(-60 + (step % 12) * 10.0, -170 + (step * 37) % 340);
    ASSERT_EVENTUALLY(static_cast<int>(server.requests().size()) > before && window_->waitForFrame(200));
  }
  // The cap is proven only if much more than it allows was fetched, so a shortfall here fails the
  // test.
  ASSERT_GT(fetched(), 4u * 1024 * 1024) << "fetched well past the cap";
  EXPECT_LE(folderBytes(temp_.path() + "/cache"), 1024 * 1024);
}

TEST_F(MapViewTest, AnOfflineFolderOfTilesIsDrawnWithoutAServer) {
  // The tiles of a first run's cache make the offline folder of a second run.
  ASSERT_TRUE(tiles_.writeRepository(temp_.path() + "/repo"));
  open((temp_.path() + "/repo").toStdString());
  {
    auto view = maps().create({0, 0, 200, 200});
    ASSERT_NE(view, nullptr);
    ASSERT_EVENTUALLY((window_->waitForFrame(), coloursIn(window_->grab(), QRect(0, 0, 200, 200)).red > 200));
  }
  // The view went at the end of its block; now the window is closed too, before its cache folder
  // is moved from under it.
  window_.reset();
  const QString offline = temp_.path() + "/offline";
  ASSERT_TRUE(QDir().rename(temp_.path() + "/cache/map", offline));
  // Removes what else the first run cached, so the second run starts with an empty cache.
  QDir(temp_.path() + "/cache").removeRecursively();
  // From here the server refuses whatever is asked, so red in the second window must come from the
  // offline folder.
  tiles_.http().setHandler([](const Request&) -> Response { return {503, "text/plain", ""}; });

  qt::QtWindowOptions options;
  options.dataDir = (temp_.path() + "/data").toStdString();
  options.mapCache = (temp_.path() + "/cache").toStdString();
  options.mapProviders = (temp_.path() + "/repo").toStdString();
  options.mapOffline = offline.toStdString();
  options.width = 200;
  options.height = 300;
  window_ = std::make_unique<qt::QtWindow>(options);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_->view(), 30000));
  auto view = maps().create({0, 0, 200, 200});
  ASSERT_NE(view, nullptr);
  ASSERT_EVENTUALLY((window_->waitForFrame(), coloursIn(window_->grab(), QRect(0, 0, 200, 200)).red > 200));
}

TEST_F(MapViewTest, WithoutAUsableMapPluginThereIsNoViewAndNoCrash) {
  // No plugin has this name, so create has to report failure with a null view.
  open(httpRepository(), "no-such-plugin");
  EXPECT_EQ(maps().create({0, 0, 200, 200}), nullptr);
  EXPECT_EQ(maps().create({0, 0, 200, 200}), nullptr) << "asking again is as safe";
  // A failed attempt must not leave a half-made item on the overlay.
  EXPECT_TRUE(window_->overlay().childItems().isEmpty());
  // The engine's input has to go on working after the refusals.
  window_->engine().input().releaseKeyboard();
}

TEST_F(MapViewTest, ScriptsTapMarkersAndCannotSteerTheRealServices) {
  open(httpRepository());
  qt::QtScriptHost host(*window_);
  script::ScriptDriver driver(host, window_->runtime());
  host.addSteeringCommands(driver);
  std::vector<std::string> out;
  driver.setOutput([&](const std::string& line) { out.push_back(line); });

  // Commands that would set the map, the position or the search results are refused here with
  // exactly one error line, since this host runs the real services.
  for (const char* line : {"map off", "gps 48 11", "gps none", "nearest error \"x\"", "search 1 2", "markers accept"}) {
    SCOPED_TRACE(line);
    out.clear();
    driver.runLine(line);
    ASSERT_EQ(out.size(), 1u);
    // rfind with position 0 tests whether the line starts with the prefix, without searching the
    // rest of it.
    EXPECT_EQ(out[0].rfind("@error ", 0), 0u) << out[0];
  }

  out.clear();
  driver.runLine("marker 1");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "@error \"there is no map view\"");

  // The same marker command that failed above now has a view to act on.
  auto view = maps().create({0, 0, 200, 300});
  ASSERT_NE(view, nullptr);
  view->centerOn(10, 20);
  std::vector<int> tapped;
  // The third marker covers the first: a place found twice.
  for (double lng : {20.0, 20.002, 20.0})
    view->addMarker(10, lng, [&](const platform::MarkerEvent& e) { tapped.push_back(e.markerId); });
  // Indexes start at 0 while marker ids start at 1, so this waits for the third marker's image.
  ASSERT_EVENTUALLY(maps().current()->markerImage(2) && maps().current()->markerImage(2)->width() > 0);
  // The expected lists are cumulative, because tapped is not cleared between steps: "marker 1"
  // after "marker 2" gives {2, 1}. Unknown numbers and words leave the list as it was and give an
  // error. Marker 1 must answer although marker 3 lies over it, so the command has to go by number
  // and not by what is on top.
  const struct {
    const char* line;
    std::vector<int> tapped;
    bool error;
  } steps[] = {{"marker 2", {2}, false},          {"marker 1", {2, 1}, false},       {"marker 3", {2, 1, 3}, false},
               {"marker 1", {2, 1, 3, 1}, false}, {"marker 4", {2, 1, 3, 1}, true},  {"marker 0", {2, 1, 3, 1}, true},
               {"marker one", {2, 1, 3, 1}, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.line);
    out.clear();
    driver.runLine(step.line);
    // Compared right after runLine, without waiting: a script's tap has to reach the handler
    // before the command returns.
    EXPECT_EQ(tapped, step.tapped) << (out.empty() ? "" : out[0]);
    EXPECT_EQ(!out.empty() && out[0].rfind("@error ", 0) == 0, step.error);
  }
}

// Which shared libraries the process has loaded now.
bool loaded(const char* library) {
  // Linux lists the files mapped into the process here. The match is on part of a path, so a name
  // without its version suffix is enough.
  std::ifstream maps("/proc/self/maps");
  std::stringstream all;
  all << maps.rdbuf();
  return all.str().find(library) != std::string::npos;
}

TEST_F(MapViewTest, QtLocationAndQtPositioningLoadWithTheFirstMapViewOnly) {
  // The name is put together from Qt's major version, such as libQt6Location. Once the library is
  // loaded in this process the first half of the test cannot hold, so it is skipped rather than
  // failed.
  if (loaded("libQt" QT_STRINGIFY(QT_VERSION_MAJOR) "Location")) GTEST_SKIP() << "an earlier test in this process made a map view";
  open(httpRepository());
  // A drawn frame shows that the window is fully up, so the two checks after it cover startup as
  // well.
  ASSERT_TRUE(window_->waitForFrame());
  EXPECT_FALSE(loaded("libQt" QT_STRINGIFY(QT_VERSION_MAJOR) "Location"));
  EXPECT_FALSE(loaded("libQt" QT_STRINGIFY(QT_VERSION_MAJOR) "Positioning"));
  auto view = maps().create({0, 0, 200, 200});
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(loaded("libQt" QT_STRINGIFY(QT_VERSION_MAJOR) "Location"));
  EXPECT_TRUE(loaded("libQt" QT_STRINGIFY(QT_VERSION_MAJOR) "Positioning"));
}

// A relative XDG_CACHE_HOME is ignored, as the XDG rules have it: the cache goes under HOME.
TEST(TileCacheFolder, ARelativeXdgCacheHomeIsIgnored) {
  QTemporaryDir home;
  const QByteArray before = qgetenv("XDG_CACHE_HOME"), beforeHome = qgetenv("HOME");
  const bool wasSet = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
  // HOME is pointed at a temporary folder as well, so the expected path does not depend on the
  // machine's user.
  qputenv("XDG_CACHE_HOME", "relative/cache");
  qputenv("HOME", home.path().toUtf8());
  qt::QtMapConfig config;
  // Neither a cache directory nor providers are configured, so the result is the plain default
  // folder.
  EXPECT_EQ(qt::tileCacheFolder(config, qt::providerAddresses("", VEYROL_ASSET_DIR)),
            std::filesystem::path(home.path().toStdString()) / ".cache" / "Veyrol" / "tiles");
  qputenv("HOME", beforeHome);
  if (wasSet)
    qputenv("XDG_CACHE_HOME", before);
  else
    qunsetenv("XDG_CACHE_HOME");
}

// Tiles of one provider never show for another: the cache folder is the provider's own.
TEST(TileCacheFolder, TheAppsOwnProvidersKeepTheFolderAndOthersGetOneEach) {
  QTemporaryDir home;
  const QByteArray before = qgetenv("XDG_CACHE_HOME");
  const bool wasSet = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
  qputenv("XDG_CACHE_HOME", home.path().toUtf8());
  // The folder of the shipped providers; those of other providers are expected directly inside it.
  const std::filesystem::path own = std::filesystem::path(home.path().toStdString()) / "Veyrol" / "tiles";
  auto folderFor = [](const std::string& providers) {
    qt::QtMapConfig config;
    config.providers = providers;
    return qt::tileCacheFolder(config, qt::providerAddresses(providers, VEYROL_ASSET_DIR));
  };
  EXPECT_EQ(folderFor(""), own);
  // The two addresses differ in the port alone, which is enough to make them different providers
  // with separate caches.
  const std::filesystem::path a = folderFor("http://127.0.0.1:8080/repo");
  const std::filesystem::path b = folderFor("http://127.0.0.1:8081/repo");
  EXPECT_EQ(a.parent_path(), own);
  EXPECT_NE(a, own);
  EXPECT_NE(a, b);
  EXPECT_EQ(folderFor("http://127.0.0.1:8080/repo/"), a) << "the same address, with or without its slash";
  qt::QtMapConfig given;
  given.providers = "http://127.0.0.1:8080/repo";
  given.cacheDirectory = "/some/folder";
  // A cache directory given by the user is taken as it is, with no subfolder for the provider,
  // even though the providers are not the app's own.
  EXPECT_EQ(qt::tileCacheFolder(given, qt::providerAddresses(given.providers, VEYROL_ASSET_DIR)), "/some/folder");
  if (wasSet)
    qputenv("XDG_CACHE_HOME", before);
  else
    qunsetenv("XDG_CACHE_HOME");
}

// The definitions the app ships: all seven files the plugin asks for, in both repositories.
TEST(ShippedProviders, EveryMapTypeHasADefinitionWithoutAKey) {
  const QString root = QStringLiteral(VEYROL_ASSET_DIR "/map-providers");
  for (const QString& dir : {root, root + "/labels"}) {
    for (const char* name : kMapTypeFiles) {
      SCOPED_TRACE((dir + "/" + name).toStdString());
      QFile file(dir + "/" + name);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      QJsonParseError error;
      // Text that does not parse gives an empty object, so the checks of the values below fail
      // along with the one on the error.
      const QJsonObject o = QJsonDocument::fromJson(file.readAll(), &error).object();
      EXPECT_EQ(error.error, QJsonParseError::NoError);
      // A missing key and a value that is not a string both read as an empty string, so this
      // checks presence and type together.
      for (const char* key : {"UrlTemplate", "ImageFormat", "QImageFormat", "ID", "MapCopyRight", "DataCopyRight"})
        EXPECT_FALSE(o.value(key).toString().isEmpty()) << key;
      // toInt gives 0 for a missing or non-numeric value, which fails here too.
      EXPECT_GT(o.value("MaximumZoomLevel").toInt(), 0);
      const QString url = o.value("UrlTemplate").toString();
      EXPECT_TRUE(url.startsWith("https://"));
      for (const char* placeholder : {"%x", "%y", "%z"}) EXPECT_TRUE(url.contains(placeholder)) << placeholder;
      // Refuses "key" in any case anywhere in the address, so a parameter such as apikey is caught
      // as well.
      EXPECT_FALSE(url.contains("key", Qt::CaseInsensitive));
    }
  }
  // The standard map is held to the public OpenStreetMap tiles, beyond the general checks above.
  QFile street(root + "/street");
  ASSERT_TRUE(street.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QJsonDocument::fromJson(street.readAll()).object().value("UrlTemplate").toString().startsWith(
      "https://tile.openstreetmap.org/"));
}

}  // namespace
