/*
 * Builds sms: URIs and hands them to the desktop's handler for that scheme. Change notices only
 * mark the known handler as stale; the lookup runs once from the event loop, or earlier if
 * desktopId() or open() needs the answer first.
 */
#include "platform/qt/sms_uri.h"

#include <QTimer>
#include <QUrl>

#include "platform/qt/gio_apps.h"

namespace veyrol::qt {

namespace {
QByteArray encoded(const std::string& text, const QByteArray& keep = {}) {
  return QByteArray(text.data(), static_cast<int>(text.size())).toPercentEncoding(keep);
}
}  // namespace

// Recipients "+123" and "45 6" with the body "a&b" give sms:+123,45%206?body=a%26b. Encoding each
// part keeps its commas and ampersands from being read as separators.
QByteArray smsUri(const std::vector<std::string>& recipients, const std::string& body) {
  QByteArray uri("sms:");
  for (std::size_t i = 0; i < recipients.size(); ++i) {
    if (i) uri += ',';
    uri += encoded(recipients[i], "+");
  }
  uri += "?body=";
  uri += encoded(body);
  return uri;
}

QByteArray smsUri(const std::string& recipient, const std::string& body) {
  return smsUri(std::vector<std::string>{recipient}, body);
}

SmsHandler::SmsHandler(QObject* parent) : QObject(parent), handler_(std::make_unique<gio::SchemeHandler>("sms")) {
  handler_->setChangeListener([this] {
    stale_ = true;
    // Several folders change at once when a package installs: one lookup for them all.
    if (scheduled_) return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
      scheduled_ = false;
      lookUpIfStale();
    });
  });
}

SmsHandler::~SmsHandler() = default;

void SmsHandler::lookUpIfStale() {
  // When desktopId() or open() has already looked up, the scheduled call ends here.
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
  if (!QUrl::fromEncoded(uri, QUrl::StrictMode).isValid()) return false;
  lookUpIfStale();
  return handler_->launch(uri.toStdString());
}

}  // namespace veyrol::qt
