// The Map screen in the real window, driven as `veyrol --script` drives it: the position from
// a replayed NMEA log, addresses from a Nominatim-style loopback stub, tiles from a loopback tile
// server, a closed port, and a platform without a usable map plugin.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/startup.h"
#include "engines/qt/qt_script_host.h"
#include "engines/qt/qt_window.h"
#include "tests/engines/qt/loopback_http.h"
#include "tests/engines/qt/qt_wait.h"

namespace {
using namespace veyrol;
using qt::testing_http::LoopbackHttp;
using qt::testing_http::Request;
using qt::testing_http::Response;

// The PNG is encoded once, on the first call, and the same bytes serve each tile request. Its
// plain red is what redPixels() looks for in the window.
QByteArray redTile() {
  static const QByteArray bytes = [] {
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(255, 0, 0));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    tile.save(&buffer, "PNG");
    return out;
  }();
  return bytes;
}

// One loopback server for both: Nominatim's /reverse and /search, and the tiles.
Response answer(const Request& r) {
  // The target is a path with its query, which QUrl takes as a relative URL; QUrlQuery then picks
  // out the parameters.
  const QUrlQuery query(QUrl(QString::fromUtf8(r.target)));
  if (r.path() == "/reverse")
    return {200, "application/json",
            R"({"address":{"house_number":"8","road":"Marienplatz","city":"München","postcode":"80331"}})"};
  if (r.path() == "/search") {
    if (query.queryItemValue("q", QUrl::FullyDecoded) == "Zugspitze") return {200, "application/json", R"([{"lat":"47.421","lon":"10.9854"}])"};
    // Any other search is answered with success and an empty list: a place not found, as distinct
    // from a failed request.
    return {200, "application/json", "[]"};
  }
  if (r.path().startsWith("/tiles/")) return {200, "image/png", redTile()};
  return {404, "text/plain", ""};
}

