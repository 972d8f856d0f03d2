#pragma once
// The position from NMEA sentences: a receiver's device (a serial line, a pseudo-terminal, a
// pipe), read as it sends, or a log file, replayed at the pace of its time stamps. Either way
// the reading happens on the event loop in bounded pieces, so no file, however large or full
// of junk, holds up a frame; only a sentence that is itself a fix moves the position.

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "maps/nmea_reader.h"
#include "services/location.h"

class QSocketNotifier;

namespace veyrol::qt {

class NmeaSource : public QObject {
 public:
  // One read, and the most read in one turn of the event loop: skipping that much junk, or
  // parsing the sentences of one read, takes a small part of a frame.
  static constexpr std::size_t kChunkBytes = 64 * 1024;
  static constexpr std::size_t kTurnBytes = 4 * kChunkBytes;

  explicit NmeaSource(std::string path);
  ~NmeaSource() override;
  // A log resumes where it stopped; a device is opened afresh and read only while running.
  void start();
  void stop();
  // The last fix, 0 and 0 before the first, or why the source cannot be read.
  platform::LocationReading read() const;
  // The whole log has been read (never for a device).
  bool ended() const { return exhausted_ && due_.empty(); }
  std::uint64_t bytesRead() const { return bytesRead_; }

 private:
  void open();
  void close();
  void pump();
  void readDevice();
  void take(std::string_view bytes);
  void apply(const nmea::Sentence& sentence);

  std::string path_;
  int fd_ = -1;
  bool live_ = false;
  bool running_ = false;
  bool exhausted_ = false;  // a log read to its end
  std::string error_;
  nmea::LineSplitter lines_;
  nmea::Pace pace_;
  std::deque<nmea::Sentence> due_;  // read from the log, waiting for their time
  std::uint64_t bytesRead_ = 0;
  bool waited_ = false;             // the front of due_ has had its wait
  QTimer timer_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::optional<nmea::Position> fix_;
};

}  // namespace veyrol::qt
