#include "engines/qt/qt_sms.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>
#include <cstdio>

#include "base/sms_uri.h"
#include "engines/qt/qt_engine.h"

namespace veyrol::qt {

using namespace veyrol::platform;

bool parseSmsPath(const std::string& word, SmsPath& path) {
  if (word == "auto") path = SmsPath::Auto;
  else if (word == "modem") path = SmsPath::Modem;
  else if (word == "handler") path = SmsPath::Handler;
  else return false;
  return true;
}

// One message on its way: answered once, by the modem, the hand-over or the deadline.
struct SmsAttempt {
  SubscriptionToken token;
  SmsSender::Done done;
  std::shared_ptr<mm::ModemManager::Request> request;
  std::unique_ptr<QTimer> deadline;
  bool answered = false;
};

namespace {

// SMS apps that open the conversation but drop the text of the link (chatty, Plasma Mobile's
// app, which opens nothing at all for a link with a body): they get the bare number, and the
// text goes to the clipboard.
bool dropsTheBody(const QString& desktopId) {
  return desktopId == QLatin1String("sm.puri.Chatty.desktop") || desktopId == QLatin1String("org.kde.spacebar.desktop");
}

}  // namespace

QtSms::QtSms(QtEngine& engine) : engine_(engine) {}

QtSms::~QtSms() {
  // A send still under way answers no one: its request would call back into this sender.
  for (auto& weak : attempts_)
    if (auto attempt = weak.lock()) {
      attempt->answered = true;
      attempt->deadline.reset();
      if (attempt->request) attempt->request->cancel();
    }
}

void QtSms::prepare() {
  if (path_ == SmsPath::Handler || modems_.lookedUp()) return;
  // After the event that showed the screen: the library is loaded while the owner reads it.
  lookUpDue_ = true;
  QTimer::singleShot(0, &context_, [this] {
    lookUpDue_ = false;
    modems_.lookUp({});
  });
}

bool QtSms::available() {
  switch (path_) {
    case SmsPath::Modem: return true;  // the sheet says what ModemManager lacks
    case SmsPath::Handler: return !handler_.desktopId().isEmpty();
    case SmsPath::Auto:
      // Until the look is done only an SMS app is known to send (a phone has one anyway).
      if (modems_.lookedUp() && !modems_.modem().path.empty()) return true;
      return !handler_.desktopId().isEmpty();
  }
  return false;
}

Subscription QtSms::send(const SmsMessage& message, Done done) {
  auto attempt = std::make_shared<SmsAttempt>();
  std::weak_ptr<SmsAttempt> weak = attempt;
  auto [handle, token] = Subscription::make([weak] {
    // Closing the sheet drops the answer; what ModemManager already has it sends.
    if (auto a = weak.lock()) {
      a->answered = true;
      a->deadline.reset();
      if (a->request) a->request->cancel();
    }
  });
  attempt->token = token;
  attempt->done = std::move(done);
  std::erase_if(attempts_, [](const std::weak_ptr<SmsAttempt>& a) { return a.expired(); });
  attempts_.push_back(attempt);
  if (path_ == SmsPath::Handler) {
    handOver(message, attempt);
    return std::move(handle);
  }
  modems_.lookUp([this, message, attempt] {
    if (attempt->answered) return;
    const mm::Modem modem = modems_.modem();
    if (path_ == SmsPath::Modem) {
      tell("veyrol: SMS through ModemManager (--sms=modem)");
      sendByModem(message, attempt);
    } else if (!modem.path.empty()) {
      tell("veyrol: SMS through ModemManager's modem " + modem.path + " (--sms=auto: ModemManager offers it)");
      sendByModem(message, attempt);
    } else {
      tell("veyrol: SMS handed to the SMS app (--sms=auto: " + modem.why + ")");
      handOver(message, attempt);
    }
  });
  return std::move(handle);
}

namespace {

void answer(QtEngine& engine, SmsAttempt& attempt, const SmsOutcome& outcome) {
  if (attempt.answered) return;
  attempt.answered = true;
  attempt.deadline.reset();
  engine.deliver([token = attempt.token, done = attempt.done, outcome] {
    if (!deliverable(token)) return;
    token->finished = true;
    done(outcome);
  });
}

}  // namespace

void QtSms::sendByModem(const SmsMessage& message, const std::shared_ptr<SmsAttempt>& attempt) {
  const mm::Modem modem = modems_.modem();
  if (!modem.found) return answer(engine_, *attempt, {SmsOutcome::Kind::Failed, modem.why, false});
  const std::string number = sms::sendableNumber(message.recipients.empty() ? "" : message.recipients.front());
  // The request keeps the attempt until it answers or is cancelled (either drops this closure).
  attempt->request = modems_.send(number, message.body, [this, attempt](const mm::SendResult& result) {
    answer(engine_, *attempt, {result.sent ? SmsOutcome::Kind::Sent : SmsOutcome::Kind::Failed, result.reason, false});
  });
  std::weak_ptr<SmsAttempt> weak = attempt;
  if (!attempt->request) return answer(engine_, *attempt, {SmsOutcome::Kind::Failed, "no modem", false});
  attempt->deadline = std::make_unique<QTimer>();
  attempt->deadline->setSingleShot(true);
  QObject::connect(attempt->deadline.get(), &QTimer::timeout, &context_, [this, weak] {
    auto a = weak.lock();
    if (!a) return;
    if (a->request) a->request->cancel();
    answer(engine_, *a, {SmsOutcome::Kind::Failed, "ModemManager did not answer within 30 s", false});
  });
  attempt->deadline->start(kModemTimeoutMs);
}

void QtSms::handOver(const SmsMessage& message, const std::shared_ptr<SmsAttempt>& attempt) {
  const QString id = handOver_ ? QString() : handler_.desktopId();
  const bool copy = dropsTheBody(id);
  // Never a form that puts the text after the number some other way: the app would take it
  // for part of the number.
  const QByteArray uri = smsUri(message.recipients, copy ? std::string() : message.body);
  const QByteArray link = copy ? uri.left(uri.indexOf('?')) : uri;
  if (path_ == SmsPath::Handler) tell("veyrol: SMS handed to the SMS app (--sms=handler)");
  const bool started = handOver_ ? handOver_(link) : handler_.open(link);
  if (!started) {
    const std::string why = id.isEmpty() && !handOver_ ? "no SMS app is set up here"
                                                       : "the SMS app could not be started";
    return answer(engine_, *attempt, {SmsOutcome::Kind::Failed, why, false});
  }
  if (copy) QGuiApplication::clipboard()->setText(QString::fromStdString(message.body));
  answer(engine_, *attempt, {SmsOutcome::Kind::HandedOver, "", copy});
}

void QtSms::tell(const std::string& line) {
  if (line == told_) return;
  told_ = line;
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace veyrol::qt