// Standard output into a file while it lives (the app's console lines go there).
class StdoutCapture {
 public:
  explicit StdoutCapture(const QString& path) : path_(path.toStdString()) {
    // Text still buffered from before belongs to the old output; without the flush it would end up
    // in the file.
    std::fflush(stdout);
    // The duplicate keeps the old output open, so that the destructor can put it back.
    saved_ = ::dup(STDOUT_FILENO);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
  }
  ~StdoutCapture() {
    // Flushed while the descriptor still points at the file, so that the last captured lines do
    // not appear on the restored output.
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
  }
  // Reads the file through a stream of its own, so it sees what stdout has flushed so far; a
  // caller waiting for a line calls it repeatedly.
  std::string text() const {
    std::ifstream in(path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
  int saved_ = -1;
};

// The server and the provider files are ready before a test starts. The test then picks its
// geocoder and calls launch(), or launchToHome() if it has something to set up before the Map
// screen opens. Script lines go in through run(), what the driver prints collects in lines_, and
// seen() and the waits built on it check the outcome there; redPixels() and mapArea() check the
// drawn window instead.
class AppMapTest : public testing::Test {
 protected:
  void SetUp() override {
    server_.setHandler(answer);
    // The server has to listen before the loop below, which writes its address into the provider
    // files.
    ASSERT_TRUE(server_.listen());
    // Provider definitions in a folder, as the app ships them, pointing at the loopback tiles.
    for (const char* layer : {"", "labels/"})
      for (const char* type : {"street", "satellite", "cycle", "transit", "night-transit", "terrain", "hiking"}) {
        // Two layers of seven types make 14 files, such as repo/street and repo/labels/street.
        // mkpath also succeeds when the folder is already there.
        QDir().mkpath(temp_.path() + "/repo/" + layer);
        QFile file(temp_.path() + "/repo/" + layer + type);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"UrlTemplate\":\"" + server_.url().toUtf8() +
                   "/tiles/%z/%x/%y.png\",\"ImageFormat\":\"png\",\"QImageFormat\":\"RGB32\",\"ID\":\"t-" + type +
                   "\",\"MaximumZoomLevel\":19,\"MapCopyRight\":\"t\",\"DataCopyRight\":\"t\"}");
      }
  }
  // The window goes last, because the host, the driver and the app were all built on it or on its
  // runtime.
  void TearDown() override {
    driver_.reset();
    host_.reset();
    app_.reset();
    window_.reset();
  }

  // The tab line returns while the screens are still cross-fading, so the wait for the scene's own
  // line is what tells that the Map screen is on display.
  void launch(const QString& geocoder, const std::string& mapPlugin = "", int geocoderDeadlineMs = 0) {
    launchToHome(geocoder, mapPlugin, geocoderDeadlineMs);
    run("tab 4");
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen("@scene \"mapscene\""); }, 30000));
  }
  void launchToHome(const QString& geocoder, const std::string& mapPlugin = "", int geocoderDeadlineMs = 0) {
    qt::QtWindowOptions options;
    options.dataDir = (temp_.path() + "/data").toStdString();
    options.assetDir = VEYROL_ASSET_DIR;
    options.mapProviders = (temp_.path() + "/repo").toStdString();
    options.mapCache = (temp_.path() + "/cache").toStdString();
    options.nmeaFile = VEYROL_QT_TEST_DATA "/marienplatz.nmea";
    options.geocoderUrl = geocoder.toStdString();
    options.mapPlugin = mapPlugin;
    options.geocoderDeadlineMs = geocoderDeadlineMs;
    window_ = std::make_unique<qt::QtWindow>(options);
    host_ = std::make_unique<qt::QtScriptHost>(*window_);
    driver_ = std::make_unique<script::ScriptDriver>(*host_, window_->runtime());
    // Set before the app starts, so that the scene lines the launch waits for cannot be missed.
    driver_->setOutput([this](const std::string& line) { lines_.push_back(line); });
    app_ = std::make_unique<App>(window_->runtime());
    app_->start();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_->view(), 30000));
    ASSERT_TRUE(window_->waitForFirstFrame(30000));
    window_->skipTime(1500);  // past the splash
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen("@scene \"menu\""); }, 30000));
  }
  void run(const std::string& line) { driver_->runLine(line); }
  // Compares whole lines and looks through everything since the launch or the last clear. To wait
  // for a line that has been printed before, clear lines_ first.
  bool seen(const std::string& line) const { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); }
  std::string transcript() const {
    std::string all;
    for (const auto& l : lines_) all += l + "\n";
    return all;
  }
  // A latitude of 0 counts as no position yet, which works because the replayed log lies near
  // 48.137.
  bool hasFix() { return window_->engine().location().read().latitude != 0; }
  // The map item on the window's overlay, or nullptr.
  QQuickItem* mapItem() { return window_->view().contentItem()->findChild<QQuickItem*>(QStringLiteral("map")); }
  // The map's rectangle in window pixels. Without a map view it falls back to a fixed frame in
  // content units, whose centre is 4.8 + 310.4 / 2 = 160 across and 170 + 323 / 2 = 331.5 down.
  QRect mapArea() {
    qt::QtMapView* view = window_->engine().maps().current();
    const platform::RectF f = view ? view->frame() : platform::RectF{4.8, 170, 310.4, 323};
    const QPointF a = window_->toWindow(f.x, f.y), b = window_->toWindow(f.x + f.width, f.y + f.height);
    return QRect(a.toPoint(), b.toPoint());
  }
  int redPixels() {
    // A new frame first, so that the grab does not show an older state of the map.
    window_->waitForFrame();
    const QImage shot = window_->grab();
    const QRect area = mapArea();
    int red = 0;
    // Counts samples, not pixels: every fourth pixel each way, a little inside the edges and in
    // the upper two thirds. An area of 310 x 323 pixels gives 76 x 53 = 4028 samples, so the
    // tests' limit of 100 asks for a small part of it.
    for (int y = area.top() + 4; y < area.top() + area.height() * 2 / 3; y += 4)
      for (int x = area.left() + 4; x < area.right() - 4; x += 4) {
        // The limits leave room for slight blending: (230, 30, 30) counts as red, (200, 0, 0) does
        // not.
        const QColor c = shot.pixelColor(x, y);
        red += c.red() > 220 && c.green() < 40 && c.blue() < 40 ? 1 : 0;
      }
    return red;
  }

  QTemporaryDir temp_;
  LoopbackHttp server_;
  std::unique_ptr<qt::QtWindow> window_;
  std::unique_ptr<qt::QtScriptHost> host_;
  std::unique_ptr<script::ScriptDriver> driver_;
  std::unique_ptr<App> app_;
  // Declared last, so it would be destroyed before the driver whose output callback appends to it;
  // the resets in TearDown prevent that.
  std::vector<std::string> lines_;
};

