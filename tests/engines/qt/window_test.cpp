// The real window, offscreen: it shows the display list, its clicks and keys reach the core,
// and its clock drives the core's timers and frames.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

#include "engines/qt/qt_window.h"
#include "engines/qt/stage_item.h"
#include "qt_assets.h"
#include "qt_wait.h"

namespace {
using namespace veyrol;
using display::TouchEvent;

struct SeenTouch {
  TouchEvent::Phase phase;
  double x, y;
  bool inside;
};

// Exact comparison of doubles works because the tests use whole units, which survive the rounding
// to whole window pixels in at().
bool operator==(const SeenTouch& a, const SeenTouch& b) {
  return a.phase == b.phase && a.x == b.x && a.y == b.y && a.inside == b.inside;
}
void PrintTo(const SeenTouch& t, std::ostream* os) {
  *os << "{phase " << static_cast<int>(t.phase) << " at " << t.x << "," << t.y << (t.inside ? " inside}" : " outside}");
}

class WindowTest : public testing::Test {
 protected:
  // The order matters: the images must exist before the window looks for them, and the scene is
  // built before show() so that the first frame already has it. Waiting for that frame gives each
  // test a painted window to start from.
  void SetUp() override {
    ASSERT_TRUE(qt::testing_assets::writeDots(assets_.path()));
    qt::QtWindowOptions options;
    options.dataDir = data_.path().toStdString();
    options.assetDir = assets_.path().toStdString();
    options.width = 200;
    options.height = 300;
    options.scale = 2;
    window_ = std::make_unique<qt::QtWindow>(options);
    buildScene(window_->runtime().stage());
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_->view(), 30000));
    ASSERT_TRUE(window_->waitForFrame());
  }

  void buildScene(display::Group& stage) {
    // With its anchor at 0, 0 this one hangs from its top left corner and covers y from 0 to 40.
    // The others are placed by their centre: the button at 150, 250 covers 120 to 180 across and
    // 230 to 270 down.
    top_ = &stage.add<display::RectNode>(200, 40);
    top_->setAnchor(0, 0);
    top_->setFillColor({1, 0, 0, 1});
    auto& text = stage.add<display::TextNode>("Hello", platform::TextStyle{"HelveticaNeue", 20});
    text.setColor({0, 0, 0, 1});
    text.setPosition(100, 100);
    stage.add<display::ImageNode>("dot.png", 20, 20).setPosition(50, 200);
    auto& button = stage.add<display::RectNode>(60, 40);
    button.setPosition(150, 250);
    button.setFillColor({0.5, 0.5, 0.5, 1});
    button.setTouchHandler([this](const TouchEvent& e) {
      touches_.push_back({e.phase, e.x, e.y, e.inside});
      return true;
    });
  }

  QColor pixelAt(const QImage& image, double x, double y) {
    QPointF p = window_->toWindow(x, y);
    return image.pixelColor(static_cast<int>(p.x()), static_cast<int>(p.y()));
  }
  QPoint at(double x, double y) { return window_->toWindow(x, y).toPoint(); }

  // The window is declared after the directories and so is destroyed before they are removed. top_
  // only points into the window's stage and is valid as long as the window is.
  QTemporaryDir assets_, data_;
  std::unique_ptr<qt::QtWindow> window_;
  display::RectNode* top_ = nullptr;
  std::vector<SeenTouch> touches_;
};

TEST_F(WindowTest, ShowsTheDisplayListAtItsScale) {
  QImage shot = window_->grab();
  // 200 by 300 units at two pixels each.
  ASSERT_EQ(shot.size(), QSize(400, 600));
  EXPECT_EQ(pixelAt(shot, 100, 20), QColor(255, 0, 0));
  EXPECT_EQ(pixelAt(shot, 100, 160), QColor(255, 255, 255));
  // Two pixels per unit: the "@2x" file (green), not the plain one (blue).
  EXPECT_EQ(pixelAt(shot, 50, 200), QColor(0, 255, 0));
  // Half of 255 is 127.5, which comes out as 128.
  EXPECT_EQ(pixelAt(shot, 150, 250), QColor(128, 128, 128));
  // The text's centre at 100, 100 units is pixel 200, 200. The loop counts the dark pixels in a
  // box of 120 by 40 around it, since the exact glyphs depend on the font.
  int ink = 0;
  for (int y = 180; y < 220; ++y)
    for (int x = 140; x < 260; ++x) ink += shot.pixelColor(x, y).lightness() < 100;
  EXPECT_GT(ink, 100) << "the text is drawn around its centre";
}

