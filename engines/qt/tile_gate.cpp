#include "engines/qt/tile_gate.h"

#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <memory>

#include "maps/map_tiles.h"

namespace veyrol::qt {

namespace {

constexpr int kTransferTimeoutMs = 20000;
constexpr int kMaxRequestHead = 16 * 1024;
constexpr int kMaxConnections = 32;
constexpr int kMaxRefusedRemembered = 1024;
// A connection that sends nothing and waits for nothing this long is closed, so no one holds
// the plugin's slots.
constexpr int kIdleTimeoutMs = 5000;
// The most answers a connection keeps unsent for a peer that does not read them: two tiles.
// Past it, the gate reads no further request until the peer has taken some.
constexpr qint64 kMaxUnsentBytes = 2 * static_cast<qint64>(veyrol::display::kMaxTileBytes);
// Upstream tile fetches: a view of the Hybrid map asks for some fifty tiles at once, and the
// plugin fetches the neighbouring ones ahead; a tile answered 503 may stay blank until the view
// moves, so the bound is generous. Only the plugin can ask (the secret), so it bounds a runaway.
constexpr double kFetchBurst = 256;
constexpr double kFetchesPerSecond = 32;

QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 503: return "Service Unavailable";
    default: return "Error";
  }
}

// One connection of the plugin: requests are read and answered one after the other, as
// HTTP/1.1 without pipelining has them.
class GateConnection : public QObject {
 public:
  GateConnection(TileGate& gate, QTcpSocket* socket, std::function<void()> gone)
      : QObject(&gate), gate_(gate), socket_(socket), gone_(std::move(gone)),
        expected_("GET " + gate.pathPrefix() + "/") {
    socket_->setParent(this);
    // Qt reads no more from the kernel than this while the gate is busy: the peer's bytes wait
    // there, not in the app's memory.
    socket_->setReadBufferSize(2 * kMaxRequestHead);
    idle_.setSingleShot(true);
    idle_.setInterval(kIdleTimeoutMs);
    connect(&idle_, &QTimer::timeout, this, [this] {
      if (!busy_) socket_->abort();
    });
    connect(socket_, &QTcpSocket::readyRead, this, [this] { read(); });
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
      idle_.start();
      if (waitingForPeer_ && socket_->bytesToWrite() <= kMaxUnsentBytes) {
        waitingForPeer_ = false;
        read();
      }
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { close(); });
    idle_.start();
  }
  ~GateConnection() override {
    if (cancel_) cancel_();
    gone_();
  }

  qint64 held() const { return buffer_.size() + socket_->bytesAvailable() + socket_->bytesToWrite(); }
  bool waitingForPeer() const { return waitingForPeer_; }

 private:
  void read() {
    if (busy_ || closing_) return;
    if (socket_->bytesToWrite() > kMaxUnsentBytes) {
      waitingForPeer_ = true;
      return;
    }
    if (buffer_.indexOf("\r\n\r\n") < 0 && buffer_.size() < 2 * kMaxRequestHead) {
      const QByteArray got = socket_->read(2 * kMaxRequestHead - buffer_.size());
      if (!got.isEmpty()) idle_.start();
      buffer_ += got;
    }
    // Only the app's own plugin knows the secret: anything else ends the connection before
    // another byte is read.
    const int compared = std::min<int>(buffer_.size(), expected_.size());
    if (buffer_.left(compared) != expected_.left(compared)) {
      refuse();
      return;
    }
    const int end = buffer_.indexOf("\r\n\r\n");
    if (end < 0) {
      if (buffer_.size() > kMaxRequestHead) answer({400, "text/plain", {}}, true);
      return;
    }
    const QList<QByteArray> lines = buffer_.left(end).split('\n');
    buffer_.remove(0, end + 4);
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    keepAlive_ = first.value(2) == "HTTP/1.1";
    bool hasBody = false;
    for (int i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed().toLower();
      if (line.startsWith("connection:") && line.contains("close")) keepAlive_ = false;
      if (line.startsWith("content-length:") || line.startsWith("transfer-encoding:")) hasBody = true;
    }
    if (first.value(0) != "GET" || hasBody) {
      answer({400, "text/plain", {}}, true);
      return;
    }
    QByteArray path = first.value(1).mid(gate_.pathPrefix().size());
    if (const int query = path.indexOf('?'); query >= 0) path.truncate(query);
    busy_ = true;
    QPointer<GateConnection> self(this);
    auto cancel = gate_.handle(path, [self](const TileGate::Answer& a) {
      if (self) self->answer(a, false);
    });
    // The answer may have come already.
    if (busy_) cancel_ = std::move(cancel);
  }

  void refuse() {
    closing_ = true;
    buffer_.clear();
    socket_->abort();
  }

  void answer(const TileGate::Answer& a, bool closeAfter) {
    busy_ = false;
    cancel_ = {};
    idle_.start();
    if (closeAfter) keepAlive_ = false;
    socket_->write("HTTP/1.1 " + QByteArray::number(a.status) + " " + reason(a.status) +
                   "\r\nContent-Type: " + a.contentType + "\r\nContent-Length: " + QByteArray::number(a.body.size()) +
                   (keepAlive_ ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n"));
    socket_->write(a.body);
    if (!keepAlive_) {
      closing_ = true;
      socket_->disconnectFromHost();
      return;
    }
    if (!buffer_.isEmpty() || socket_->bytesAvailable() > 0)
      QMetaObject::invokeMethod(this, [this] { read(); }, Qt::QueuedConnection);
  }

  void close() {
    // Emptied before the call, so the destructor does not cancel a second time. Deletion waits for
    // the event loop, as this runs inside a signal of the socket this object owns.
    if (cancel_) std::exchange(cancel_, {})();
    deleteLater();
  }

  TileGate& gate_;
  QTcpSocket* socket_;
  std::function<void()> gone_;
  std::function<void()> cancel_;
  const QByteArray expected_;
  QByteArray buffer_;
  QTimer idle_;
  bool busy_ = false;
  bool keepAlive_ = true;
  bool closing_ = false;
  bool waitingForPeer_ = false;
};

// The layer is part of the key, so one name used in two layers keeps two definitions.
std::string keyOf(const std::string& layer, const std::string& name) { return layer + "/" + name; }

}  // namespace

