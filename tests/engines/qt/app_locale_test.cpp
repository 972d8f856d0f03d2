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

#include "tests/engines/qt/app_window.h"

namespace {
using namespace veyrol;

class DecimalCommaWindowTest : public test::AppWindow {
 protected:
  void SetUp() override {
    if (std::string(std::localeconv()->decimal_point) != ",")
      GTEST_SKIP() << "no decimal-comma locale in force (de_DE.UTF-8 not generated?)";
    scale_ = 1.5;
    AppWindow::SetUp();
  }
  void prepareData(const QTemporaryDir& data) override {
    // Numbers stored by hand in the notebook: its rows show them in their text form.
    std::ofstream notebook(data.filePath("data.json").toStdString());
    notebook << R"({"defaults":{},"keys":["n","m"],"n":1.5,"m":-0.25})";
  }
};

TEST_F(DecimalCommaWindowTest, NumbersKeepTheDecimalPoint) {
  for (const char* line : {"tab 5", "wait 400", "dump"}) ASSERT_TRUE(run(line));
  const std::vector<std::string>& lines = lines_;
  bool sawRow = false, sawField = false;
  for (const auto& line : lines) {
    SCOPED_TRACE(line);
    if (line.rfind("text \"n : ", 0) == 0) {
      sawRow = true;
      EXPECT_EQ(line, "text \"n : 1.5\"") << "the stored number in its text form";
    }
    if (line.rfind("text \"m : ", 0) == 0) {
      EXPECT_EQ(line, "text \"m : -0.25\"");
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
