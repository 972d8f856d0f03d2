// The Nominatim client on the engine: a loopback stub's answers, a closed port, and servers that
// stall, drip, redirect elsewhere or send compressed and oversized answers.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/number_text.h"
#include "engines/qt/qt_window.h"
#include "maps/nominatim.h"
#include "tests/engines/qt/loopback_http.h"
#include "tests/engines/qt/qt_wait.h"

namespace {
using namespace veyrol;
using qt::testing_http::LoopbackHttp;
using qt::testing_http::Request;
using qt::testing_http::Response;

// A missing part becomes "-", so an absent house number reads "-|Marienplatz|München|80331" and
// can't be confused with one that is present but empty. Failures get the prefix "error: ", which
// lets a test compare either outcome as a single string.
std::string summary(const platform::NearestAddressResult& r) {
  if (r.isError) return "error: " + r.errorMessage;
  auto part = [](const std::optional<std::string>& s) { return s ? *s : std::string("-"); };
  return part(r.address.houseNumber) + "|" + part(r.address.street) + "|" + part(r.address.city) + "|" +
         part(r.address.postalCode);
}

std::string summary(const platform::AddressSearchResult& r) {
  if (r.isError) return "error: " + r.errorMessage;
  return numberText(r.latitude) + " " + numberText(r.longitude);
}

// A server that the test writes the bytes of, on the raw socket: late, a byte at a time, as a
// redirect or compressed. Keeps the head of every request it read.
class RawHttp : public QObject {
 public:
  using Handler = std::function<void(QTcpSocket&, const QByteArray& target)>;

  // The address is a parameter so that two servers in one test can differ by host and not only by
  // port.
  explicit RawHttp(Handler handler, QHostAddress address = QHostAddress::LocalHost)
      : handler_(std::move(handler)), address_(address) {
    // The loop takes connections until nextPendingConnection() returns null, so several that
    // arrived together are all served.
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
  }
  // Port 0 lets the system pick a free port, so url() names a usable address only after this has
  // succeeded.
  bool listen() { return server_.listen(address_, 0); }
  QString url() const { return QStringLiteral("http://%1:%2").arg(address_.toString()).arg(server_.serverPort()); }
  const std::vector<QByteArray>& heads() const { return heads_; }

  // The start of an answer: status line and headers, then the caller's body (if any).
  static QByteArray head(int status, const QByteArray& headers) {
    // Each header passed in must end with its own "\r\n", because the one added here is the blank
    // line that closes the head. For example, status 302 with "Location: /x\r\n" gives "HTTP/1.1
    // 302 Test\r\nLocation: /x\r\n\r\n".
    return "HTTP/1.1 " + QByteArray::number(status) + " Test\r\n" + headers + "\r\n";
  }

 private:
  void serve(QTcpSocket* socket) {
    // Each connection has its own buffer. The readyRead lambda holds it, so it lives as long as
    // that signal connection does.
    auto buffer = std::make_shared<QByteArray>();
    // The socket is the sender of this signal, so it must not be deleted on the spot; deleteLater
    // waits for the event loop. Timers that a handler parents to the socket go with it.
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      // A request can arrive in several pieces. Nothing is recorded or answered until the blank
      // line that ends the head has been read.
      const int end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      const QByteArray requestHead = buffer->left(end);
      // Emptying the buffer lets the next request on the same connection start clean, as when a
      // redirect is followed over it. Bytes after the head are dropped too, so this server suits
      // only requests without a body.
      buffer->clear();
      // The head is stored before the handler runs, so it is kept even when the handler never
      // answers.
      heads_.push_back(requestHead);
      // From "GET /reverse?lat=1 HTTP/1.1" the first line is split at its spaces and element 1,
      // "/reverse?lat=1", goes to the handler. value(1) yields an empty array where a line has no
      // second word.
      handler_(*socket, requestHead.left(requestHead.indexOf('\r')).split(' ').value(1));
    });
  }

  QTcpServer server_;
  Handler handler_;
  QHostAddress address_;
  std::vector<QByteArray> heads_;
};

