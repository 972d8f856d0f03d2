#include "engines/qt/sms_uri.h"

#include <QUrl>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "base/sms_uri.h"
#include "engines/qt/gio_apps.h"

namespace veyrol::qt {

QByteArray smsUri(const std::vector<std::string>& recipients, const std::string& body) {
  return QByteArray::fromStdString(sms::smsUri(recipients, body));
}

QByteArray smsUri(const std::string& recipient, const std::string& body) {
  return QByteArray::fromStdString(sms::smsUri(recipient, body));
}

// One thread that runs the handler's jobs in order; it ends with the handler, after the job under
// way (a launch returns once the app is started, not when it ends).
class SmsHandler::Worker {
 public:
  Worker() : thread_([this] { run(); }) {}
  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  void post(std::function<void()> job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

SmsHandler::SmsHandler(QObject* parent) : QObject(parent) {}

SmsHandler::~SmsHandler() {
  // The thread ends first: no job then touches GIO's handler or this object.
  worker_.reset();
  handler_.reset();
}

void SmsHandler::lookUpIfStale() {
  if (!handler_) {
    // GIO says so on the main context, the UI thread's: the next job looks again. Several
    // folders change at once when a package installs: one lookup for them all.
    handler_ = std::make_unique<gio::SchemeHandler>("sms", [this] { stale_ = true; });
  }
  if (!stale_.exchange(false)) return;
  handler_->refresh();
  {
    std::lock_guard<std::mutex> lock(knownMutex_);
    known_ = true;
    knownId_ = QString::fromStdString(handler_->desktopId());
  }
  ++lookups_;
  QMetaObject::invokeMethod(this, [this] { emit lookedUp(); }, Qt::QueuedConnection);
}

QString SmsHandler::desktopId() {
  if (!worker_) worker_ = std::make_unique<Worker>();
  std::promise<std::string> id;
  std::future<std::string> answer = id.get_future();
  worker_->post([this, &id] {
    lookUpIfStale();
    id.set_value(handler_->desktopId());
  });
  return QString::fromStdString(answer.get());
}

bool SmsHandler::knownDesktopId(QString& id) const {
  if (stale_) return false;
  std::lock_guard<std::mutex> lock(knownMutex_);
  if (!known_) return false;
  id = knownId_;
  return true;
}

void SmsHandler::lookUpSoon() {
  if (!worker_) worker_ = std::make_unique<Worker>();
  worker_->post([this] { lookUpIfStale(); });
}

void SmsHandler::open(LinkFor link, std::function<void(bool started, const QString& desktopId)> started) {
  if (!worker_) worker_ = std::make_unique<Worker>();
  worker_->post([this, link = std::move(link), started = std::move(started)] {
    lookUpIfStale();
    const QString id = QString::fromStdString(handler_->desktopId());
    const QByteArray uri = link(id);
    const bool ok = QUrl::fromEncoded(uri, QUrl::StrictMode).isValid() && handler_->launch(uri.toStdString());
    // Queued on this object: never inside open(), and dropped if the handler has gone.
    QMetaObject::invokeMethod(this, [started, ok, id] { if (started) started(ok, id); }, Qt::QueuedConnection);
  });
}

void SmsHandler::open(const QByteArray& uri, std::function<void(bool started)> started) {
  auto answer = [this, started = std::move(started)](bool ok) {
    // Queued on this object: never inside open(), and dropped if the handler has gone.
    QMetaObject::invokeMethod(this, [started, ok] { if (started) started(ok); }, Qt::QueuedConnection);
  };
  if (!QUrl::fromEncoded(uri, QUrl::StrictMode).isValid()) return answer(false);
  if (!worker_) worker_ = std::make_unique<Worker>();
  worker_->post([this, uri = uri.toStdString(), answer = std::move(answer)] {
    lookUpIfStale();
    answer(handler_->launch(uri));
  });
}

}  // namespace veyrol::qt
