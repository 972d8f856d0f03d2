#pragma once
// Handing a message to the desktop's SMS app: an RFC 5724 "sms:" URI given to the application
// registered for x-scheme-handler/sms.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace veyrol::qt {

namespace gio {
class SchemeHandler;
}

// The URI of base as the bytes Qt and GIO take.
QByteArray smsUri(const std::vector<std::string>& recipients, const std::string& body);
QByteArray smsUri(const std::string& recipient, const std::string& body);

// The desktop's handler for sms: URIs. Finding it (GIO reads the desktop entries) and starting
// it take from milliseconds to a second, so both run on a thread of their own, one message after
// another, and the answer comes back on the event loop of the thread that made the handler: the
// window draws the owner's tap meanwhile. GIO is loaded and the entries read when the first
// message is handed over (or the handler is first asked for), not at start-up, where they would
// cost the first frame and the memory of every run that sends nothing; they are read again only
// when GIO sees the applications folders or the default lists change.
class SmsHandler : public QObject {
  Q_OBJECT
 public:
  explicit SmsHandler(QObject* parent = nullptr);
  ~SmsHandler() override;

  // The handler's desktop id ("org.example.Messages.desktop"), empty when none is registered.
  // Waits for the handler's thread: for tests and diagnostics, not for the UI's own use.
  QString desktopId();
  // The id the last look found, without waiting for the handler's thread; false while no look
  // has finished since the desktop entries last changed.
  bool knownDesktopId(QString& id) const;
  // Starts a look on the handler's thread, so that a question asked a little later finds its
  // answer ready (a screen that sends is on display).
  void lookUpSoon();
  // Starts the handler with the URI; `started` hears later, on this object's thread, whether
  // there was one and it started. Never inside this call.
  void open(const QByteArray& uri, std::function<void(bool started)> started);
  // The same with a link made for the app that was found (some take the text, some drop it);
  // `started` also hears the app's desktop id.
  using LinkFor = std::function<QByteArray(const QString& desktopId)>;
  void open(LinkFor link, std::function<void(bool started, const QString& desktopId)> started);
  // How often the desktop entries were read (once, plus once per change).
  int lookups() const { return lookups_; }

 signals:
  void lookedUp();

 private:
  class Worker;
  // On the handler's thread.
  void lookUpIfStale();
  std::unique_ptr<gio::SchemeHandler> handler_;
  std::atomic<bool> stale_{true};
  std::atomic<int> lookups_{0};
  mutable std::mutex knownMutex_;
  bool known_ = false;  // knownId_ holds what the last look found
  QString knownId_;
  std::unique_ptr<Worker> worker_;
};

}  // namespace veyrol::qt
