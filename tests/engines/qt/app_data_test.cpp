// The Data screen in the window, offscreen: a row's release gives the real TextArea the
// keyboard, two lines typed into it reach data.json through Save, and Ctrl+Return submits.
#include <gtest/gtest.h>

#include "tests/engines/qt/qt_wait.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/startup.h"
#include "engines/qt/qt_engine.h"
#include "engines/qt/qt_window.h"
#include "tests/engines/qt/app_window.h"
#include "toolkit/button.h"

namespace {
using namespace veyrol;

class AppDataTest : public test::AppWindow {
 protected:
  void SetUp() override {
    AppWindow::SetUp();
    if (HasFatalFailure()) return;
    // Typing needs the keyboard, which only the active window has.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_->view(), 30000));
    ASSERT_TRUE(run("tab 5"));
    ASSERT_TRUE(settlesOn("database"));
    ASSERT_EVENTUALLY(window_->engine().input().item("valueBox") != nullptr);
  }
  QQuickItem* box() { return window_->engine().input().item("valueBox")->item(); }
  nlohmann::json stored(const std::string& key) {
    QFile file(data_.filePath("data.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    return json.is_object() && json.contains(key) ? json[key] : nlohmann::json();
  }
  QString storedText(const std::string& key) {
    nlohmann::json value = stored(key);
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
  }
  // The sample key's row: the blank key list row comes first.
  void touchSampleRow() { EXPECT_TRUE(run("row 2")); }
  void typeLines() {
    QTest::keyClick(&window_->view(), Qt::Key_A, Qt::ControlModifier);  // over the shown value
    for (char c : std::string("first")) QTest::keyClick(&window_->view(), c);
    QTest::keyClick(&window_->view(), Qt::Key_Return);
    for (char c : std::string("second")) QTest::keyClick(&window_->view(), c);
  }
};

TEST_F(AppDataTest, TwoLinesTypedIntoTheTextAreaReachDataJsonThroughSave) {
  EXPECT_TRUE(box()->inherits("QQuickTextArea"));
  EXPECT_EQ(box()->property("text").toString(), "Select row to Edit Value for existing Key...");
  touchSampleRow();
  ASSERT_EVENTUALLY(box()->hasActiveFocus());
  ASSERT_EVENTUALLY((box()->property("text").toString()) == (QString("Sample Value")));
  typeLines();
  ASSERT_EVENTUALLY((box()->property("text").toString()) == (QString("first\nsecond")));
  EXPECT_TRUE(stored("sample Key").is_null()) << "typing writes nothing";
  ASSERT_TRUE(run("tap #saveValButton"));
  ASSERT_EVENTUALLY((storedText("sample Key")) == (QString("first\nsecond")));
}

TEST_F(AppDataTest, CtrlReturnSubmitsTheBoxAndClosesTheKeyboard) {
  touchSampleRow();
  ASSERT_EVENTUALLY(box()->hasActiveFocus());
  typeLines();
  QTest::keyClick(&window_->view(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EVENTUALLY(!box()->hasActiveFocus());
  EXPECT_EQ(box()->property("text").toString(), "first\nsecond") << "no line added by the submit";
  ASSERT_EVENTUALLY((storedText("sample Key")) == (QString("first\nsecond")));
}

// A value too long for the box to lay out in a frame: the box shows its beginning, read-only;
// what the app reads back, and saves when the editing ends, is the whole value.
class LongValueBoxTest : public AppDataTest {
 protected:
  void prepareData(const QTemporaryDir& dir) override {
    nlohmann::json file = {{"Big", std::string(60000, 'x') + "end"},
                           {"keys", {{"1", "sample Key"}, {"sample Key", "sample Key"}, {"2", "Big"}, {"Big", "Big"}}},
                           {"defaults", {{"keys", {"sample Key"}}, {"sample Key", "Sample Value"}}}};
    QFile f(dir.filePath("data.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(file.dump()));
  }
};

TEST_F(LongValueBoxTest, ShowsTheBeginningReadOnlyAndKeepsTheWholeValue) {
  ASSERT_TRUE(run("row 1"));  // Big's row comes first
  ASSERT_EVENTUALLY(box()->hasActiveFocus());
  const QString shown = box()->property("text").toString();
  EXPECT_LT(shown.size(), 60003) << "the whole value was laid out";
  EXPECT_TRUE(shown.startsWith("xxxx"));
  EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
  EXPECT_TRUE(box()->property("readOnly").toBool());
  EXPECT_EQ(window_->engine().input().item("valueBox")->itemText(), std::string(60000, 'x') + "end");
  // The sample's row: Big's editing ends and saves; the short value is editable again.
  ASSERT_TRUE(run("row 3"));
  ASSERT_EVENTUALLY((storedText("Big")) == (QString(60000, 'x') + "end"));
  ASSERT_EVENTUALLY((box()->property("text").toString()) == (QString("Sample Value")));
  EXPECT_FALSE(box()->property("readOnly").toBool());
}

// "Save" and the blanks after it, drawn at every scale the window may take: no white pixel of the
// word falls inside its icon's box (the icon is dark on the panel's blue-grey).
class SaveLabelTest : public test::AppWindow, public ::testing::WithParamInterface<double> {
 protected:
  SaveLabelTest() { scale_ = GetParam(); }
};

TEST_P(SaveLabelTest, TheWordIsNeverDrawnOverItsIcon) {
  ASSERT_TRUE(run("tab 5"));
  ASSERT_TRUE(settlesOn("database"));
  auto* save = dynamic_cast<display::Button*>(driver_->find("#saveValButton"));
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(window_->waitForFrame());
  const QImage image = window_->grab();
  ASSERT_FALSE(image.isNull());
  const QPointF topLeft = window_->toWindow(save->contentX() - 15, save->contentY() - 15);
  const QPointF bottomRight = window_->toWindow(save->contentX() + 15, save->contentY() + 15);
  int white = 0;
  for (int y = static_cast<int>(topLeft.y()); y < static_cast<int>(bottomRight.y()); ++y)
    for (int x = static_cast<int>(topLeft.x()); x < static_cast<int>(bottomRight.x()); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() > 200 && c.blue() > 200) ++white;
    }
  EXPECT_EQ(white, 0) << "white pixels of the label inside the icon's box at scale " << GetParam();
  // The word is drawn at all: white pixels left of the icon, on its row.
  int beside = 0;
  const QPointF wordLeft = window_->toWindow(save->contentX() - 50, save->contentY() - 8);
  for (int y = static_cast<int>(wordLeft.y()); y < static_cast<int>(topLeft.y() + 23 * GetParam()); ++y)
    for (int x = static_cast<int>(wordLeft.x()); x < static_cast<int>(topLeft.x()); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.red() > 200 && c.green() > 200 && c.blue() > 200) ++beside;
    }
  EXPECT_GT(beside, 0) << "no word left of the icon";
}

INSTANTIATE_TEST_SUITE_P(Scales, SaveLabelTest, ::testing::Values(1.0, 1.5, 2.0, 3.0),
                         [](const auto& info) { return "Scale" + std::to_string(static_cast<int>(info.param * 10)); });

}  // namespace