TEST_F(AppMapTest, LocateShowsTheStubsAddressForTheReplayedFix) {
  launch(server_.url());
  ASSERT_TRUE(seen("@map shown")) << transcript();
  // Locate needs a position to look up, so the log must have delivered one before the tap.
  ASSERT_EVENTUALLY(hasFix());
  ASSERT_EVENTUALLY(redPixels() > 100);  // the loopback tiles, in the map area

  run("tap \"Locate\"");
  // The transcript writes a line break as a backslash and an n, which keeps each entry on one
  // line; hence the doubled backslash here.
  ASSERT_EVENTUALLY(seen("@alert title=\"You are at \" message=\"Latitude: 48.137393, Longitude: 11.575448,\\nAddress: "
                "8 Marienplatz, München, 80331\" buttons=\"OK\""));
  EXPECT_TRUE(seen("@title \"Current location:\\n48.137393, 11.575448\"")) << transcript();
  EXPECT_TRUE(seen("@lookup kind=nearest lat=48.137393 lng=11.575448")) << transcript();
  // The list holds tile requests too, so the reverse lookup is found by its path. Its target must
  // carry the same six decimals that the alert shows.
  const auto reverse = std::find_if(server_.requests().begin(), server_.requests().end(),
                                    [](const Request& r) { return r.path() == "/reverse"; });
  ASSERT_NE(reverse, server_.requests().end());
  EXPECT_TRUE(reverse->target.contains("lat=48.137393&lon=11.575448")) << reverse->target.constData();
  run("alert \"OK\"");
  EXPECT_FALSE(driver_->hadErrors()) << transcript();
}

TEST_F(AppMapTest, ASubmittedAddressCentresTheMapOnItsNewMarker) {
  launch(server_.url());
  run("edit addressField");
  run("type \"Zugspitze\"");
  run("submit");
  ASSERT_EVENTUALLY(seen("@title \"setCenter to :\\n47.421  10.9854\""));
  EXPECT_TRUE(seen("@map center lat=47.421 lng=10.9854")) << transcript();
  EXPECT_TRUE(seen("@marker lat=47.421 lng=10.9854")) << transcript();

  // The marker's point sits at the centre of the map area.
  qt::QtMapView* view = window_->engine().maps().current();
  ASSERT_NE(view, nullptr);
  ASSERT_GE(view->markerCount(), 1);
  QQuickItem* pin = view->markerImage(0);
  ASSERT_NE(pin, nullptr);
  const QPointF centre = mapArea().center();
  // The marker points with the middle of its bottom edge, so that point, not the item's centre, is
  // measured. Two pixels allow for rounding in mapArea(), and the wait gives the map time to move.
  ASSERT_EVENTUALLY(QLineF(pin->mapToScene(QPointF(pin->width() / 2, pin->height())), centre).length() < 2);

  // The tap's only effect is the screen's console line.
  StdoutCapture console(temp_.path() + "/console.txt");
  run("marker 1");
  ASSERT_EVENTUALLY(console.text().find("markerListener\tmarkerTap\t1\t47.421\t10.9854") != std::string::npos);
  EXPECT_FALSE(driver_->hadErrors()) << transcript();
}

TEST_F(AppMapTest, AClosedGeocoderPortReachesTheAlertAndTheStatusLine) {
  // Port 0 lets the system pick a free port. The probe closes at the end of the block, so nothing
  // listens there when the app connects and the connection is refused.
  quint16 port = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  launch(QStringLiteral("http://127.0.0.1:%1").arg(port));
  ASSERT_EVENTUALLY(hasFix());
  run("tap \"Locate\"");
  ASSERT_EVENTUALLY(seen("@alert title=\"Sorry try again and check if location is off..\" message=\"Connection refused\" "
                "buttons=\"OK\""));
  EXPECT_TRUE(seen("@title \"Connection refused\"")) << transcript();
}

TEST_F(AppMapTest, AGeocoderThatNeverAnswersEndsInTimeSayingSo) {
  // Takes the connection and the request, and says nothing.
  QTcpServer silent;
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  // The last argument cuts the geocoder's deadline to 1000 ms, so that both lookups run out within
  // the test's waits.
  launch(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()), "", 1000);
  ASSERT_EVENTUALLY(hasFix());
  run("tap \"Locate\"");
  ASSERT_EVENTUALLY(seen("@alert title=\"Sorry try again and check if location is off..\" "
                         "message=\"The geocoder did not answer in time\" buttons=\"OK\""));
  EXPECT_TRUE(seen("@title \"The geocoder did not answer in time\"")) << transcript();
  run("alert \"OK\"");

  run("edit addressField");
  run("type \"Zugspitze\"");
  run("submit");
  ASSERT_EVENTUALLY(seen("@title \"Zugspitze\""));
  // The Locate attempt already left the same timeout title in lines_. Without the clear the next
  // wait would be met at once by that old line, and the search's own timeout would go unchecked.
  lines_.clear();
  ASSERT_EVENTUALLY(seen("@title \"The geocoder did not answer in time\""));
  EXPECT_FALSE(seen("@map center lat=47.421 lng=10.9854")) << transcript();
  EXPECT_FALSE(driver_->hadErrors()) << transcript();
}

