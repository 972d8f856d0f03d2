#pragma once
// The only way the map plugin reaches the network. The plugin is given provider definitions
// served here, on the loopback interface, whose tile addresses point back here; the gate fetches
// each tile from the host the app's own definitions name, and passes it on only when it is an
// image no larger than a tile (checked on the bytes as they arrive, before anything decodes
// them). A repository that cannot be read still gets the plugin a whole definition, with nothing
// behind it: a plugin short of one falls back to built-in hosts over plain HTTP.

#include <QByteArray>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace veyrol::qt {

class TileGate : public QObject {
 public:
  struct Answer {
    int status = 404;
    QByteArray contentType = "text/plain";
    QByteArray body;
  };
  using Reply = std::function<void(const Answer&)>;

  // The repositories are URLs ending in "/" (file://, http:// or https://).
  TileGate(std::string userAgent, std::string mapRepository, std::string labelRepository);
  ~TileGate() override;

  bool listen();
  // The gate's own address, "http://127.0.0.1:<port>/<secret>": every path it answers lies
  // under it. The secret is made anew for each run and given only to the app's own plugin, so
  // another user on the machine who finds the port gets nothing from it.
  QString base() const;
  // The repository address to give the plugin for a layer ("map" or "labels").
  QString repository(const QString& layer) const;

  // Answers one request of the plugin ("/repo/..." or "/tile/...", the path after the secret),
  // now or later. The returned function cancels it (the plugin gave up on it); it is safe to
  // call after the answer.
  std::function<void()> handle(const QByteArray& path, Reply reply);

  // The path prefix every request must start with: "/<secret>".
  const QByteArray& pathPrefix() const { return prefix_; }

  int droppedTiles() const { return dropped_; }
  // What the plugin's connections hold in the app's memory (unread requests, unsent answers),
  // and how many of them wait for their peer to take its answers before they read on.
  qint64 heldBytes() const;
  int connectionsWaitingForPeer() const;
  // Told once a layer of a definition that cannot be used, with a line for the owner.
  void setProblemListener(std::function<void(const std::string&)> listener) { problem_ = std::move(listener); }

 private:
  struct Definition {
    bool resolving = false;
    std::string upstreamTemplate;
    QByteArray json;
    std::vector<Reply> waiting;
  };
  struct Fetched {
    bool ok = false;
    std::string error;
    QByteArray contentType, body;
  };
  using Done = std::function<void(const Fetched&)>;
  std::function<void()> fetch(const QString& url, qint64 cap, bool image, Done done);
  void resolve(const std::string& layer, const std::string& name);
  void resolved(const std::string& key, const std::string& layer, const std::string& name, const QByteArray& body,
                const std::string& error);
  std::function<void()> tile(const std::string& key, int z, int x, int y, Reply reply);

  std::string userAgent_, mapRepository_, labelRepository_;
  QTcpServer server_;
  QNetworkAccessManager network_;
  std::map<std::string, Definition> definitions_;
  QSet<QString> refused_;  // tile addresses already dropped: a retry is answered at once
  std::function<void(const std::string&)> problem_;
  QSet<QString> told_;  // layers whose problem was told
  int dropped_ = 0;
  int connections_ = 0;
  QByteArray prefix_;
  // Upstream fetches as a bucket of tokens: a burst for a new view, then a steady rate.
  QElapsedTimer sinceRefill_;
  double fetchTokens_ = 0;
};

}  // namespace veyrol::qt
