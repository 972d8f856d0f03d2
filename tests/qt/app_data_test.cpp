// The Data screen in the window, offscreen: a row's release gives the real TextArea the
// keyboard, two lines typed into it reach data.json through Save, and Ctrl+Return submits.
#include <gtest/gtest.h>

#include "tests/qt/qt_wait.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/startup.h"
#include "platform/qt/qt_engine.h"
#include "platform/qt/qt_window.h"

namespace {
using namespace veyrol;

// Searches depth first, in child order, and returns the first visible node with this id, or null.
// A hidden match does not end the search, so a visible node with the same id further on is still
// found.
display::Node* findId(display::Group& group, const std::string& id) {
  for (auto& child : group.children()) {
    if (child->id() == id && child->effectivelyVisible()) return child.get();
    if (child->kind() == display::Node::Kind::Group)
      if (auto* found = findId(static_cast<display::Group&>(*child), id)) return found;
  }
  return nullptr;
}

class AppDataTest : public testing::Test {
 protected:
  void SetUp() override {
    qt::QtWindowOptions options;
    options.dataDir = data_.path().toStdString();
    options.assetDir = VEYROL_ASSET_DIR;
    options.scale = 2;
    window_ = std::make_unique<qt::QtWindow>(options);
    app_ = std::make_unique<App>(window_->runtime());
    app_->start();
    window_->show();
    // Typed keys need an active window, so this fixture asks for activation and waits for it, not
    // just for exposure.
    window_->view().requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_->view()));
    ASSERT_TRUE(settlesOn("menu"));
    // Six tabs share the 320 width, so 320 / 6 * 4.5 = 240 is the middle of the fifth.
    click(320.0 / 6 * 4.5, 543);  // the Data tab
    ASSERT_TRUE(settlesOn("database"));
    // box() dereferences this item without a check; waiting here is what lets the tests call it
    // freely.
    ASSERT_EVENTUALLY(window_->engine().input().item("valueBox") != nullptr);
  }
  void TearDown() override {
    // The app was built on the window's runtime, so it has to go first.
    app_.reset();
    window_.reset();
  }
  void click(double x, double y) {
    QTest::mouseClick(&window_->view(), Qt::LeftButton, {}, window_->toWindow(x, y).toPoint());
  }
  void clickId(const std::string& id) {
    display::Node* node = findId(window_->runtime().stage(), id);
    // A fatal assertion leaves just this helper: the click is skipped, but the calling test runs
    // on.
    ASSERT_NE(node, nullptr) << id;
    display::RectF b = node->contentBounds();
    click(b.x + b.width / 2, b.y + b.height / 2);
  }
  bool settlesOn(const std::string& scene) {
    // The name alone is not enough, as a fade may still be running when it already matches.
    return QTest::qWaitFor(
        [&] { return app_->scenes().currentName() == scene && !app_->scenes().transitioning(); }, 5000);
  }
  QQuickItem* box() { return window_->engine().input().item("valueBox")->item(); }
  nlohmann::json stored(const std::string& key) {
    QFile file(data_.filePath("data.json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    // With exceptions off, unreadable text parses to a discarded value, which is no object. A
    // missing file, bad JSON and an absent key therefore give null alike, and the callers can
    // poll.
    auto json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    return json.is_object() && json.contains(key) ? json[key] : nlohmann::json();
  }
  QString storedText(const std::string& key) {
    nlohmann::json value = stored(key);
    // A value that is no string reads as an empty text, so use stored() to tell absent from empty.
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
  }
  // The sample key's row: the blank key list row comes first, rows are 30 high under the bar.
  void touchSampleRow() { click(160, 70 + 30 + 15); }
  void typeLines() {
    // Selecting the whole text makes the first typed letter replace it; otherwise "first" would be
    // added to "Sample Value".
    QTest::keyClick(&window_->view(), Qt::Key_A, Qt::ControlModifier);  // over the shown value
    for (char c : std::string("first")) QTest::keyClick(&window_->view(), c);
    QTest::keyClick(&window_->view(), Qt::Key_Return);
    for (char c : std::string("second")) QTest::keyClick(&window_->view(), c);
  }

  QTemporaryDir data_;
  std::unique_ptr<qt::QtWindow> window_;
  std::unique_ptr<App> app_;
};

TEST_F(AppDataTest, TwoLinesTypedIntoTheTextAreaReachDataJsonThroughSave) {
  EXPECT_TRUE(box()->inherits("QQuickTextArea"));
  EXPECT_EQ(box()->property("text").toString(), "Select row to Edit Value for existing Key...");
  touchSampleRow();
  ASSERT_EVENTUALLY(box()->hasActiveFocus());
  // The row's value must have arrived before typing starts, or it could overwrite the typed lines.
  ASSERT_EVENTUALLY((box()->property("text").toString()) == (QString("Sample Value")));
  typeLines();
  ASSERT_EVENTUALLY((box()->property("text").toString()) == (QString("first\nsecond")));
  EXPECT_TRUE(stored("sample Key").is_null()) << "typing writes nothing";
  clickId("saveValButton");
  ASSERT_EVENTUALLY((storedText("sample Key")) == (QString("first\nsecond")));
}

TEST_F(AppDataTest, CtrlReturnSubmitsTheBoxAndClosesTheKeyboard) {
  touchSampleRow();
  ASSERT_EVENTUALLY(box()->hasActiveFocus());
  typeLines();
  // Plain Return has just added a line in typeLines(); the modifier is what turns the same key
  // into a submit.
  QTest::keyClick(&window_->view(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EVENTUALLY(!box()->hasActiveFocus());
  EXPECT_EQ(box()->property("text").toString(), "first\nsecond") << "no line added by the submit";
  ASSERT_EVENTUALLY((storedText("sample Key")) == (QString("first\nsecond")));
}

}  // namespace