// data in gzip's format (RFC 1952), or as zlib's stream (what HTTP calls deflate).
QByteArray compressed(const QByteArray& data, bool gzip) {
  // Zeroing the struct leaves the allocator fields null, which makes zlib use its own defaults.
  z_stream z{};
  // 15 selects the largest window with zlib's header and checksum; adding 16 switches the wrapper
  // to gzip's.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 9, Z_DEFAULT_STRATEGY);
  // deflateBound gives the worst-case size, so the single deflate call with Z_FINISH has room for
  // the whole stream. The array is cut to the bytes really written afterwards.
  QByteArray out(static_cast<int>(deflateBound(&z, data.size())), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.truncate(static_cast<int>(z.total_out));
  deflateEnd(&z);
  return out;
}

// The summary below must be kept in step with this JSON: house number first, then road, city and
// postcode.
const QByteArray kAddress = R"({"address":{"house_number":"5","road":"Marienplatz","city":"München","postcode":"80331"}})";
const std::string kAddressSummary = "5|Marienplatz|München|80331";

// ---- the client on the engine ------------------------------------------------------------

class GeocoderTest : public testing::Test {
 protected:
  // The server must already be listening, since its URL carries the port it was given. Until this
  // has run, window_ is null and geocoder() can't be used.
  void start(const QString& geocoderUrl, int deadlineMs = 0) {
    qt::QtWindowOptions options;
    options.dataDir = data_.path().toStdString();
    options.geocoderUrl = geocoderUrl.toStdString();
    options.geocoderDeadlineMs = deadlineMs;
    window_ = std::make_unique<qt::QtWindow>(options);
  }
  platform::Geocoder& geocoder() { return *window_->engine().services().geocoder; }
  // One lookup of either kind to its end, in the summary form above.
  std::string lookUp(bool search) {
    // Declared before the subscription, so it outlives it: on the timeout path the lookup is
    // dropped while the variable its callback writes to still exists.
    std::optional<std::string> result;
    platform::Subscription lookup =
        search ? geocoder().search("Marienplatz", [&](const platform::AddressSearchResult& r) { result = summary(r); })
               : geocoder().nearestAddress(48.1374, 11.5755,
                                           [&](const platform::NearestAddressResult& r) { result = summary(r); });
    // Waiting runs the event loop, which RawHttp in this same thread needs in order to answer. The
    // text returned on a timeout equals no expected outcome, so a hung lookup fails the caller's
    // comparison.
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 30000)) return "no result within 30 s";
    return *result;
  }

  // Declared before window_, so the window is destroyed first and its data directory is removed
  // only after that.
  QTemporaryDir data_;
  std::unique_ptr<qt::QtWindow> window_;
};

TEST_F(GeocoderTest, ReverseLookupReadsTheStubsAddressLater) {
  LoopbackHttp stub([](const Request& r) -> Response {
    if (r.path() != "/reverse") return {404, "text/plain", ""};
    return {200, "application/json",
            R"({"display_name":"x","address":{"house_number":"5","road":"Marienplatz","city":"München","postcode":"80331"}})"};
  });
  ASSERT_TRUE(stub.listen());
  start(stub.url());
  std::optional<platform::NearestAddressResult> result;
  platform::Subscription lookup = geocoder().nearestAddress(48.1373968, 11.5754942,
                                                            [&](const platform::NearestAddressResult& r) { result = r; });
  EXPECT_FALSE(result) << "never inside the call that asked";
  ASSERT_EVENTUALLY(result.has_value());
  EXPECT_EQ(summary(*result), "5|Marienplatz|München|80331");

  // An assertion and not an expectation, because the next line indexes the first request.
  ASSERT_EQ(stub.requests().size(), 1u);
  const Request& sent = stub.requests()[0];
  QUrlQuery query(QUrl(QString::fromUtf8(sent.target)));
  EXPECT_EQ(query.queryItemValue("lat"), "48.1373968");
  EXPECT_EQ(query.queryItemValue("lon"), "11.5754942");
  EXPECT_EQ(query.queryItemValue("addressdetails"), "1");
  EXPECT_EQ(query.queryItemValue("format"), "jsonv2");
  EXPECT_EQ(sent.headers.value("user-agent"), "Veyrol/" VEYROL_VERSION);
  // The subscription goes inactive once its result is delivered, even though the handle is still
  // held.
  EXPECT_FALSE(lookup.active());
}

