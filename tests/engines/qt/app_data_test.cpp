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

namespace {
using namespace veyrol;

// SetUp leaves the Data screen open with its text box present. A test then touches the sample row,
// which fills the box and gives it the keyboard, types, and reads data.json back from disk, so the
// checks see what was really stored.
class AppDataTest : public test::AppWindow {
 protected:
  void SetUp() override {
    AppWindow::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone; without this check the
    // lines below could use a window that was never made ready.
    if (HasFatalFailure()) return;
    // Typing needs the keyboard, which only the active window has.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_->view(), 30000));
    ASSERT_TRUE(run("tab 5"));
    ASSERT_TRUE(settlesOn("database"));
    // box() uses the lookup's result without a null check, so the item has to exist before a test
    // calls it.
    ASSERT_EVENTUALLY(window_->engine().input().item("valueBox") != nullptr);
  }
  QQuickItem* box() { return window_->engine().input().item("valueBox")->item(); }
  // Gives null for a file that cannot be opened, for text that does not parse (the false turns
  // exceptions off) and for an absent key, so a wait can poll it.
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
  // Save is not tapped in this test, so the text found in the file below comes from this key
  // press.
  QTest::keyClick(&window_->view(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EVENTUALLY(!box()->hasActiveFocus());
  EXPECT_EQ(box()->property("text").toString(), "first\nsecond") << "no line added by the submit";
  ASSERT_EVENTUALLY((storedText("sample Key")) == (QString("first\nsecond")));
}

}  // namespace
