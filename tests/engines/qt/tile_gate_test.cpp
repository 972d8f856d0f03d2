// The map's tile gate over real connections, asked as the map plugin asks it: tiles pass only
// when they are images no larger than a tile, a repository that fails still gives the plugin
// a definition with nothing behind it, and no redirect leads to another host.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <memory>

#include "engines/qt/tile_gate.h"
#include "maps/map_tiles.h"
#include "tests/engines/qt/loopback_http.h"
#include "tests/engines/qt/qt_wait.h"

namespace {
using namespace veyrol;
using qt::TileGate;
using qt::testing_http::LoopbackHttp;
using qt::testing_http::Request;
using qt::testing_http::Response;

// QBuffer writes into the local array it is given, so the encoded file is complete in bytes as
// soon as save() returns.
QByteArray encoded(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, format);
  return bytes;
}
// One flat colour keeps the files small at any dimensions, so a case about width or height is not
// refused for its byte count instead. RGB32 carries no alpha, which lets the same picture be
// written as PNG or JPEG.
QByteArray image(int width, int height, const char* format = "PNG") {
  QImage i(width, height, QImage::Format_RGB32);
  i.fill(QColor(10, 200, 30));
  return encoded(i, format);
}

// A PNG whose header claims 20 000 pixels square: what a decoder would allocate 1.6 GB for.
QByteArray pngBomb() {
  // A PNG opens with 8 signature bytes, then the length and type of its first chunk, 4 bytes each.
  // The width therefore starts at byte 16 and the height at byte 20, both big endian: 0x4e20 is 20
  // 000. All other bytes remain those of the real 256 pixel image.
  QByteArray b = image(256, 256);
  const char side[4] = {0, 0, 0x4e, 0x20};
  // The first two bytes are zero, so the length has to be passed to replace(): taken as a C
  // string, side would be empty.
  b.replace(16, 4, side, 4);
  b.replace(20, 4, side, 4);
  return b;
}

// Only the URL template varies. The gate is expected to replace that field and to leave others,
// such as ID and MapCopyRight, as they are here.
QByteArray definition(const QString& urlTemplate) {
  QJsonObject o;
  o["UrlTemplate"] = urlTemplate;
  o["ImageFormat"] = "png";
  o["QImageFormat"] = "Indexed8";
  o["ID"] = "test-street";
  o["MaximumZoomLevel"] = 19;
  o["MapCopyRight"] = "Test tiles";
  o["DataCopyRight"] = "Test data";
  return QJsonDocument(o).toJson();
}

// The defaults stand for "no answer": a reply without an HTTP status gives 0 as well, so a broken
// connection can't be mistaken for the gate's own 404.
struct Got {
  bool done = false;
  int status = 0;
  QByteArray body;
};

// One loopback server plays both the definition repository and the tile server. SetUp() starts it,
// but each test opens the gate itself, because the repository address is fixed when the gate is
// made. get() then asks as the plugin would, and upstream_ records what the gate passed on.
class TileGateTest : public testing::Test {
 protected:
  void SetUp() override {
    // repository_ and tile_ are read anew at each request, so a test may change them while the
    // gate is open. The server's own URL is also read only then, when it is already listening.
    upstream_.setHandler([this](const Request& r) -> Response {
      if (r.path().startsWith("/repo/")) return repository_ ? repository_(r) : Response{200, "application/json", definition(upstream_.url() + "/tiles/%z/%x/%y.png")};
      if (r.path().startsWith("/tiles/")) return tile_;
      return {404, "text/plain", ""};
    });
    ASSERT_TRUE(upstream_.listen());
  }
  // An empty repository means the loopback server. The base must end in a slash, because the
  // second layer's repository is made by appending to it: ".../repo/" gives ".../repo/labels/".
  void openGate(const std::string& repository = "") {
    const std::string base = repository.empty() ? (upstream_.url() + "/repo/").toStdString() : repository;
    gate_ = std::make_unique<TileGate>("Veyrol/test", base, base + "labels/");
    ASSERT_TRUE(gate_->listen());
  }
  // base() already holds the secret part of the path, which the tests with a raw socket must add
  // themselves through pathPrefix().
  QString gateUrl(const QString& path) const { return gate_->base() + path; }
  // Asks the gate as the plugin does and waits for the whole answer.
  Got get(const QString& path) {
    // Shared with the lambda because the wait below can give up: a reply that finishes after get()
    // has returned then still writes into live memory.
    auto got = std::make_shared<Got>();
    QNetworkReply* reply = client_.get(QNetworkRequest(QUrl(gateUrl(path))));
    // The reply can't be deleted directly inside its own signal, so deleteLater() leaves that to
    // the event loop.
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, got] {
      got->status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
      got->body = reply->readAll();
      got->done = true;
      reply->deleteLater();
    });
    EXPECT_EVENTUALLY(got->done);
    return *got;
  }
  int upstreamTileRequests() const { return upstream_.countPathsStartingWith("/tiles/"); }

  // Members are destroyed from the last to the first: the client goes before the gate, and the
  // gate before the server it fetches from.
  LoopbackHttp upstream_;
  Response tile_;
  std::function<Response(const Request&)> repository_;
  std::unique_ptr<TileGate> gate_;
  QNetworkAccessManager client_;
};