TEST_F(GeocoderTest, SearchFindsThePlaceAndANoHitIsAnError) {
  LoopbackHttp stub([](const Request& r) -> Response {
    QUrlQuery query(QUrl(QString::fromUtf8(r.target)));
    if (r.path() != "/search") return {404, "text/plain", ""};
    // FullyDecoded undoes the percent encoding, so the comparison is with the text as the caller
    // passed it. QUrlQuery leaves a plus sign alone, so a space sent as "+" would not match and
    // would get the empty list.
    if (query.queryItemValue("q", QUrl::FullyDecoded) == "Zugspitze 1") return {200, "application/json", R"([{"lat":"47.4210","lon":"10.9854"}])"};
    return {200, "application/json", "[]"};
  });
  ASSERT_TRUE(stub.listen());
  start(stub.url());
  std::optional<platform::AddressSearchResult> found, none;
  auto a = geocoder().search("Zugspitze 1", [&](const platform::AddressSearchResult& r) { found = r; });
  auto b = geocoder().search("", [&](const platform::AddressSearchResult& r) { none = r; });
  ASSERT_EVENTUALLY(found.has_value() && none.has_value());
  // The stub sends "47.4210" as a JSON string; the result holds a number, so the final zero is
  // gone.
  EXPECT_EQ(summary(*found), "47.421 10.9854");
  EXPECT_EQ(summary(*none), "error: No place found for \"\"");
}

TEST_F(GeocoderTest, AClosedPortIsAnErrorWithTheReason) {
  quint16 port = 0;
  {
    // A port that was just free is used, as a fixed one might belong to a running program. It must
    // be read inside this block, while the probe still listens.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }  // closed again: nothing listens there
  start(QStringLiteral("http://127.0.0.1:%1").arg(port));
  std::optional<platform::NearestAddressResult> result;
  auto lookup = geocoder().nearestAddress(1, 2, [&](const platform::NearestAddressResult& r) { result = r; });
  ASSERT_EVENTUALLY(result.has_value());
  EXPECT_EQ(summary(*result), "error: Connection refused");
}

TEST_F(GeocoderTest, ADroppedLookupNeverCallsBack) {
  LoopbackHttp stub([](const Request&) -> Response { return {200, "application/json", R"([{"lat":"1","lon":"2"}])"}; });
  ASSERT_TRUE(stub.listen());
  start(stub.url());
  bool called = false;
  // The engine's own object is needed here for pending(), the count of lookups still under way.
  auto& engineGeocoder = window_->engine().geocoder();
  {
    // The subscription dies at the end of this block, before the event loop has run, and that is
    // what cancels the lookup.
    auto dropped = geocoder().search("x", [&](const platform::AddressSearchResult&) { called = true; });
  }
  // A second lookup after it: once its answer is in, the first one's would have been too.
  std::optional<platform::AddressSearchResult> later;
  auto kept = geocoder().search("y", [&](const platform::AddressSearchResult& r) { later = r; });
  ASSERT_EVENTUALLY(later.has_value());
  // Waiting for zero makes sure the dropped lookup has been cleared away as well, so the flag is
  // checked when nothing is left that could still set it.
  ASSERT_EVENTUALLY(engineGeocoder.pending() == 0);
  EXPECT_FALSE(called);
}

// ---- servers that stall, drip, redirect or inflate -----------------------------------------

// Deadlines here are short so the tests stay short; the outcome, not the time, is checked.
constexpr int kShortDeadlineMs = 1000;

struct StallCase {
  const char* name;
  bool search;
  RawHttp::Handler serve;
};
// GoogleTest finds this overload when it prints a parameter; without it the struct would be shown
// as raw bytes.
void PrintTo(const StallCase& c, std::ostream* os) { *os << c.name; }

// GeocoderTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class GeocoderStallTest : public GeocoderTest, public testing::WithParamInterface<StallCase> {};

TEST_P(GeocoderStallTest, TheLookupEndsAtItsDeadlineSayingSo) {
  RawHttp server(GetParam().serve);
  ASSERT_TRUE(server.listen());
  start(server.url(), kShortDeadlineMs);
  EXPECT_EQ(lookUp(GetParam().search), std::string("error: ") + nominatim::kNoAnswerInTime);
  // Checked without a further wait: a lookup that timed out must have left the count by the time
  // its result is seen.
  EXPECT_EQ(window_->engine().geocoder().pending(), 0);
}

// The request is read but the socket stays open, so the client sees neither an answer nor a close.
void silent(QTcpSocket&, const QByteArray&) {}

// Headers at once, then one blank of the body every 100 ms, for as long as the client listens.
void drip(QTcpSocket& socket, const QByteArray&) {
  // At one byte every 100 ms the announced 100000 bytes would take 10000 seconds, while about ten
  // arrive before the deadline of 1000 ms. Data keeps coming, so a limit on idle time alone would
  // not end this lookup.
  socket.write(RawHttp::head(200, "Content-Type: application/json\r\nContent-Length: 100000\r\n"));
  // As a child of the socket the timer stops when the socket is deleted, which keeps the captured
  // reference valid.
  auto* timer = new QTimer(&socket);
  QObject::connect(timer, &QTimer::timeout, &socket, [&socket] { socket.write(" "); });
  timer->start(100);
}

// Every answer, 400 ms late, sends the lookup one hop further on the same server.
void slowRedirects(QTcpSocket& socket, const QByteArray& target) {
  // The target is captured by copy because the caller's array is a temporary that is gone when the
  // timer fires. Answers come at about 400 and 800 ms, and the third would come at 1200, so each
  // hop is well inside the 1000 ms but the chain is not. The path grows with each hop, from
  // /reverse to /hop/reverse to /hop/hop/reverse.
  QTimer::singleShot(400, &socket, [&socket, target] {
    socket.write(RawHttp::head(302, "Location: /hop" + target + "\r\nContent-Length: 0\r\n"));
  });
}

// The names become part of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Servers, GeocoderStallTest,
    testing::Values(StallCase{"SilentReverse", false, silent}, StallCase{"SilentSearch", true, silent},
                    StallCase{"HeadersThenNothing", false,
                              [](QTcpSocket& s, const QByteArray&) {
                                // The status and headers are good and 90 bytes are promised, but
                                // no body follows, so the lookup is left waiting in mid-answer.
                                s.write(RawHttp::head(200, "Content-Type: application/json\r\nContent-Length: 90\r\n"));
                              }},
                    StallCase{"ADripReverse", false, drip}, StallCase{"ADripSearch", true, drip},
                    StallCase{"ASlowRedirectChain", false, slowRedirects}),
    [](const testing::TestParamInfo<StallCase>& info) { return std::string(info.param.name); });

