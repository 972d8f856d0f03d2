#pragma once
// Handing a message to the desktop's SMS app: an RFC 5724 "sms:" URI given to the application
// registered for x-scheme-handler/sms.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace veyrol::qt {

namespace gio {
class SchemeHandler;
}

// The URI of base as the bytes Qt and GIO take.
QByteArray smsUri(const std::vector<std::string>& recipients, const std::string& body);
QByteArray smsUri(const std::string& recipient, const std::string& body);

// The desktop's handler for sms: URIs. GIO is loaded and the desktop entries are read when the
// first message is handed over (or the handler is first asked for), not at start-up, where they
// would cost the first frame and the memory of every run that sends nothing; they are read again
// only when GIO sees the applications folders or the default lists change.
class SmsHandler : public QObject {
  Q_OBJECT
 public:
  explicit SmsHandler(QObject* parent = nullptr);
  ~SmsHandler() override;

  // The handler's desktop id ("org.example.Messages.desktop"), empty when none is registered.
  QString desktopId();
  // Starts the handler with the URI; false when there is none or it could not start.
  bool open(const QByteArray& uri);
  // How often the desktop entries were read (once, plus once per change).
  int lookups() const { return lookups_; }

 signals:
  void lookedUp();

 private:
  void lookUpIfStale();
  std::unique_ptr<gio::SchemeHandler> handler_;
  bool stale_ = true;
  bool scheduled_ = false;
  int lookups_ = 0;
};

}  // namespace veyrol::qt
