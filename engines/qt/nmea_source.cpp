#include "engines/qt/nmea_source.h"

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace veyrol::qt {

using namespace veyrol::platform;

NmeaSource::NmeaSource(std::string path) : path_(std::move(path)) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, this, [this] { pump(); });
}

NmeaSource::~NmeaSource() { close(); }

void NmeaSource::open() {
  // Non-blocking: a pipe without a writer or a quiet line must not hold up the caller.
  fd_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) {
    error_ = "The position source " + path_ + " cannot be read: " + std::strerror(errno);
    return;
  }
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
    error_ = "The position source " + path_ + " is not a file or a device";
    close();
    return;
  }
  error_.clear();
  live_ = !S_ISREG(st.st_mode);
  if (!live_) return;
  // A serial line as the receiver sends it: no echo, no line editing, no translation.
  termios tio {};
  if (::isatty(fd_) && ::tcgetattr(fd_, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::tcsetattr(fd_, TCSANOW, &tio);
  }
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readDevice(); });
}

void NmeaSource::close() {
  notifier_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void NmeaSource::start() {
  if (running_) return;
  running_ = true;
  if (fd_ < 0 && !exhausted_) open();
  if (!live_) pump();
}

void NmeaSource::stop() {
  running_ = false;
  timer_.stop();
  // A device is let go, so that another program may use it; a log keeps its place.
  if (live_) {
    close();
    lines_ = {};
  }
}

platform::LocationReading NmeaSource::read() const {
  platform::LocationReading reading;
  if (fix_) {
    reading.latitude = fix_->latitude;
    reading.longitude = fix_->longitude;
  } else if (!error_.empty()) {
    reading.errorCode = 1;
    reading.errorMessage = error_;
  }
  return reading;
}

void NmeaSource::apply(const nmea::Sentence& sentence) {
  if (sentence.fix) fix_ = sentence.fix;
}

void NmeaSource::take(std::string_view bytes) {
  lines_.feed(bytes, [this](std::string_view line) {
    std::optional<nmea::Sentence> s = nmea::parseSentence(line);
    if (!s || s->kind == nmea::Sentence::Kind::Other) return;
    if (live_) {
      apply(*s);
    } else {
      due_.push_back(std::move(*s));
    }
  });
}

// One turn of a log's replay: the sentences whose time has come, then a bounded piece of the
// file, and the next turn from the event loop.
void NmeaSource::pump() {
  if (!running_) return;
  while (!due_.empty()) {
    if (!waited_) {
      waited_ = true;
      const auto wait = pace_.waitBefore(due_.front());
      if (wait.count() > 0) {
        timer_.start(static_cast<int>(wait.count()));
        return;
      }
    }
    apply(due_.front());
    due_.pop_front();
    waited_ = false;
  }
  if (fd_ < 0) return;
  // Junk gives no sentences to wait for, so a turn may read on, up to its bound.
  static char buffer[kChunkBytes];
  std::size_t taken = 0;
  while (fd_ >= 0 && due_.empty() && taken < kTurnBytes) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      taken += static_cast<std::size_t>(n);
      bytesRead_ += static_cast<std::uint64_t>(n);
      take(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      break;
    } else {
      lines_.finish([this](std::string_view line) {
        std::optional<nmea::Sentence> s = nmea::parseSentence(line);
        if (s && s->kind != nmea::Sentence::Kind::Other) due_.push_back(std::move(*s));
      });
      close();
      exhausted_ = true;
    }
  }
  timer_.start(0);
}

// What a device has sent so far, one piece per notice from the event loop.
void NmeaSource::readDevice() {
  static char buffer[kChunkBytes];
  const ssize_t n = ::read(fd_, buffer, sizeof buffer);
  if (n > 0) {
    bytesRead_ += static_cast<std::uint64_t>(n);
    take(std::string_view(buffer, static_cast<std::size_t>(n)));
    return;
  }
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // The writer went away or the device was unplugged: read it again at the next start.
  close();
  lines_ = {};
}

}  // namespace veyrol::qt