struct RedirectCase {
  const char* name;
  // Where the first server sends the lookup (the request's own target follows), given its own
  // address and the other server's.
  std::function<QByteArray(const QString& self, const QString& other)> location;
  QHostAddress otherAddress;
  std::string expected;
};
void PrintTo(const RedirectCase& c, std::ostream* os) { *os << c.name; }

class GeocoderRedirectTest : public GeocoderTest, public testing::WithParamInterface<RedirectCase> {};

TEST_P(GeocoderRedirectTest, OnlyTheSameServerIsFollowed) {
  const auto answerAddress = [](QTcpSocket& socket, const QByteArray&) {
    socket.write(RawHttp::head(200, "Content-Type: application/json\r\nContent-Length: " +
                                        QByteArray::number(kAddress.size()) + "\r\n") +
                 kAddress);
  };
  // The other server would give a perfectly good address, so a redirect wrongly followed shows up
  // twice: as a success in the summary and as a recorded head.
  RawHttp other(answerAddress, GetParam().otherAddress);
  ASSERT_TRUE(other.listen());
  // The handler needs the URL of the very server it is being passed to. It captures this pointer
  // by reference and runs only once a request arrives, by which time the pointer is set.
  RawHttp* self = nullptr;
  RawHttp first([&](QTcpSocket& socket, const QByteArray& target) {
    // "/moved" plus "/reverse?..." comes back as "/moved/reverse?...", which is answered here.
    // Without this check the same-server rows would be redirected again and again.
    if (target.startsWith("/moved/")) return answerAddress(socket, target);
    socket.write(RawHttp::head(302, "Location: " + GetParam().location(self->url(), other.url()) + target +
                                        "\r\nContent-Length: 0\r\n"));
  });
  self = &first;
  ASSERT_TRUE(first.listen());
  start(first.url());
  EXPECT_EQ(lookUp(false), GetParam().expected);
  EXPECT_TRUE(other.heads().empty()) << "the position went to " << other.url().toStdString();
}