TEST_F(TileGateTest, TheDefinitionSendsThePluginBackToTheGate) {
  openGate();
  std::vector<std::string> told;
  gate_->setProblemListener([&](const std::string& line) { told.push_back(line); });
  const Got d = get("/repo/map/street");
  ASSERT_EQ(d.status, 200);
  const QJsonObject o = QJsonDocument::fromJson(d.body).object();
  // The placeholders stay for the plugin to fill in. The layer and the map's name are in the path,
  // so the gate can tell from a tile request alone which definition it belongs to.
  EXPECT_EQ(o["UrlTemplate"].toString(), gateUrl("/tile/map/street/%z/%x/%y"));
  EXPECT_EQ(o["ID"].toString(), "test-street");
  EXPECT_EQ(o["MapCopyRight"].toString(), "Test tiles");
  // Exactly one request shows that opening the gate fetches nothing by itself. The layer "map" is
  // missing from the target because it only selects the repository.
  ASSERT_EQ(upstream_.requests().size(), 1u);
  EXPECT_EQ(upstream_.requests()[0].target, "/repo/street");
  EXPECT_EQ(upstream_.requests()[0].headers.value("user-agent"), "Veyrol/test");
  EXPECT_TRUE(told.empty());
}

struct TileCase {
  const char* name;
  Response upstream;
  bool passes;
};
// Without this, GoogleTest would print the raw bytes of the struct when a case fails.
void PrintTo(const TileCase& c, std::ostream* os) { *os << c.name; }

class TileGateTileTest : public TileGateTest, public testing::WithParamInterface<TileCase> {};

// Each case sends one upstream answer through the gate and checks both sides: what the gate asked
// for, and what the plugin got back.
TEST_P(TileGateTileTest, PassesOnlyImagesNoLargerThanATile) {
  tile_ = GetParam().upstream;
  openGate();
  // The definition has to come first: until it was asked for, the gate has no address for the
  // tiles.
  ASSERT_EQ(get("/repo/map/street").status, 200);
  const Got t = get("/tile/map/street/3/4/5");
  // Fatal on failure, because the lines below read the last recorded request and take it to be the
  // tile's.
  ASSERT_EQ(upstreamTileRequests(), 1);
  EXPECT_EQ(upstream_.requests().back().target, "/tiles/3/4/5.png");
  EXPECT_EQ(upstream_.requests().back().headers.value("user-agent"), "Veyrol/test");
  // Nothing Qt would inflate before the gate counts the bytes.
  EXPECT_EQ(upstream_.requests().back().headers.value("accept-encoding"), "identity");
  if (GetParam().passes) {
    EXPECT_EQ(t.status, 200);
    EXPECT_EQ(t.body, GetParam().upstream.body) << "passed on byte for byte";
    EXPECT_EQ(gate_->droppedTiles(), 0);
  } else {
    // Every refusal looks the same to the plugin, whatever the upstream status was: the 503 case
    // ends as a 404 too.
    EXPECT_EQ(t.status, 404);
    EXPECT_TRUE(t.body.isEmpty());
    EXPECT_EQ(gate_->droppedTiles(), 1);
  }
}

// Zeros after a complete PNG leave its header valid and its dimensions small, so the byte count is
// what gets it refused. A total no larger than head adds nothing.
QByteArray withTail(QByteArray head, int total) {
  head.append(QByteArray(total - head.size(), '\0'));
  return head;
}