TEST_F(WindowTest, RepaintsOnlyWhenTheDisplayListChanged) {
  const int painted = window_->stage().paintCount();
  for (int frame = 0; frame < 15; ++frame) {  // fifteen frames with nothing changed
    window_->tick();
    // A repaint asked for by tick() would only happen once events are processed; without this the
    // count could not change and the test would prove nothing.
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(window_->stage().paintCount(), painted);

  top_->setFillColor({0, 0, 1, 1});
  window_->tick();
  // The tick only notices the change; the painting follows later from the event loop, hence the
  // wait.
  ASSERT_EVENTUALLY(window_->stage().paintCount() > painted);
  EXPECT_EQ(pixelAt(window_->grab(), 100, 20), QColor(0, 0, 255));
}

TEST_F(WindowTest, ClicksReachTheCoreInContentUnits) {
  QTest::mouseClick(&window_->view(), Qt::LeftButton, {}, at(140, 245));
  EXPECT_THAT(touches_, testing::ElementsAre(SeenTouch{TouchEvent::Phase::Began, 140, 245, true},
                                             SeenTouch{TouchEvent::Phase::Ended, 140, 245, true}));

  touches_.clear();
  QTest::mouseClick(&window_->view(), Qt::LeftButton, {}, at(20, 250));  // beside the button
  EXPECT_TRUE(touches_.empty());
}

TEST_F(WindowTest, DragOffTheObjectEndsOutside) {
  // The press lands on the button, which then gets the rest of the drag even at 20, 100, far
  // outside it. Only the inside flag tells the difference.
  QTest::mousePress(&window_->view(), Qt::LeftButton, {}, at(150, 250));
  QTest::mouseMove(&window_->view(), at(160, 255));
  QTest::mouseRelease(&window_->view(), Qt::LeftButton, {}, at(20, 100));
  // Qt moves the mouse to where the button comes up before it lets go.
  EXPECT_THAT(touches_, testing::ElementsAre(SeenTouch{TouchEvent::Phase::Began, 150, 250, true},
                                             SeenTouch{TouchEvent::Phase::Moved, 160, 255, true},
                                             SeenTouch{TouchEvent::Phase::Moved, 20, 100, false},
                                             SeenTouch{TouchEvent::Phase::Ended, 20, 100, false}));
}

TEST_F(WindowTest, EscapeIsTheBackKey) {
  std::vector<std::pair<std::string, display::KeyEvent::Phase>> keys;
  window_->runtime().setKeyHandler([&keys](const display::KeyEvent& e) {
    keys.emplace_back(e.keyName, e.phase);
    return true;
  });
  QTest::keyClick(&window_->view(), Qt::Key_Escape);
  // Matched by nothing below: the list must hold exactly the two events of Escape, so a letter key
  // must not reach the handler.
  QTest::keyClick(&window_->view(), Qt::Key_A);
  EXPECT_THAT(keys, testing::ElementsAre(std::pair{std::string("back"), display::KeyEvent::Phase::Down},
                                         std::pair{std::string("back"), display::KeyEvent::Phase::Up}));
}

TEST_F(WindowTest, ClockDrivesTimersAndFrames) {
  auto& runtime = window_->runtime();
  bool fired = false;
  int frames = 0;
  auto timer = runtime.after(50, [&fired] { fired = true; });
  auto frame = runtime.onFrame([&frames] { ++frames; });
  // Nothing here calls tick(): the window's own clock has to move the timer and the frames while
  // the event loop runs.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fired && frames >= 5; }, 30000));
  EXPECT_TRUE(fired);
  EXPECT_GE(frames, 5);
  EXPECT_GE(runtime.now(), 50);
}

TEST_F(WindowTest, ResizingChangesTheContentArea) {
  // The scale stays at 2, so 600 by 800 pixels make 300 by 400 units: a larger window shows more
  // content, not larger content.
  window_->view().resize(300 * 2, 400 * 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->runtime().contentWidth() == 300; }, 30000));
  EXPECT_EQ(window_->runtime().contentWidth(), 300);
  EXPECT_EQ(window_->runtime().contentHeight(), 400);
  platform::DisplayMetrics m = window_->engine().display().metrics();
  // The window's scale and the screen's own pixel ratio multiply: on a screen with ratio 2 this
  // would be 4.
  EXPECT_EQ(m.pixelsPerUnit(), 2 * window_->view().devicePixelRatio());
  EXPECT_EQ(m.statusBarHeight, 20);
}

// A text that runs past the screen's edge gives its whole text in a tooltip where the pointer
// rests on it; one that shows whole gives none.
TEST_F(WindowTest, ATextCutByTheEdgeShowsWholeInATooltip) {
  const std::string whole = "Updated parkingUpdateNo to : +49 170 1234567 890";
  auto& longText = window_->runtime().stage().add<display::TextNode>(whole, platform::TextStyle{"system", 18});
  longText.setPosition(100, 150);
  // The content is 200 units wide, so a wider text cannot fit wherever it stands. Were the font
  // narrower, there would rightly be no tooltip.
  ASSERT_GT(longText.textSize().width, 200);
  // Lets the window take in the new text before the pointer moves over it.
  window_->tick();
  QTest::mouseMove(&window_->view(), window_->toWindow(100, 100).toPoint());  // on "Hello"
  QTest::mouseMove(&window_->view(), window_->toWindow(100, 150).toPoint());
  // tip() can still be null before a tooltip was first needed, so it is tested before its property
  // is read.
  ASSERT_EVENTUALLY(window_->tip() && window_->tip()->property("visible").toBool());
  EXPECT_EQ(window_->tip()->property("text").toString().toStdString(), whole);
  QTest::mouseMove(&window_->view(), window_->toWindow(100, 100).toPoint());
  ASSERT_EVENTUALLY(!window_->tip()->property("visible").toBool());
}

}  // namespace

namespace {

// The app's icon is for the task switcher: it is decoded once the first frame is out, in each
// size it comes in, and not before.
TEST(WindowIcon, IsSetAfterTheFirstFrameInEverySize) {
  // Builds its own window, because the fixture above has already waited for a frame when a test
  // begins, and the state before that frame is what matters here.
  QTemporaryDir data;
  qt::QtWindowOptions options;
  options.dataDir = data.path().toStdString();
  options.assetDir = VEYROL_ASSET_DIR;
  qt::QtWindow window(options);
  EXPECT_TRUE(window.view().icon().isNull()) << "decoded before the first frame";
  window.show();
  ASSERT_EVENTUALLY(window.framesDrawn() >= 1);
  // A wait of its own, since the icon may be set some time after the first frame is counted.
  ASSERT_EVENTUALLY(!window.view().icon().isNull());
  EXPECT_THAT(window.view().icon().availableSizes(),
              testing::UnorderedElementsAre(QSize(48, 48), QSize(96, 96), QSize(144, 144)));
}

}  // namespace