// The first two rows differ from the original server by host and by port alone, and both must be
// refused. The last two stay on it, once with a full URL and once with only a path, and must reach
// the address.
INSTANTIATE_TEST_SUITE_P(
    Targets, GeocoderRedirectTest,
    testing::Values(RedirectCase{"AnotherHost", [](const QString&, const QString& other) { return other.toUtf8(); },
                                 QHostAddress("127.0.0.2"), std::string("error: ") + nominatim::kSentElsewhere},
                    RedirectCase{"AnotherPortOfTheSameHost",
                                 [](const QString&, const QString& other) { return other.toUtf8(); },
                                 QHostAddress::LocalHost, std::string("error: ") + nominatim::kSentElsewhere},
                    RedirectCase{"TheSameServerByItsAddress",
                                 [](const QString& self, const QString&) { return self.toUtf8() + "/moved"; },
                                 QHostAddress::LocalHost, kAddressSummary},
                    RedirectCase{"TheSameServerByAPath",
                                 [](const QString&, const QString&) { return QByteArray("/moved"); },
                                 QHostAddress::LocalHost, kAddressSummary}),
    [](const testing::TestParamInfo<RedirectCase>& info) { return std::string(info.param.name); });

struct AnswerCase {
  const char* name;
  // Must be empty or end with "\r\n", as further headers are appended directly after it.
  QByteArray headers;  // besides Content-Type
  std::function<QByteArray()> body;  // made when the row runs, not when the program starts
  bool closeForEnd;  // no Content-Length: the body ends with the connection
  std::string expected;
};
void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class GeocoderAnswerSizeTest : public GeocoderTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(GeocoderAnswerSizeTest, TheCapHoldsOnTheBytesTheAnswerDecodesTo) {
  const AnswerCase& c = GetParam();
  // Built once and kept in a local, since the handler refers to it while lookUp() runs the event
  // loop.
  const QByteArray body = c.body();
  RawHttp server([&c, &body](QTcpSocket& socket, const QByteArray&) {
    QByteArray headers = "Content-Type: application/json\r\n" + c.headers;
    if (!c.closeForEnd) headers += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    socket.write(RawHttp::head(200, headers + "Connection: close\r\n") + body);
    // disconnectFromHost closes only after the pending bytes are written, so the body is not cut
    // short by the call.
    if (c.closeForEnd) socket.disconnectFromHost();
  });
  ASSERT_TRUE(server.listen());
  start(server.url());
  EXPECT_EQ(lookUp(false), c.expected);
  ASSERT_FALSE(server.heads().empty());
  // The head is lower-cased as header names ignore case, and the leading line break ties the match
  // to the start of a header line.
  EXPECT_TRUE(server.heads()[0].toLower().contains("\r\naccept-encoding: identity")) << server.heads()[0].constData();
}

// A valid answer padded with blanks to the given size.
QByteArray padded(std::size_t size) {
  // Blanks after the JSON value are legal, so the answer still parses to the same address and only
  // its size changes. The size must be at least that of kAddress, or the count of blanks would be
  // negative.
  QByteArray body = kAddress;
  body += QByteArray(static_cast<int>(size) - body.size(), ' ');
  return body;
}

const std::string kTooLong = std::string("error: ") + nominatim::kAnswerTooLong;
const std::string kCompressed = std::string("error: ") + nominatim::kCompressedAnswer;

// The compressed rows are refused for their encoding whatever their size, as the small gzip answer
// shows. The cap is inclusive: exactly kMaxAnswerBytes passes and one byte more fails. The last
// row sends 3 << 20, or 3145728, bytes with no length given, so the excess can be noticed only
// while reading.
INSTANTIATE_TEST_SUITE_P(
    Answers, GeocoderAnswerSizeTest,
    testing::Values(
        // 64 MB of answer in 64 KB on the wire.
        AnswerCase{"AGzipBomb", "Content-Encoding: gzip\r\n", [] { return compressed(padded(64 << 20), true); },
                   false, kCompressed},
        AnswerCase{"ADeflateBomb", "Content-Encoding: deflate\r\n", [] { return compressed(padded(64 << 20), false); },
                   false, kCompressed},
        AnswerCase{"ASmallGzipAnswerNotAskedFor", "Content-Encoding: gzip\r\n",
                   [] { return compressed(kAddress, true); }, false, kCompressed},
        AnswerCase{"IdentitySaidOutright", "Content-Encoding: identity\r\n", [] { return kAddress; }, false,
                   kAddressSummary},
        AnswerCase{"AtTheCap", "", [] { return padded(nominatim::kMaxAnswerBytes); }, false, kAddressSummary},
        AnswerCase{"OverTheCapAnnounced", "", [] { return padded(nominatim::kMaxAnswerBytes + 1); }, false, kTooLong},
        AnswerCase{"OverTheCapInOneGoUnannounced", "", [] { return padded(3 << 20); }, true, kTooLong}),
    [](const testing::TestParamInfo<AnswerCase>& info) { return std::string(info.param.name); });

}  // namespace