// The limit holds for each side: 512 passes and 513 does not. The 2048 by 64 JPEG has 131 072
// pixels, fewer than the 262 144 of a 512 square, so a check of the area alone would let it
// through. The 3 MB answer comes with and without a length, since a gate that trusted only the
// header would miss the second. The cut file ends after 20 bytes, just before the height.
INSTANTIATE_TEST_SUITE_P(
    Tiles, TileGateTileTest,
    testing::Values(
        TileCase{"Png256", {200, "image/png", image(256, 256)}, true},
        TileCase{"Jpeg512", {200, "image/jpeg", image(512, 512, "JPEG")}, true},
        TileCase{"Png256WithoutALength", {200, "image/png", image(256, 256), {}, false}, true},
        TileCase{"PngBombOfASmallFile", {200, "image/png", pngBomb()}, false},
        TileCase{"PngOnePixelWiderThanATile", {200, "image/png", image(513, 512)}, false},
        TileCase{"JpegLargerThanATile", {200, "image/jpeg", image(2048, 64, "JPEG")}, false},
        TileCase{"ThreeMegabytesSaidUpFront", {200, "image/png", withTail(image(256, 256), 3 << 20)}, false},
        TileCase{"ThreeMegabytesWithoutALength", {200, "image/png", withTail(image(256, 256), 3 << 20), {}, false}, false},
        TileCase{"GzipOfAPng", {200, "image/png", QByteArray("\x1f\x8b\x08\x00\x00\x00", 6) + image(256, 256), "Content-Encoding: gzip\r\n"}, false},
        TileCase{"AnHtmlPage", {200, "text/html", "<html>rate limited</html>"}, false},
        TileCase{"AServerErrorWithAnImage", {503, "image/png", image(256, 256)}, false},
        TileCase{"NothingAtAll", {200, "image/png", ""}, false},
        TileCase{"CutAfterTheHeader", {200, "image/png", image(256, 256).left(20)}, false}),
    [](const testing::TestParamInfo<TileCase>& info) { return std::string(info.param.name); });

// The gate remembers a refusal for each tile: the second request for 3/4/5 gets its 404 without
// another fetch, while 3/4/6 on the same map is fetched as usual.
TEST_F(TileGateTest, ATileDroppedOnceIsNotFetchedAgain) {
  tile_ = {200, "image/png", pngBomb()};
  openGate();
  ASSERT_EQ(get("/repo/map/street").status, 200);
  EXPECT_EQ(get("/tile/map/street/3/4/5").status, 404);
  EXPECT_EQ(get("/tile/map/street/3/4/5").status, 404) << "the plugin retries failed tiles";
  EXPECT_EQ(upstreamTileRequests(), 1);
  tile_ = {200, "image/png", image(256, 256)};
  EXPECT_EQ(get("/tile/map/street/3/4/6").status, 200) << "other tiles still pass";
}

TEST_F(TileGateTest, RedirectsStayOnTheHostOfTheDefinition) {
  // This server would hand out a good image, so a 404 can only mean that the redirect was not
  // followed.
  LoopbackHttp elsewhere([](const Request&) -> Response { return {200, "image/png", image(256, 256)}; });
  ASSERT_TRUE(elsewhere.listen());
  openGate();
  ASSERT_EQ(get("/repo/map/street").status, 200);
  const struct {
    const char* name;
    QString location;
    int status;
  } cases[] = {
      {"ToAnotherPathOfTheSameServer", upstream_.url() + "/tiles/moved.png", 200},
      {"ToAnotherServer", elsewhere.url() + "/tiles/1/2/3.png", 404},
  };
  // Each case asks for a tile of its own, 1/0/0 and then 2/0/0, so that nothing the gate remembers
  // about one can answer for the other.
  int z = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the handler from SetUp(), which is possible only now that the definition has been
    // fetched. It refers to the loop's c, which holds because get() waits for the answer within
    // the same round.
    upstream_.setHandler([&](const Request& r) -> Response {
      if (r.path() == "/tiles/moved.png") return {200, "image/png", image(256, 256)};
      return {302, "text/plain", "", "Location: " + c.location.toUtf8() + "\r\n"};
    });
    EXPECT_EQ(get(QStringLiteral("/tile/map/street/%1/0/0").arg(z++)).status, c.status);
  }
  EXPECT_TRUE(elsewhere.requests().empty()) << "the other server was never asked";
}