TileGate::TileGate(std::string userAgent, std::string mapRepository, std::string labelRepository)
    : userAgent_(std::move(userAgent)),
      mapRepository_(std::move(mapRepository)),
      labelRepository_(std::move(labelRepository)) {
  quint32 words[4];
  QRandomGenerator::system()->fillRange(words);
  prefix_ = "/" + QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
  fetchTokens_ = kFetchBurst;
  sinceRefill_.start();
  // Each redirect is judged against the address it left (see fetch).
  network_.setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
  connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      if (connections_ >= kMaxConnections) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      ++connections_;
      new GateConnection(*this, socket, [this] { --connections_; });
    }
  });
}

TileGate::~TileGate() {
  server_.close();
  // The connections cancel their fetches as they go, before the network manager does.
  // (dynamic_cast: findChildren needs a meta-object of its own in Qt 6.)
  const QObjectList kids = children();
  for (QObject* c : kids) delete dynamic_cast<GateConnection*>(c);
}

qint64 TileGate::heldBytes() const {
  qint64 held = 0;
  for (auto* c : findChildren<GateConnection*>(QString(), Qt::FindDirectChildrenOnly)) held += c->held();
  return held;
}

int TileGate::connectionsWaitingForPeer() const {
  int waiting = 0;
  for (auto* c : findChildren<GateConnection*>(QString(), Qt::FindDirectChildrenOnly)) waiting += c->waitingForPeer();
  return waiting;
}

// Port 0 lets the system pick a free port. Call this before repository() or any request, since
// both write that port into addresses.
bool TileGate::listen() { return server_.listen(QHostAddress::LocalHost, 0); }

QString TileGate::base() const {
  return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()) + QString::fromLatin1(prefix_);
}

QString TileGate::repository(const QString& layer) const { return base() + QStringLiteral("/repo/%1/").arg(layer); }

