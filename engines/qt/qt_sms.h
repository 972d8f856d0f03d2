#pragma once
// The compose sheet: the message handed to the desktop's SMS app as an sms: URI.

#include <QByteArray>
#include <functional>

#include "engines/qt/sms_uri.h"
#include "services/sms.h"

namespace veyrol::qt {

class QtSms : public platform::SmsComposer {
 public:
  bool compose(const platform::SmsMessage& message) override;
  // Replaces the desktop hand-over of sms: URIs.
  void setHandOver(std::function<bool(const QByteArray& uri)> handOver) { handOver_ = std::move(handOver); }
  SmsHandler& handler() { return handler_; }

 private:
  std::function<bool(const QByteArray&)> handOver_;
  SmsHandler handler_;
};

}  // namespace veyrol::qt