struct RepositoryCase {
  const char* name;
  enum { NotFound, NotJson, Refused, MissingFolder } how;
};
void PrintTo(const RepositoryCase& c, std::ostream* os) { *os << c.name; }

class TileGateRepositoryTest : public TileGateTest, public testing::WithParamInterface<RepositoryCase> {};

// A plugin that gets no definition falls back to its own hosts: it always gets one, with
// nothing behind it, and the map stays empty.
TEST_P(TileGateRepositoryTest, AFailingRepositoryLeavesTheMapEmptyAndReachesNoOtherHost) {
  // The tile on offer is a good one, so the 404s below come from the missing definition and not
  // from the image.
  tile_ = {200, "image/png", image(256, 256)};
  QTemporaryDir temp;
  switch (GetParam().how) {
    case RepositoryCase::NotFound:
      repository_ = [](const Request&) -> Response { return {404, "text/plain", "no"}; };
      openGate();
      break;
    case RepositoryCase::NotJson:
      repository_ = [](const Request&) -> Response { return {200, "text/html", "<html>moved</html>"}; };
      openGate();
      break;
    // Listening on port 0 lets the system pick a free port. Once closed, nothing answers there and
    // the connection is refused. The braces are needed because variables are declared inside a
    // case.
    case RepositoryCase::Refused: {
      QTcpServer closed;
      ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
      const quint16 port = closed.serverPort();
      closed.close();
      openGate("http://127.0.0.1:" + std::to_string(port) + "/repo/");
      break;
    }
    case RepositoryCase::MissingFolder:
      // The temporary directory exists but "nothing" is never created in it. The repository is
      // given as a file URL here, which the gate takes as well as an http one.
      openGate(QUrl::fromLocalFile(temp.path() + "/nothing/").toString().toStdString());
      break;
  }
  std::vector<std::string> told;
  gate_->setProblemListener([&](const std::string& line) { told.push_back(line); });
  for (const char* layer : {"map", "labels"}) {
    SCOPED_TRACE(layer);
    const Got d = get(QStringLiteral("/repo/%1/satellite").arg(layer));
    ASSERT_EQ(d.status, 200);
    const QJsonObject o = QJsonDocument::fromJson(d.body).object();
    // arg() replaces only numbered markers such as %1, so %z, %x and %y come through unchanged.
    EXPECT_EQ(o["UrlTemplate"].toString(), gateUrl(QStringLiteral("/tile/%1/satellite/%z/%x/%y").arg(layer)));
    EXPECT_FALSE(o["ImageFormat"].toString().isEmpty());
    EXPECT_EQ(get(QStringLiteral("/tile/%1/satellite/3/4/5").arg(layer)).status, 404);
    // The owner learns why the map stays empty, once for each layer.
    EXPECT_EQ(get(QStringLiteral("/repo/%1/street").arg(layer)).status, 200);
  }
  EXPECT_EQ(upstreamTileRequests(), 0);
  // Two layers with two maps each make four failed definitions but only two lines: the later
  // "street" requests add none.
  ASSERT_EQ(told.size(), 2u);
  // rfind() with position 0 matches only at the start, so this tests for a prefix. The order of
  // the lines follows the loop, "map" before "labels".
  EXPECT_EQ(told[0].rfind("Map : cannot use the tile definition ", 0), 0u) << told[0];
  EXPECT_NE(told[0].find("satellite : "), std::string::npos) << told[0];
  EXPECT_NE(told[1].find("labels/satellite : "), std::string::npos) << told[1];
}

INSTANTIATE_TEST_SUITE_P(Repositories, TileGateRepositoryTest,
                         testing::Values(RepositoryCase{"NotFound", RepositoryCase::NotFound},
                                         RepositoryCase{"NotJson", RepositoryCase::NotJson},
                                         RepositoryCase{"ConnectionRefused", RepositoryCase::Refused},
                                         RepositoryCase{"MissingFolder", RepositoryCase::MissingFolder}),
                         [](const testing::TestParamInfo<RepositoryCase>& info) { return std::string(info.param.name); });