std::function<void()> TileGate::handle(const QByteArray& path, Reply reply) {
  const auto p = display::parseGatePath(path.toStdString());
  if (!p) {
    reply({404, "text/plain", {}});
    return [] {};
  }
  const std::string key = keyOf(p->layer, p->name);
  if (p->kind == display::GatePath::Tile) return tile(key, p->z, p->x, p->y, std::move(reply));
  Definition& d = definitions_[key];
  // Read once per run: asked again, the plugin gets the same definition at once.
  if (!d.json.isEmpty()) {
    reply({200, "application/json", d.json});
    return [] {};
  }
  d.waiting.push_back(std::move(reply));
  if (!d.resolving) resolve(p->layer, p->name);
  // A definition is answered whether or not the plugin still waits: nothing to cancel.
  return [] {};
}

void TileGate::resolve(const std::string& layer, const std::string& name) {
  const std::string key = keyOf(layer, name);
  definitions_[key].resolving = true;
  const std::string address = (layer == "labels" ? labelRepository_ : mapRepository_) + name;
  const QUrl url(QString::fromStdString(address));
  if (url.isLocalFile()) {
    QFile file(url.toLocalFile());
    std::string error;
    QByteArray body;
    if (!file.open(QIODevice::ReadOnly)) error = file.errorString().toStdString();
    else if (file.size() > static_cast<qint64>(display::kMaxDefinitionBytes)) error = "too long for a definition";
    else body = file.readAll();
    // Answered from the event loop, as an answer over the network would be.
    QMetaObject::invokeMethod(
        this, [this, key, layer, name, body, error] { resolved(key, layer, name, body, error); }, Qt::QueuedConnection);
    return;
  }
  // A local file was handled above, so what has no origin here cannot be fetched; it is reported
  // through resolved() like other failures, and those waiting still get a reply.
  if (!display::urlOrigin(address)) {
    QMetaObject::invokeMethod(
        this, [this, key, layer, name] { resolved(key, layer, name, {}, "not a file, http or https address"); },
        Qt::QueuedConnection);
    return;
  }
  fetch(QString::fromStdString(address), display::kMaxDefinitionBytes, false,
        [this, key, layer, name](const Fetched& f) { resolved(key, layer, name, f.body, f.ok ? "" : f.error); });
}

void TileGate::resolved(const std::string& key, const std::string& layer, const std::string& name,
                        const QByteArray& body, const std::string& error) {
  const std::string gateTemplate =
      (base() + QStringLiteral("/tile/%1/%2/%z/%x/%y").arg(QString::fromStdString(layer), QString::fromStdString(name)))
          .toStdString();
  const display::GatedDefinition g =
      display::gateDefinition(body.toStdString(), error, gateTemplate, "veyrol-unavailable-" + name);
  if (!g.problem.empty() && problem_ && !told_.contains(QString::fromStdString(layer))) {
    told_.insert(QString::fromStdString(layer));
    const std::string& base = layer == "labels" ? labelRepository_ : mapRepository_;
    problem_("Map : cannot use the tile definition " + base + name + " : " + g.problem + " (no tiles for it)");
  }
  Definition& d = definitions_[key];
  d.resolving = false;
  d.upstreamTemplate = g.upstreamTemplate;
  d.json = QByteArray::fromStdString(g.json);
  auto waiting = std::move(d.waiting);
  d.waiting.clear();
  for (const Reply& reply : waiting) reply({200, "application/json", d.json});
}

std::function<void()> TileGate::tile(const std::string& key, int z, int x, int y, Reply reply) {
  const auto it = definitions_.find(key);
  if (it == definitions_.end() || it->second.upstreamTemplate.empty()) {
    reply({404, "text/plain", {}});
    return [] {};
  }
  const QString url = QString::fromStdString(display::fillTileTemplate(it->second.upstreamTemplate, z, x, y));
  if (refused_.contains(url)) {
    reply({404, "text/plain", {}});
    return [] {};
  }
  fetchTokens_ = std::min(kFetchBurst, fetchTokens_ + sinceRefill_.restart() / 1000.0 * kFetchesPerSecond);
  if (fetchTokens_ < 1) {
    // Over the rate: the plugin asks again later, and the tile servers are spared a flood.
    reply({503, "text/plain", {}});
    return [] {};
  }
  fetchTokens_ -= 1;
  return fetch(url, display::kMaxTileBytes, true, [this, url, reply = std::move(reply)](const Fetched& f) {
    if (f.ok) {
      reply({200, f.contentType.isEmpty() ? QByteArray("image/png") : f.contentType, f.body});
      return;
    }
    ++dropped_;
    if (refused_.size() >= kMaxRefusedRemembered) refused_.clear();
    refused_.insert(url);
    reply({404, "text/plain", {}});
  });
}

