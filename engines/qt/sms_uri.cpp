/*
 * Turns recipients and a text into URI bytes and hands such a URI to the desktop's handler. Both
 * desktopId() and open() go through lookUpIfStale() first, which creates the handler object they
 * then use.
 */
#include "engines/qt/sms_uri.h"

#include <QTimer>
#include <QUrl>

#include "base/sms_uri.h"
#include "engines/qt/gio_apps.h"

namespace veyrol::qt {

QByteArray smsUri(const std::vector<std::string>& recipients, const std::string& body) {
  return QByteArray::fromStdString(sms::smsUri(recipients, body));
}

QByteArray smsUri(const std::string& recipient, const std::string& body) {
  return QByteArray::fromStdString(sms::smsUri(recipient, body));
}

SmsHandler::SmsHandler(QObject* parent) : QObject(parent) {}

SmsHandler::~SmsHandler() = default;

void SmsHandler::lookUpIfStale() {
  if (!handler_) {
    handler_ = std::make_unique<gio::SchemeHandler>("sms");
    handler_->setChangeListener([this] {
      stale_ = true;
      // Several folders change at once when a package installs: one lookup for them all.
      if (scheduled_) return;
      scheduled_ = true;
      // Runs from the event loop. If desktopId() or open() looked up in the meantime, stale_ is
      // already false and nothing is read twice.
      QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        lookUpIfStale();
      });
    });
  }
  if (!stale_) return;
  stale_ = false;
  ++lookups_;
  handler_->refresh();
  emit lookedUp();
}

QString SmsHandler::desktopId() {
  lookUpIfStale();
  return QString::fromStdString(handler_->desktopId());
}

bool SmsHandler::open(const QByteArray& uri) {
  // A malformed URI is turned away before any lookup.
  if (!QUrl::fromEncoded(uri, QUrl::StrictMode).isValid()) return false;
  lookUpIfStale();
  return handler_->launch(uri.toStdString());
}

}  // namespace veyrol::qt