TEST_F(TileGateTest, OnlyTheGatesOwnPathsAreAnswered) {
  openGate();
  // get() adds the secret, so it is the rest of the path that is refused: an unknown map, a tile
  // address one number short, or a layer that does not exist.
  for (const char* path : {"/", "/repo/map/../../etc/passwd", "/repo/map/unknown", "/tile/map/street/1/2",
                           "/tile/other/street/1/2/3"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(get(path).status, 404);
  }
  EXPECT_TRUE(upstream_.requests().empty());
  // A tile before its definition was asked for has nowhere to come from.
  EXPECT_EQ(get("/tile/map/street/1/2/3").status, 404);
  EXPECT_TRUE(upstream_.requests().empty());
}

// Another user on the machine can find the gate's port, but not the secret in its paths: a
// request without it ends the connection unanswered, before the gate reads on or fetches.
TEST_F(TileGateTest, ARequestWithoutTheSecretIsRefusedUnanswered) {
  openGate();
  const QByteArray secret = gate_->pathPrefix();
  // Index 0 is the leading slash, so this changes the first character of the secret itself. The
  // result has the right length and is wrong in one place only.
  const QByteArray wrong = QByteArray(secret).replace(1, 1, secret[1] == 'a' ? "b" : "a");
  // The longer name shows that the secret must end where its path segment ends, and the POST that
  // the right secret does not help another method. The flood is 1 048 576 bytes with no line end,
  // so the gate must give up without waiting for one.
  const struct {
    const char* name;
    QByteArray request;
  } cases[] = {
      {"no secret", "GET /repo/map/street HTTP/1.1\r\nHost: x\r\n\r\n"},
      {"a wrong secret", "GET " + wrong + "/repo/map/street HTTP/1.1\r\n\r\n"},
      {"the secret as a prefix of a longer name", "GET " + secret + "x/repo/map/street HTTP/1.1\r\n\r\n"},
      {"another method", "POST " + secret + "/repo/map/street HTTP/1.1\r\n\r\n"},
      {"a flood without a line end", QByteArray(1 << 20, 'A')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, QUrl(gate_->base()).port());
    ASSERT_TRUE(peer.waitForConnected(10000));
    peer.write(c.request);
    // Waits for the connection to close and not for data: what is left to read afterwards is all
    // the gate ever sent, and it must be nothing.
    EXPECT_EVENTUALLY(peer.state() == QAbstractSocket::UnconnectedState);
    EXPECT_TRUE(peer.readAll().isEmpty());
  }
  EXPECT_TRUE(upstream_.requests().empty());
  EXPECT_EQ(get("/repo/map/street").status, 200) << "the plugin itself is still answered";
}

// Connections that say nothing, or stop halfway through a request, do not hold the plugin's
// slots: each is closed after a few seconds.
TEST_F(TileGateTest, AnIdleConnectionIsClosed) {
  openGate();
  // The half request carries the right secret and stops before its line end, so it is closed for
  // being idle and not for being wrong.
  for (const QByteArray& sent : {QByteArray(), "GET " + gate_->pathPrefix() + "/repo/map/str"}) {
    SCOPED_TRACE(sent.isEmpty() ? "nothing sent" : "half a request");
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, QUrl(gate_->base()).port());
    ASSERT_TRUE(peer.waitForConnected(10000));
    peer.write(sent);
    QElapsedTimer open;
    open.start();
    // The 30 seconds are only the test's patience; the time the gate really took is printed below.
    EXPECT_TRUE(QTest::qWaitFor([&] { return peer.state() == QAbstractSocket::UnconnectedState; }, 30000));
    std::printf("an idle connection was closed after %lld ms\n", static_cast<long long>(open.elapsed()));
  }
}

