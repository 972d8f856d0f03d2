#pragma once
// Sending what the owner confirmed on the compose sheet: through ModemManager's first modem with
// Messaging, or, where there is none (a desktop), handed to the desktop's SMS app as an sms: URI.

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engines/qt/modem_manager.h"
#include "engines/qt/sms_uri.h"
#include "services/sms.h"

namespace veyrol::qt {

class QtEngine;

// --sms: the modem, the SMS app, or the modem when ModemManager offers one.
enum class SmsPath { Auto, Modem, Handler };
// "auto", "modem", "handler"; false for any other word.
bool parseSmsPath(const std::string& word, SmsPath& path);

class QtSms : public platform::SmsSender {
 public:
  // How long ModemManager may take to create and send one message.
  static constexpr int kModemTimeoutMs = 30000;

  explicit QtSms(QtEngine& engine);
  ~QtSms() override;
  bool available() override;
  platform::Subscription send(const platform::SmsMessage& message, Done done) override;
  void prepare() override;

  void setPath(SmsPath path) { path_ = path; }
  // Whether the look for a modem that prepare() started is still under way.
  bool looking() const { return lookUpDue_ || modems_.looking(); }
  // Replaces the desktop hand-over of sms: URIs (tests).
  void setHandOver(std::function<bool(const QByteArray& uri)> handOver) { handOver_ = std::move(handOver); }
  SmsHandler& handler() { return handler_; }
  mm::ModemManager& modems() { return modems_; }

 private:
  void sendByModem(const platform::SmsMessage& message, const std::shared_ptr<struct SmsAttempt>& attempt);
  void handOver(const platform::SmsMessage& message, const std::shared_ptr<struct SmsAttempt>& attempt);
  // Says on the console which way messages go and why, when that changes.
  void tell(const std::string& line);

  QtEngine& engine_;
  SmsPath path_ = SmsPath::Auto;
  std::function<bool(const QByteArray&)> handOver_;
  SmsHandler handler_;
  mm::ModemManager modems_;
  QObject context_;  // the timers of sends under way die with the sender
  std::string told_;
  bool lookUpDue_ = false;
  std::vector<std::weak_ptr<struct SmsAttempt>> attempts_;  // sends not yet answered
};

}  // namespace veyrol::qt
