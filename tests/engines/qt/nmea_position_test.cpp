// The window's position from NMEA: receiver logs replayed at their pace give only the fixes
// they report, a log full of NUL bytes neither stops the window nor the fixes after it, and a
// receiver on a serial line (a pseudo-terminal here) is read as it sends.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "engines/qt/qt_window.h"
#include "tests/engines/qt/qt_wait.h"

namespace {
using namespace veyrol;

std::string sentence(const std::string& body) {
  unsigned char sum = 0;
  for (char c : body) sum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return "$" + body + tail + "\r\n";
}

using Place = std::pair<double, double>;

// Positions the logs use.
const Place kHere{48 + 8.2 / 60, 11 + 34.5 / 60};
const Place kNext{48 + 8.3 / 60, 11 + 34.6 / 60};
const Place kOld{53 + 33.0 / 60, 9 + 59.0 / 60};  // where the receiver was last switched off
const Place kRio{-(22 + 54.5 / 60), -(43 + 10.25 / 60)};

bool near(const Place& a, const Place& b) { return std::abs(a.first - b.first) < 1e-9 && std::abs(a.second - b.second) < 1e-9; }

class NmeaWindow : public testing::Test {
 protected:
  void open(const std::string& path) {
    qt::QtWindowOptions options;
    options.dataDir = (dir_.path() + "/data").toStdString();
    options.nmeaFile = path;
    window_ = std::make_unique<qt::QtWindow>(options);
  }
  std::string write(const std::string& name, const std::string& bytes) {
    const QString path = dir_.path() + "/" + QString::fromStdString(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path.toStdString();
  }
  qt::QtLocation& location() { return window_->engine().location(); }
  Place reading() {
    const platform::LocationReading r = location().read();
    return {r.latitude, r.longitude};
  }
  // Runs the log to its end, noting every position read on the way.
  std::set<Place> replay() {
    std::set<Place> seen;
    location().start();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          seen.insert(reading());
          return location().nmea() && location().nmea()->ended();
        },
        15000))
        << "the log was not read to its end";
    seen.insert(reading());
    return seen;
  }

  QTemporaryDir dir_;
  std::unique_ptr<qt::QtWindow> window_;
};

// A coordinate as NMEA writes it: degrees and decimal minutes, the degrees `width` digits wide.
std::string part(double v, int width) {
  const double a = v < 0 ? -v : v;
  const int degrees = static_cast<int>(a);
  char out[32];
  std::snprintf(out, sizeof out, "%0*d%07.4f", width, degrees, (a - degrees) * 60);
  return std::string(out);
}

std::string rmc(const char* time, char status, Place p = kHere, const char* mode = "A") {
  char body[160];
  std::snprintf(body, sizeof body, "GPRMC,%s,%c,%s,%c,%s,%c,0.0,0.0,240626,,,%s", time, status,
                part(p.first, 2).c_str(), p.first < 0 ? 'S' : 'N', part(p.second, 3).c_str(),
                p.second < 0 ? 'W' : 'E', mode);
  return sentence(body);
}

std::string gga(const char* time, int quality, Place p = kHere, const char* talker = "GP") {
  char body[160];
  std::snprintf(body, sizeof body, "%sGGA,%s,%s,%c,%s,%c,%d,06,1.2,519.0,M,47.0,M,,", talker, time,
                part(p.first, 2).c_str(), p.first < 0 ? 'S' : 'N', part(p.second, 3).c_str(),
                p.second < 0 ? 'W' : 'E', quality);
  return sentence(body);
}

std::string gsa() { return sentence("GPGSA,A,3,04,05,09,12,,,,,,,,,2.5,1.3,2.1"); }
std::string zda(const char* time) { return sentence(std::string("GPZDA,") + time + ",24,06,2026,00,00"); }

struct LogCase {
  const char* name;
  std::string log;
  Place last;                // the reading at the end (0, 0: none)
  std::vector<Place> never;  // positions no read may give
};

std::ostream& operator<<(std::ostream& os, const LogCase& c) { return os << c.name; }

class NmeaLogTest : public NmeaWindow, public testing::WithParamInterface<LogCase> {};