// However many tiles are asked for, the tile servers see a burst (256) and then a steady rate
// (32 a second); the rest are answered 503 and asked for again later by the plugin.
TEST_F(TileGateTest, UpstreamFetchesAreCapped) {
  tile_ = {200, "image/png", image(256, 256)};
  openGate();
  ASSERT_EQ(get("/repo/map/street").status, 200);
  QElapsedTimer since;
  since.start();
  int answered = 0, unavailable = 0;
  constexpr int kAsked = 600;
  for (int i = 0; i < kAsked; ++i) {
    // A different tile each time, so none can be answered from what the gate knows of an earlier
    // one.
    QNetworkReply* reply = client_.get(QNetworkRequest(QUrl(gateUrl(QStringLiteral("/tile/map/street/10/%1/7").arg(i)))));
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &answered, &unavailable] {
      if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 503) ++unavailable;
      ++answered;
      reply->deleteLater();
    });
  }
  // The replies are handled while this wait runs the event loop, in the same thread, so the plain
  // counters need no lock.
  ASSERT_TRUE(QTest::qWaitFor([&] { return answered == kAsked; }, 60000));
  const double seconds = since.elapsed() / 1000.0;
  std::printf("%d tiles asked for in %.2f s: %d fetched upstream, %d answered 503\n", kAsked, seconds,
              upstreamTileRequests(), unavailable);
  // After 2 seconds this is 256 + 64 + 1 = 321, so at least 279 of the 600 must have been answered
  // 503. The 1 makes up for the fraction that the cast cuts off. The rate alone would need 344 /
  // 32, about 10.8 seconds, to cover the rest.
  const int bound = 256 + static_cast<int>(32 * seconds) + 1;
  EXPECT_LE(upstreamTileRequests(), bound);
  EXPECT_EQ(upstreamTileRequests() + unavailable, kAsked) << "each tile fetched or answered 503";
  // On a machine so slow that the rate alone covers them all, none need be refused.
  if (kAsked > bound) {
    EXPECT_GT(unavailable, 0);
  }
}

// A peer that sends request after request and reads no answer: the gate stops reading once two
// tiles wait unsent, so neither the requests nor the answers pile up in the app's memory, and it
// goes on once the peer reads.
TEST_F(TileGateTest, APeerThatReadsNothingHoldsOnlyAFewTilesInTheApp) {
  // Noise does not compress: a tile of about a megabyte.
  QImage noise(512, 512, QImage::Format_ARGB32);
  // A fixed seed gives the same noise in each run. Uncompressed, the image is 512 * 512 * 4 = 1
  // 048 576 bytes.
  QRandomGenerator random(29);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) noise.setPixel(x, y, random.generate());
  tile_ = {200, "image/png", encoded(noise, "PNG")};
  // Guards the test's own premise: with small tiles, the socket buffers could swallow all the
  // answers and the gate would never have to wait.
  ASSERT_GT(tile_.body.size(), 500 * 1024);
  openGate();
  ASSERT_EQ(get("/repo/map/street").status, 200);
  QTcpSocket peer;
  peer.setReadBufferSize(4096);  // the peer's own side takes nothing more either
  peer.connectToHost(QHostAddress::LocalHost, QUrl(gate_->base()).port());
  ASSERT_TRUE(peer.waitForConnected(10000));
  constexpr int kRequests = 40;
  const QByteArray request = "GET " + gate_->pathPrefix() + "/tile/map/street/3/4/5 HTTP/1.1\r\nHost: x\r\n\r\n";
  for (int i = 0; i < kRequests; ++i) peer.write(request);
  ASSERT_EVENTUALLY(gate_->connectionsWaitingForPeer() == 1);
  // Room for the two tiles that may wait unsent and one more, with 64 KiB for everything else.
  const qint64 bound = 3 * static_cast<qint64>(display::kMaxTileBytes) + 64 * 1024;
  std::printf("held by the gate while its peer reads nothing: %lld bytes after %d tiles fetched\n",
              static_cast<long long>(gate_->heldBytes()), upstreamTileRequests());
  EXPECT_LE(gate_->heldBytes(), bound);
  // Half of the 40 requests. Some tiles may leave the gate for the system's socket buffers, so the
  // count can exceed the few it holds.
  EXPECT_LT(upstreamTileRequests(), 20) << "no more tiles fetched than the peer can be sent";

  QByteArray got;
  int answers = 0;
  // 0 lifts the limit, so the peer takes in whatever arrives and the gate can send again.
  peer.setReadBufferSize(0);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        got += peer.readAll();
        // Count whole answer heads and drop what was counted, so the test holds little itself.
        for (int at; (at = got.indexOf("HTTP/1.1 ")) >= 0;) {
          ++answers;
          // The marker "HTTP/1.1 " is 9 characters long; removing it with all that precedes it
          // keeps an answer from being counted twice.
          got.remove(0, at + 9);
        }
        // A marker may be split between two reads, with up to 8 of its 9 characters at the end of
        // this one. Keeping the last 16 bytes preserves them.
        if (got.size() > (1 << 20)) got = got.right(16);
        return answers == kRequests;
      },
      60000))
      << answers << " answers";
}

}  // namespace