// Calls done once when the reply finishes, unless the returned function cancelled it first. The
// lambdas share the state, which lives as long as one of them does.
std::function<void()> TileGate::fetch(const QString& address, qint64 cap, bool image, Done done) {
  const QUrl url(address, QUrl::StrictMode);
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(userAgent_));
  // Answers come as sent: no compression Qt would inflate before the gate counts the bytes.
  request.setRawHeader("Accept-Encoding", "identity");
  request.setMaximumRedirectsAllowed(5);
  request.setTransferTimeout(kTransferTimeoutMs);
  QNetworkReply* reply = network_.get(request);
  // Limits what Qt holds unread, so a long answer does not pile up in memory before take() has
  // counted it.
  reply->setReadBufferSize(64 * 1024);

  struct State {
    QByteArray body;
    display::TileHeader header = display::TileHeader::NeedMore;
    std::string refusal;
  };
  auto state = std::make_shared<State>();
  const std::string origin = address.toStdString();
  // The first reason is kept. abort() makes the reply finish, and the finished handler reports
  // this reason.
  auto refuse = [reply, state](std::string why) {
    if (state->refusal.empty()) state->refusal = std::move(why);
    reply->abort();
  };
  connect(reply, &QNetworkReply::redirected, reply, [reply, origin, refuse](const QUrl& to) {
    // Only where the definition points: another host is named by no definition.
    if (display::sameOrigin(to.toString(QUrl::FullyEncoded).toStdString(), origin)) emit reply->redirectAllowed();
    else refuse("a redirect to another host");
  });
  // A declared length stops the transfer before the body is read; take() counts as well, because
  // the length may be missing.
  connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap, refuse] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > cap) refuse("longer than a tile can be");
  });
  // Takes what has arrived, judging the size and the image header as the bytes come.
  auto take = [reply, cap, image, state, refuse] {
    if (!state->refusal.empty()) return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) return;  // error pages are not kept
    // Reads at most one byte past the cap: with a cap of 1000 and 990 bytes held it asks for 11,
    // and a total of 1001 shows the answer is too long.
    state->body += reply->read(cap + 1 - state->body.size());
    if (state->body.size() > cap) return refuse("longer than a tile can be");
    // Asked again with the longer body until the header can be judged, then not any more.
    if (image && state->header == display::TileHeader::NeedMore) {
      state->header = display::checkTileHeader(std::string_view(state->body.constData(), state->body.size()));
      if (state->header == display::TileHeader::TooLarge) refuse("an image larger than a tile");
      else if (state->header == display::TileHeader::NotAnImage) refuse("not a PNG or JPEG image");
    }
  };
  connect(reply, &QNetworkReply::readyRead, reply, take);
  auto cancelled = std::make_shared<bool>(false);
  connect(reply, &QNetworkReply::finished, reply, [reply, state, image, cancelled, take, done = std::move(done)] {
    reply->deleteLater();
    if (*cancelled) return;
    // Takes the bytes that came after the last readyRead, so the checks below judge them too.
    if (reply->error() == QNetworkReply::NoError && reply->bytesAvailable() > 0) take();
    Fetched f;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The refusal goes first: its abort() also leaves a network error, which would hide the real
    // reason.
    if (!state->refusal.empty()) f.error = state->refusal;
    else if (reply->error() != QNetworkReply::NoError) f.error = reply->errorString().toStdString();
    else if (status != 200) f.error = "HTTP status " + std::to_string(status);
    else if (image && state->header != display::TileHeader::Fits) f.error = "not a whole PNG or JPEG image";
    f.ok = f.error.empty();
    if (f.ok) {
      f.body = std::move(state->body);
      f.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    }
    done(f);
  });
  QPointer<QNetworkReply> guarded(reply);
  // The flag is set before abort(), which raises finished and would otherwise call done. Once the
  // reply is deleted the pointer is null, so a late cancel does nothing.
  return [guarded, cancelled] {
    *cancelled = true;
    if (guarded) guarded->abort();
  };
}

}  // namespace veyrol::qt
