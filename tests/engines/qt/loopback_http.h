/*
 * Collects a connection's bytes until the blank line that ends the head, parses them into a
 * Request, stores it, and writes the handler's Response before closing. Everything runs in the
 * event loop of the thread that owns the server, so a test has to keep that loop turning while it
 * waits. Call listen() first, because port() and url() depend on the port the system picked.
 */
#pragma once
// A small HTTP server on the loopback interface for the tests: it answers GET requests from a
// handler, one request per connection, and keeps every request it saw.

#include <QByteArray>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <functional>
#include <vector>

namespace veyrol::qt::testing_http {

struct Request {
  QByteArray method, target;  // target: path and query as sent
  QMap<QByteArray, QByteArray> headers;  // names in lower case
  // Cuts the query off: "/reverse?lat=1" gives "/reverse", and a target without "?" is returned
  // whole.
  QByteArray path() const { return target.left(target.indexOf('?') < 0 ? target.size() : target.indexOf('?')); }
};

struct Response {
  Response(int status = 200, QByteArray contentType = "application/json", QByteArray body = {},
           QByteArray extraHeaders = {}, bool sendLength = true)
      : status(status), contentType(std::move(contentType)), body(std::move(body)),
        extraHeaders(std::move(extraHeaders)), sendLength(sendLength) {}
  int status;
  QByteArray contentType;
  QByteArray body;
  QByteArray extraHeaders;  // whole lines, each ending in "\r\n"
  bool sendLength;          // false: the body runs until the connection closes
};

class LoopbackHttp : public QObject {
 public:
  using Handler = std::function<Response(const Request&)>;

  explicit LoopbackHttp(Handler handler = {}) : handler_(std::move(handler)) {
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) serve(socket);
    });
  }
  bool listen() { return server_.listen(QHostAddress::LocalHost, 0); }
  quint16 port() const { return server_.serverPort(); }
  QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
  void setHandler(Handler handler) { handler_ = std::move(handler); }

  const std::vector<Request>& requests() const { return requests_; }
  // The prefix is compared with the path alone. End it in a slash to count one folder, as
  // "/tiles/street/" does.
  int countPathsStartingWith(const QByteArray& prefix) const {
    int n = 0;
    for (const auto& r : requests_) n += r.path().startsWith(prefix) ? 1 : 0;
    return n;
  }

 private:
  void serve(QTcpSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      const int end = buffer->indexOf("\r\n\r\n");
      if (end < 0) return;
      Request request;
      // Splitting at the line feed leaves a carriage return on the lines, which trimmed() takes
      // off below.
      const QList<QByteArray> lines = buffer->left(end).split('\n');
      const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
      request.method = first.value(0);
      request.target = first.value(1);
      for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines[i].indexOf(':');
        if (colon > 0) request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
      }
      buffer->clear();
      // Stored before the handler runs, so a handler that looks at requests() finds the current
      // one there.
      requests_.push_back(request);
      Response response = handler_ ? handler_(request) : Response{404, "text/plain", "no handler"};
      QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Test\r\nContent-Type: " +
                        response.contentType + "\r\n" + response.extraHeaders +
                        (response.sendLength ? "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n"
                                             : QByteArray()) +
                        "Connection: close\r\n\r\n";
      socket->write(head + response.body);
      // Pending bytes are still sent before the socket closes. The close is also what ends the
      // body when sendLength is false.
      socket->disconnectFromHost();
    });
  }

  QTcpServer server_;
  Handler handler_;
  std::vector<Request> requests_;
};

}  // namespace veyrol::qt::testing_http
