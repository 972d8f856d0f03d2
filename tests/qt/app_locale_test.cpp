// The app in its window under a decimal-comma locale, put in force the way the app gets it: Qt
// sets the whole locale from the environment (ctest runs this program with LC_ALL=de_DE.UTF-8)
// and the test does not set LC_NUMERIC back. Numbers on the screens, in the script's lines and
// in messages still use the decimal point.
#include <gtest/gtest.h>

#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <fstream>
#include <memory>

#include "app/startup.h"
#include "platform/qt/qt_script_host.h"
#include "platform/qt/qt_window.h"
#include "platform/script/driver.h"

namespace {
using namespace veyrol;

TEST(DecimalCommaWindowTest, NumbersKeepTheDecimalPoint) {
  if (std::string(std::localeconv()->decimal_point) != ",")
    GTEST_SKIP() << "no decimal-comma locale in force (de_DE.UTF-8 not generated?)";
  QTemporaryDir data;
  {
    std::ofstream settings(data.filePath("settings.json").toStdString());
    settings << R"({"iotSimNo":1.5,"parkingUpdateNo":-0.25})";
  }
  qt::QtWindowOptions options;
  options.dataDir = data.path().toStdString();
  options.assetDir = VEYROL_ASSET_DIR;
  options.scale = 1.5;
  qt::QtWindow window(options);
  qt::QtScriptHost host(window);
  script::ScriptDriver driver(host, window.runtime());
  host.addSteeringCommands(driver);
  std::vector<std::string> lines;
  driver.setOutput([&lines](const std::string& line) { lines.push_back(line); });
  App app(window.runtime());
  app.start();
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window.view()));
  for (const char* line : {"wait 1750", "tab 3", "wait 400", "dump"}) ASSERT_TRUE(driver.runLine(line)) << line;

  bool sawRow = false, sawField = false;
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    if (line.rfind("text \"iotSimNo", 0) == 0) {
      sawRow = true;
      EXPECT_NE(line.find(" 1.5 "), std::string::npos) << "the stored number in its text form";
    }
    if (line.rfind("text \"parkingUpdateNo", 0) == 0) {
      EXPECT_NE(line.find(" -0.25 "), std::string::npos);
    }
    if (line.rfind("field ", 0) == 0) {
      sawField = true;
      // Positions and sizes at a scale of 1.5 are fractions: none may carry a comma.
      EXPECT_EQ(line.substr(0, line.find(" text=")).find(','), std::string::npos);
    }
  }
  EXPECT_TRUE(sawRow);
  EXPECT_TRUE(sawField);
}

}  // namespace