// The map's QML compiles while the screen fades in, but the view itself, its tiles and the
// position come only once the screen is on display, and go as the owner leaves it.
TEST_F(AppMapTest, TheMapViewTilesAndPositionExistOnlyWhileTheScreenIsOnDisplay) {
  // Stops at Home so that the recording handler is in place before the Map screen can ask for its
  // first tile.
  launchToHome(server_.url());
  // Every request of the map's plugin up to the owner's leaving, and whether a map view existed
  // as it came. (Tiles asked for just before the view went may still come in after.)
  std::vector<std::pair<QByteArray, bool>> asked;
  bool left = false;
  server_.setHandler([&](const Request& r) {
    if (!left) asked.emplace_back(r.target, window_->engine().maps().current() != nullptr);
    return answer(r);
  });
  qt::QtLocation& location = window_->engine().location();

  run("tab 4");
  // Checked straight after the tab line with no wait between, so the checks below fall within the
  // cross-fade.
  ASSERT_FALSE(seen("@scene \"mapscene\"")) << "the cross-fade is under way";
  EXPECT_EQ(mapItem(), nullptr) << "no map view during the cross-fade in";
  EXPECT_EQ(window_->engine().maps().current(), nullptr);
  EXPECT_FALSE(location.running());
  EXPECT_EQ(location.nmea(), nullptr) << "the log is not even opened";
  ASSERT_EVENTUALLY(seen("@scene \"mapscene\""));
  EXPECT_NE(mapItem(), nullptr);
  EXPECT_TRUE(location.running());
  ASSERT_EVENTUALLY(redPixels() > 100);
  ASSERT_EVENTUALLY(hasFix());

  // Set before the tab line, so that tiles arriving late are still answered but no longer
  // recorded.
  left = true;
  run("tab 1");
  EXPECT_EQ(mapItem(), nullptr) << "gone before the cross-fade out";
  EXPECT_FALSE(location.running());
  // The log object is still there after the view has gone; an unchanged count across the whole
  // fade shows that reading stopped.
  const std::uint64_t readSoFar = location.nmea()->bytesRead();
  ASSERT_EVENTUALLY(seen("@scene \"menu\""));
  EXPECT_TRUE(window_->waitForFrame());
  EXPECT_EQ(location.nmea()->bytesRead(), readSoFar) << "no position read once the view went";
  // With no request recorded, the loop below would pass without checking anything.
  ASSERT_FALSE(asked.empty());
  for (const auto& [target, withView] : asked) EXPECT_TRUE(withView) << target.constData() << " asked for without a map view";
  EXPECT_FALSE(driver_->hadErrors()) << transcript();
}

TEST_F(AppMapTest, WithoutAUsableMapPluginThePlaceholderStays) {
  launch(server_.url(), "no-such-plugin");
  EXPECT_FALSE(seen("@map shown")) << transcript();
  EXPECT_EQ(window_->engine().maps().current(), nullptr);
  EXPECT_TRUE(window_->waitForFrame());
  // The mid-grey placeholder in the map area, and nothing else answers there.
  const QImage shot = window_->grab();
  // There is no view here, so mapArea() gives its fallback frame. Equal red, green and blue make a
  // grey, and the limits take values from 81 to 179.
  const QColor c = shot.pixelColor(mapArea().center());
  EXPECT_EQ(c.red(), c.green());
  EXPECT_EQ(c.green(), c.blue());
  EXPECT_GT(c.red(), 80);
  EXPECT_LT(c.red(), 180);
  run("tap \"Locate\"");
  run("tap \"Refresh\"");
  // Gives a lookup wrongly started by the taps time to show up in the transcript before its
  // absence is checked.
  run("wait 300");
  EXPECT_FALSE(seen("@lookup kind=nearest lat=48.137393 lng=11.575448")) << transcript();
  EXPECT_FALSE(driver_->hadErrors()) << transcript();
}

}  // namespace