TEST_P(NmeaLogTest, OnlyFixesReachTheReading) {
  const LogCase& c = GetParam();
  open(write("log.nmea", c.log));
  const std::set<Place> seen = replay();
  const Place last = reading();
  EXPECT_NEAR(last.first, c.last.first, 1e-9);
  EXPECT_NEAR(last.second, c.last.second, 1e-9);
  for (const Place& p : c.never) {
    SCOPED_TRACE(std::to_string(p.first) + ", " + std::to_string(p.second));
    for (const Place& s : seen) EXPECT_FALSE(std::abs(s.first - p.first) < 1e-6 && std::abs(s.second - p.second) < 1e-6);
  }
  EXPECT_EQ(location().read().errorCode, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, NmeaLogTest,
    testing::Values(
        LogCase{"VoidThenFix",
                rmc("101500.00", 'V', kOld, "N") + gga("101500.00", 0, kOld) + rmc("101501.00", 'V', kOld, "N") +
                    gga("101501.00", 0, kOld) + rmc("101502.00", 'A') + gga("101502.00", 1),
                kHere, {kOld}},
        LogCase{"FixThenLossThenVoid",
                rmc("101500.00", 'A') + gga("101500.00", 1) + gga("101501.00", 0, kNext) +
                    rmc("101501.00", 'V', kNext, "N") + rmc("101502.00", 'V', kNext, "N"),
                kHere, {kNext}},
        LogCase{"GgaOnly", gga("101500.00", 1) + gga("101501.00", 1, kNext), kNext, {}},
        LogCase{"GgaGsaZdaDateFirst", zda("101500.00") + gga("101500.00", 1) + gsa() + zda("101501.00") +
                                          gga("101501.00", 1, kNext) + gsa(),
                kNext, {}},
        LogCase{"GgaGsaZdaDateAtAnotherSecond", gga("101500.00", 1) + gsa() + zda("101501.00") +
                                                    gga("101501.00", 1, kNext) + gsa() + zda("101502.00"),
                kNext, {}},
        LogCase{"RmcWithoutDate", sentence("GNRMC,101500.00,A,4808.2000,N,01134.5000,E,,,,,,A"), kHere, {}},
        LogCase{"DateSentence44SecondsAhead",
                rmc("101500.00", 'A') + zda("101544.00") + rmc("101501.00", 'A', kNext) +
                    rmc("101502.00", 'A', kRio),
                kRio, {}},
        LogCase{"BadChecksumsAndJunk",
                rmc("101500.00", 'A') + "$GPGGA,101501.00,5333.0000,N,00959.0000,E,1,06,1.2,519.0,M,47.0,M,,*00\r\n" +
                    "not a sentence at all\r\n" + std::string("\0\xb5\x62\x01\x07\xff\xfe", 7) +
                    "$GPRMC,101501.00,A,53" + gga("101501.00", 1, kNext) + "$$$***\r\n",
                kNext, {kOld}},
        LogCase{"SouthernAndWesternHemispheres", gga("120000.00", 1, kNext) + rmc("120001.00", 'A', kRio), kRio, {}}),
    [](const testing::TestParamInfo<LogCase>& info) { return std::string(info.param.name); });

TEST_F(NmeaWindow, FixesAfterMegabytesOfNulStillArriveAndTheLoopKeepsTurning) {
  std::string log = gga("101500.00", 1);
  log += std::string(64 * 1024 * 1024, '\0');
  log += gga("101501.00", 1, kNext);
  open(write("nul.nmea", log));
  // Where the reading stood at each turn of the event loop: a reader that held the loop until
  // it was through would never be seen in the middle of the file.
  std::set<std::uint64_t> stood;
  QTimer each;
  QObject::connect(&each, &QTimer::timeout, [&] {
    if (location().nmea()) stood.insert(location().nmea()->bytesRead());
  });
  each.start(0);
  location().start();
  ASSERT_EVENTUALLY(near(reading(), kNext));
  const auto between = std::count_if(stood.begin(), stood.end(), [&](std::uint64_t at) { return at > 0 && at < log.size(); });
  EXPECT_GT(between, 10) << "turns seen within the file";
  EXPECT_EQ(location().read().errorCode, 0);
}

TEST_F(NmeaWindow, AReceiverOnASerialLineIsReadAsItSends) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  open(ptsname(master));
  location().start();
  EXPECT_EQ(location().read().errorCode, 0);
  const auto send = [&](const std::string& bytes) {
    ASSERT_EQ(::write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };
  // Sentences as they come from a receiver, whatever the times they carry.
  send(rmc("101500.00", 'V', kOld, "N") + gga("101500.00", 0, kOld));
  send(gga("091500.00", 1));
  ASSERT_EVENTUALLY(near(reading(), kHere));
  send(rmc("101544.00", 'V', kOld, "N"));
  send(rmc("101501.00", 'A', kRio));
  ASSERT_EVENTUALLY(near(reading(), kRio));

  // Stopped, the line is let go; started again, it is read afresh and the last fix stays.
  location().stop();
  location().start();
  send(gga("101502.00", 0, kOld));
  send(gga("101503.00", 1, kNext));
  ASSERT_EVENTUALLY(near(reading(), kNext));
  location().stop();
  ::close(master);
}

}  // namespace
