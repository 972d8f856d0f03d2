#pragma once
// The compose sheet: the message handed to the desktop's SMS app as an sms: URI.

#include <QByteArray>
#include <functional>

#include "engines/qt/sms_uri.h"
#include "services/sms.h"

namespace veyrol::qt {

class QtSms : public platform::SmsComposer {
 public:
  // Answers come through deliver (the engine's event queue, on to the core's event sink).
  explicit QtSms(std::function<void(std::function<void()>)> deliver) : deliver_(std::move(deliver)) {}
  void compose(const platform::SmsMessage& message, Answer answered) override;
  // Replaces the desktop hand-over of sms: URIs.
  void setHandOver(std::function<bool(const QByteArray& uri)> handOver) { handOver_ = std::move(handOver); }
  SmsHandler& handler() { return handler_; }
  // Messages handed over whose answer has not reached the core yet.
  int pending() const { return pending_; }

 private:
  std::function<void(std::function<void()>)> deliver_;
  std::function<bool(const QByteArray&)> handOver_;
  int pending_ = 0;
  SmsHandler handler_;
};

}  // namespace veyrol::qt
