// The position from QtPositioning: an NMEA log replayed between start and stop, reads that
// answer at once, a missing log, and the desktop id GeoClue is given.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "engines/qt/qt_window.h"
#include "tests/engines/qt/qt_wait.h"

namespace {
using namespace veyrol;

// Each test calls open() first: window_ is null until then, and location() dereferences it
// unchecked. data_ is declared before window_, so the window is destroyed while its data folder
// still exists.
class PositionTest : public testing::Test {
 protected:
  void open(const std::string& nmea) {
    qt::QtWindowOptions options;
    options.dataDir = data_.path().toStdString();
    options.nmeaFile = nmea;
    window_ = std::make_unique<qt::QtWindow>(options);
  }
  platform::Location& location() { return *window_->engine().services().location; }

  QTemporaryDir data_;
  std::unique_ptr<qt::QtWindow> window_;
};

TEST_F(PositionTest, AReplayedLogGivesAFixThatOutlastsStop) {
  open(VEYROL_QT_TEST_DATA "/marienplatz.nmea");
  // A reading before start() is all zeros with no error. That lets the wait below take a latitude
  // other than 0 as the sign that a fix has come, since the log's fix lies near 48.137.
  platform::LocationReading before = location().read();
  EXPECT_EQ(before.errorCode, 0);
  EXPECT_EQ(before.latitude, 0);
  EXPECT_EQ(before.longitude, 0);

  location().start();
  ASSERT_EVENTUALLY(location().read().latitude != 0);
  platform::LocationReading fix = location().read();
  EXPECT_EQ(fix.errorCode, 0);
  EXPECT_NEAR(fix.latitude, 48.137393, 1e-6);
  EXPECT_NEAR(fix.longitude, 11.575448, 1e-6);

  location().stop();
  EXPECT_FALSE(window_->engine().location().running());
  EXPECT_NEAR(location().read().latitude, 48.137393, 1e-6) << "the last valid fix";
}

TEST_F(PositionTest, AMissingLogReadsAsAnErrorNotACrash) {
  open((data_.path() + "/no-such.nmea").toStdString());
  location().start();
  // Read with no wait in between, so the error has to be in place by the time start() returns.
  platform::LocationReading reading = location().read();
  EXPECT_NE(reading.errorCode, 0);
  EXPECT_FALSE(reading.errorMessage.empty());
  EXPECT_EQ(reading.latitude, 0);
  location().stop();
}

TEST_F(PositionTest, GeoClueIsToldTheAppsDesktopId) {
  // Cleared first, so the value read at the end was set by this process and not inherited from the
  // environment.
  qunsetenv("QT_GEOCLUE_APP_DESKTOP_ID");
  open(VEYROL_QT_TEST_DATA "/marienplatz.nmea");
  location().start();
  EXPECT_EQ(qgetenv("QT_GEOCLUE_APP_DESKTOP_ID"), "io.github.veyrol.Veyrol");
}

}  // namespace
