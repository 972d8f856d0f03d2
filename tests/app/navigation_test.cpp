// The splash, the tab bar and the screen switches: every entry builds its screen afresh, a
// shortcut is the same as the tab, and the back key leads Home and, on Home, asks to exit.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/navigation.h"
#include "state/myapp.h"
#include "tests/support/app_harness.h"
#include "toolkit/tab_bar.h"

namespace veyrol {
namespace {

using test::LaunchedApp;

// Keyed by tab number, 1 to 6. The helpers look names up with at(), so a tab outside that range
// throws instead of giving an empty name.
const std::map<int, std::string> kScenes = {{1, "menu"},     {2, "control"},  {3, "mySettings"},
                                            {4, "mapscene"}, {5, "database"}, {6, "help"}};
// Titles are compared character for character, so the blanks around Control's title are part of
// the expected value.
const std::map<int, std::string> kTitles = {{1, "Veyrol Home"},     {2, "    Veyrol Control      "},
                                            {3, "Veyrol Settings"}, {4, "Veyrol Map"},
                                            {5, "Veyrol Data"},     {6, "About Veyrol"}};
// The label of each tab's shortcut on Home (without its leading blanks).
const std::map<int, std::string> kShortcuts = {{2, "Control"}, {3, "Settings"}, {4, "Map"}, {5, "Data"}, {6, "About"}};

// Counts whole lines that are equal to `line`; a line that merely contains the text does not
// count. That is why the console texts below keep their leading line break and trailing blank.
int count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}
// Quotes the title the way the transcript shows it, so the result can be matched against a whole
// line by count().
std::string titleLine(int tab) { return "@title " + script::quoteText(kTitles.at(tab)); }
std::string sceneLine(int tab) { return "@scene " + script::quoteText(kScenes.at(tab)); }

// Dereferences the app's pointer, which is null once the app has ended, so call this only while an
// app is running.
display::TabBar& tabBar() { return *appState().tabBar; }

// Every object under a group, depth first.
template <typename T>
void collect(const display::Group& group, std::vector<T*>& out) {
  // Appends to `out` without clearing it, so a caller that wants a fresh result passes an empty
  // vector. A parent comes before its children and siblings keep their order, which lets the tab
  // bar test match texts to tabs by index.
  for (auto& child : group.children()) {
    if (auto* node = dynamic_cast<T*>(child.get())) out.push_back(node);
    // The cast relies on kind() having just answered Group; nodes of another kind are not
    // descended into.
    if (child->kind() == display::Node::Kind::Group) collect(static_cast<const display::Group&>(*child), out);
  }
}

// Answers the first visible image with this asset, or null. A hidden image counts as absent, so a
// null result does not prove that the node was removed. The pointer is borrowed from the tree and
// must not be used after the node has gone.
const display::ImageNode* findImage(const display::Group& root, const std::string& asset) {
  std::vector<display::ImageNode*> images;
  collect(root, images);
  for (auto* image : images)
    if (image->asset() == asset && image->effectivelyVisible()) return image;
  return nullptr;
}

// Each test starts with a freshly launched app that still shows its splash. A test that needs Home
// calls pastSplash() first, because tabs and the back key do nothing before then.
class NavigationTest : public ::testing::Test {
 protected:
  LaunchedApp app;

  // Two is the limit because the screen being left stays loaded beside the one entered; a third
  // would mean that an older screen was not discarded before the new one was built.
  void checkAtMostTwoLoaded() {
    EXPECT_LE(app.loadedScenes().size(), 2u) << "loaded: " << ::testing::PrintToString(app.loadedScenes());
  }
  // Presses tab n and lets its cross-fade end, watching the loaded screens on the way.
  void switchTo(int n) {
    // The two steps add up to 250 ms, the length of the fade, so the load limit is checked at its
    // start, in its middle and once it is over.
    app.tab(n);
    checkAtMostTwoLoaded();
    app.advance(100);
    checkAtMostTwoLoaded();
    app.advance(150);
    checkAtMostTwoLoaded();
  }
};

// The owner sees the splash for 1500 ms however long the window took to show its first frame:
// the count starts with that frame.
struct FirstFrameCase {
  // Both times count from the launch, not from each other: a first frame at 900 ms plus 1500 ms of
  // splash gives 2400.
  const char* name;
  double firstFrameAtMs;  // when the first frame is on screen; < 0: shown from the start
  double splashGoesAtMs;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const FirstFrameCase& c, std::ostream* os) { *os << c.name; }

class SplashFirstFrameTest : public ::testing::TestWithParam<FirstFrameCase> {};

TEST_P(SplashFirstFrameTest, SplashStaysFifteenHundredMillisecondsFromTheFirstFrame) {
  const FirstFrameCase& c = GetParam();
  // Zero still counts as a late first frame that has to be reported; only a negative time launches
  // with the frame already shown.
  LaunchedApp app({.firstFrameLate = c.firstFrameAtMs >= 0});
  if (c.firstFrameAtMs >= 0) {
    // In the 3000 ms case this waits twice the splash's time, so a count that began at launch
    // would have removed the image by now.
    app.advance(c.firstFrameAtMs);
    EXPECT_NE(findImage(app.runtime().stage(), "Splash.jpg"), nullptr) << "gone before it was ever seen";
    app.runtime().firstFrameOnScreen();
  }
  // Stops one millisecond short of the end, less what has already passed: 2400 - 1 - 900 = 1499.
  // For the case of -1, max() turns the negative time into 0, and 1500 - 1 - 0 gives 1499 too.
  app.advance(c.splashGoesAtMs - 1 - std::max(0.0, c.firstFrameAtMs));
  EXPECT_NE(findImage(app.runtime().stage(), "Splash.jpg"), nullptr) << "gone a millisecond early";
  EXPECT_TRUE(app.loadedScenes().empty());
  app.advance(1);
  EXPECT_EQ(findImage(app.runtime().stage(), "Splash.jpg"), nullptr) << "still up when its time was over";
  EXPECT_EQ(app.loadedScenes(), std::vector<std::string>{"menu"});
}

// The last argument turns each case's name into part of the test's name, so the names must be
// unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Launches, SplashFirstFrameTest,
                         ::testing::Values(FirstFrameCase{"ShownFromTheStart", -1, 1500},
                                           FirstFrameCase{"FirstFrameAtOnce", 0, 1500},
                                           FirstFrameCase{"FirstFrameAfterNineHundred", 900, 2400},
                                           FirstFrameCase{"FirstFrameAfterThreeSeconds", 3000, 4500}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NavigationTest, SplashCoversEverythingForFifteenHundredMilliseconds) {
  const double w = app.runtime().contentWidth(), h = app.runtime().contentHeight();
  const display::ImageNode* splash = findImage(app.runtime().stage(), "Splash.jpg");
  ASSERT_NE(splash, nullptr);
  EXPECT_DOUBLE_EQ(splash->width(), 320);
  EXPECT_DOUBLE_EQ(splash->height(), 480);
  EXPECT_DOUBLE_EQ(splash->contentX(), w / 2);
  EXPECT_DOUBLE_EQ(splash->contentY(), h / 2);

  // Probes the centre of the second tab: what a touch finds there must be the full-size white
  // rectangle, not a child of the tab bar.
  auto [tabX, tabY] = tabBar().tabCentre(2);
  display::Node* onTab = app.runtime().hitTest(tabX, tabY);
  ASSERT_NE(onTab, nullptr);
  EXPECT_EQ(dynamic_cast<display::TabBar*>(onTab->parent()), nullptr) << "the splash lies above the tab bar";
  auto* cover = dynamic_cast<display::RectNode*>(onTab);
  ASSERT_NE(cover, nullptr);
  EXPECT_DOUBLE_EQ(cover->width(), w);
  EXPECT_DOUBLE_EQ(cover->height(), h);
  EXPECT_EQ(cover->fill().color, (platform::Color{1, 1, 1, 1}));

  // One millisecond before the end, input is tried while the splash is still up. The back key must
  // not open the exit question either.
  app.advance(1499);
  EXPECT_TRUE(app.loadedScenes().empty()) << "no screen before the splash has gone";
  app.tab(2);
  EXPECT_TRUE(app.loadedScenes().empty()) << "a tab under the splash does nothing";
  EXPECT_EQ(app.selectedTab(), 1);
  app.run("back");
  EXPECT_TRUE(app.openAlerts().empty());
  EXPECT_EQ(count(app.console(), "\nInside Menu : create "), 0);

  app.advance(1);
  EXPECT_EQ(findImage(app.runtime().stage(), "Splash.jpg"), nullptr);
  EXPECT_EQ(app.loadedScenes(), std::vector<std::string>{"menu"});
  EXPECT_EQ(count(app.console(), "\nInside Menu : create "), 1) << "Home is built when the splash goes";
  EXPECT_EQ(count(app.transcript(), sceneLine(1)), 0) << "but still fading in";
  EXPECT_NE(app.runtime().hitTest(tabX, tabY), cover);

  // The fade-in takes 250 ms from the moment the splash goes. The scene line must be missing at
  // 249 and present once at 250, so it marks the end of the fade and not the building of the
  // screen.
  app.advance(249);
  EXPECT_EQ(count(app.transcript(), sceneLine(1)), 0);
  app.advance(1);
  EXPECT_EQ(count(app.transcript(), sceneLine(1)), 1);
  EXPECT_EQ(app.selectedTab(), 1);
  EXPECT_EQ(app.currentScene(), "menu");
  EXPECT_EQ(app.shownTitle(), "Veyrol Home");
}

TEST_F(NavigationTest, TabBarAlongTheBottomWithTheSelectedTabHighlighted) {
  app.pastSplash();
  display::RectF box = tabBar().contentBounds();
  EXPECT_DOUBLE_EQ(box.y, app.runtime().contentHeight() - 50);
  EXPECT_DOUBLE_EQ(box.height, 50);
  EXPECT_DOUBLE_EQ(box.width, app.runtime().contentWidth());
  const char* labels[] = {"Home", "Control", "Settings", "Map", "Data", "About"};
  const char* icons[] = {"Home-Menu", "control", "settings", "map", "database_64px", "info_94px"};
  // The first round checks the bar as launched, the second after a switch to Map, which also shows
  // that Home's highlight was taken back.
  for (int selected : {1, 4}) {
    if (selected != 1) switchTo(selected);
    std::vector<display::TextNode*> texts;
    collect(tabBar(), texts);
    EXPECT_EQ(texts.size(), 6u);
    // Without six texts the indexing below would run past the end of the vector.
    if (texts.size() != 6u) continue;  // the rest of this row depends on it
    for (int n = 1; n <= 6; ++n) {
      const bool on = n == selected;
      EXPECT_EQ(texts[n - 1]->text(), labels[n - 1]);
      const platform::Color highlight{0.768, 0.516, 0.25, 1}, darkGrey{0.25, 0.25, 0.25, 1};
      EXPECT_EQ(texts[n - 1]->color(), on ? highlight : darkGrey) << labels[n - 1];
      // With Map selected this gives "drawable-xhdpi/map-black.png" for tab 4 and, for example,
      // "drawable-xhdpi/settings-grey.png" for tab 3.
      std::string icon = std::string("drawable-xhdpi/") + icons[n - 1] + (on ? "-black.png" : "-grey.png");
      const display::ImageNode* image = findImage(tabBar(), icon);
      EXPECT_NE(image, nullptr) << icon;
      if (!image) continue;  // the rest of this row depends on it
      EXPECT_DOUBLE_EQ(image->width(), 32);
      // The opposite variant must not be visible. As findImage skips hidden images, a bar that
      // keeps both and shows one passes as well.
      const std::string other = std::string("drawable-xhdpi/") + icons[n - 1] + (on ? "-grey.png" : "-black.png");
      EXPECT_EQ(findImage(tabBar(), other), nullptr) << other;
    }
  }
}

TEST_F(NavigationTest, EveryEntryBuildsTheScreenAfresh) {
  app.pastSplash();
  switchTo(2);
  EXPECT_EQ(app.loadedScenes(), (std::vector<std::string>{"control", "menu"}))
      << "Home stays loaded, hidden, until the next switch";
  display::Scene* home = app.scenes().loadedScene("menu");
  ASSERT_NE(home, nullptr);
  EXPECT_FALSE(home->view().visible());

  // Entering Settings discards the hidden Home and leaves Control as the hidden one, so the loaded
  // pair moves on by one screen.
  switchTo(3);
  EXPECT_EQ(app.loadedScenes(), (std::vector<std::string>{"control", "mySettings"}));
  EXPECT_FALSE(app.scenes().loadedScene("control")->view().visible());

  // Control is still loaded, though hidden, at this point. A title line after the mark proves that
  // it was built anew and not just shown again.
  std::size_t mark = app.transcript().size();
  switchTo(2);
  EXPECT_EQ(count(app.transcriptSince(mark), titleLine(2)), 1) << "Control was discarded and built again";
  EXPECT_EQ(count(app.transcript(), titleLine(2)), 2);
  EXPECT_EQ(app.loadedScenes(), (std::vector<std::string>{"control", "mySettings"}));
}

TEST_F(NavigationTest, EachScreenIsBuiltAgainOnItsNextEntry) {
  app.pastSplash();
  for (int n = 2; n <= 6; ++n) {
    // Each round starts on Home and goes n, Home, n, which gives two entries to n and one to Home.
    // The closing switch to Home comes after the lines were taken, so it does not disturb the
    // count and sets up the next round.
    std::size_t mark = app.transcript().size();
    switchTo(n);
    switchTo(1);
    switchTo(n);
    auto lines = app.transcriptSince(mark);
    EXPECT_EQ(count(lines, titleLine(n)), 2) << kScenes.at(n);
    EXPECT_EQ(count(lines, titleLine(1)), 1) << "Home, on the way";
    EXPECT_EQ(count(lines, sceneLine(n)), 2) << kScenes.at(n);
    EXPECT_EQ(app.shownTitle(), kTitles.at(n));
    EXPECT_EQ(app.selectedTab(), n);
    switchTo(1);
  }
}

TEST_F(NavigationTest, PressingTheTabOnDisplayBuildsNothing) {
  app.pastSplash();
  for (int n : {1, 2}) {
    if (n != 1) switchTo(n);
    std::size_t mark = app.transcript().size();
    // Comparing the scene's address before and after shows that the same object stays on display;
    // the missing title and scene lines show that nothing was built or faded in again.
    display::Scene* before = app.scenes().currentScene();
    switchTo(n);
    EXPECT_EQ(app.scenes().currentScene(), before) << kScenes.at(n);
    auto lines = app.transcriptSince(mark);
    EXPECT_EQ(count(lines, titleLine(n)), 0) << kScenes.at(n);
    EXPECT_EQ(count(lines, sceneLine(n)), 0) << kScenes.at(n);
    EXPECT_EQ(count(lines, "\nAbout to exit Menu "), 0);
    EXPECT_EQ(app.selectedTab(), n);
  }
}

TEST_F(NavigationTest, TabDuringACrossFadeCompletesTheRunningOneFirst) {
  app.pastSplash();
  std::size_t mark = app.transcript().size();
  app.tab(2);
  app.advance(100);
  // Pressed 100 ms into a fade of 250. No time passes before the transcript is read, so Control's
  // scene line can only come from the press itself finishing the running fade.
  app.tab(3);
  checkAtMostTwoLoaded();
  auto lines = app.transcriptSince(mark);
  EXPECT_EQ(count(lines, sceneLine(2)), 1) << "Control's fade was completed";
  EXPECT_EQ(count(lines, sceneLine(3)), 0);
  app.pastFade();
  EXPECT_EQ(count(app.transcriptSince(mark), sceneLine(3)), 1);
  EXPECT_EQ(app.currentScene(), "mySettings");
  EXPECT_EQ(app.selectedTab(), 3);
  EXPECT_EQ(app.loadedScenes(), (std::vector<std::string>{"control", "mySettings"}));
}

// Screens that note each call of their life, and the parameters they were built with.
struct SceneLog {
  // `calls` holds "name call" texts in the order they happened across all recorded screens;
  // `params` gets one entry per create().
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, display::SceneParams>> params;
};

class RecordingScene : public display::Scene {
 public:
  RecordingScene(display::Group& view, std::shared_ptr<SceneLog> log, std::string name)
      : Scene(view), log_(std::move(log)), name_(std::move(name)) {
    note("set-up");
  }
  void create(const display::SceneParams& params) override {
    note("create");
    log_->params.push_back({name_, params});
  }
  void show(display::Phase phase) override { note(std::string("show ") + display::phaseName(phase)); }
  void hide(display::Phase phase) override { note(std::string("hide ") + display::phaseName(phase)); }
  void destroy() override { note("destroy"); }

 private:
  void note(const std::string& call) { log_->calls.push_back(name_ + " " + call); }
  // Shared: the app's teardown hides its screens after the fixture's own members are gone.
  std::shared_ptr<SceneLog> log_;
  std::string name_;
};

// Swaps real screens for recording ones. Tests that end the app themselves have endApp() called a
// second time by the destructor, so that call must stay harmless when repeated.
class RecordedNavigationTest : public NavigationTest {
 protected:
  // The app ends while the log it writes its screens' calls into is still there.
  ~RecordedNavigationTest() override { app.endApp(); }
  // Replaces the screens' set-ups with recording ones; Home keeps its own when asked.
  void record(bool home = true) {
    // Must run before the splash goes: Home is built at that moment, and a factory registered
    // later would miss it.
    for (auto& [n, name] : kScenes) {
      if (n == 1 && !home) continue;
      // The factory runs long after this loop, so it keeps its own copy of the name.
      std::string scene = name;
      app.scenes().registerScene(scene, [this, scene](display::Group& view) {
        return std::make_unique<RecordingScene>(view, sharedLog, scene);
      });
    }
  }
  // Returns the calls noted since `mark` and moves `mark` to the end of the log, so consecutive
  // checks each see only what is new and no call goes unnoticed between them.
  std::vector<std::string> callsSince(std::size_t& mark) {
    std::vector<std::string> calls(log.calls.begin() + static_cast<std::ptrdiff_t>(mark), log.calls.end());
    mark = log.calls.size();
    return calls;
  }
  // Declared before `log`, which refers to the object it owns; members are initialised in this
  // order.
  std::shared_ptr<SceneLog> sharedLog = std::make_shared<SceneLog>();
  SceneLog& log = *sharedLog;
};

TEST_F(RecordedNavigationTest, ScreensLiveByTheSceneContract) {
  using Calls = std::vector<std::string>;
  record();
  std::size_t mark = 0;
  app.advance(1500);
  EXPECT_EQ(callsSince(mark), (Calls{"menu set-up", "menu create", "menu show will"}));
  app.advance(250);
  EXPECT_EQ(callsSince(mark), (Calls{"menu show did"}));

  // The new screen is set up and created in full before the old one is told to hide, and both
  // "did" calls wait for the end of the fade.
  app.tab(2);
  EXPECT_EQ(callsSince(mark), (Calls{"control set-up", "control create", "menu hide will", "control show will"}));
  app.pastFade();
  EXPECT_EQ(callsSince(mark), (Calls{"menu hide did", "control show did"}));

  // The hidden Home is destroyed before Settings is set up, which keeps the number of loaded
  // screens at two.
  app.tab(3);
  EXPECT_EQ(callsSince(mark), (Calls{"menu destroy", "mySettings set-up", "mySettings create", "control hide will",
                                     "mySettings show will"}));
  app.pastFade();
  EXPECT_EQ(callsSince(mark), (Calls{"control hide did", "mySettings show did"}));

  // Going back to a hidden screen destroys that instance first and then builds another. Settings,
  // now the one being left, stays loaded.
  app.tab(2);
  EXPECT_EQ(callsSince(mark), (Calls{"control destroy", "control set-up", "control create", "mySettings hide will",
                                     "control show will"}));
  app.pastFade();
  EXPECT_EQ(callsSince(mark), (Calls{"mySettings hide did", "control show did"}));
  EXPECT_EQ(app.loadedScenes(), (std::vector<std::string>{"control", "mySettings"}));
  ASSERT_FALSE(log.params.empty());
  EXPECT_EQ(log.params[0], (std::pair<std::string, display::SceneParams>{"menu", {}})) << "Home gets none";
}

TEST_F(RecordedNavigationTest, EndingTheAppLetsTheScreensLeaveByTheContract) {
  using Calls = std::vector<std::string>;
  record();
  app.pastSplash();
  switchTo(2);
  std::size_t mark = log.calls.size();
  app.endApp();
  // The hidden Home goes by its destroy; Control, on display, hides in both phases first.
  EXPECT_EQ(callsSince(mark), (Calls{"control hide will", "control hide did", "control destroy", "menu destroy"}));
}

TEST_F(RecordedNavigationTest, EndingTheAppDuringAFadeFinishesItFirst) {
  using Calls = std::vector<std::string>;
  record();
  app.pastSplash();
  app.tab(2);
  app.advance(100);
  std::size_t mark = log.calls.size();
  app.endApp();
  // The first two calls complete the interrupted fade. From there the order is the same as when
  // the app ends at rest.
  EXPECT_EQ(callsSince(mark), (Calls{"menu hide did", "control show did", "control hide will", "control hide did",
                                     "control destroy", "menu destroy"}));
}

TEST_F(NavigationTest, NothingOfTheAppStaysOnTheStageOnceItHasEnded) {
  app.pastSplash();
  switchTo(3);
  // The position is taken while the bar still exists, since the pointer is null after endApp().
  auto [x, y] = appState().tabBar->tabCentre(2);
  app.endApp();
  app.advance(0);
  EXPECT_EQ(app.runtime().stage().size(), 0u) << "its layers went with it";
  EXPECT_EQ(appState().tabBar, nullptr);
  // A touch where the tab bar was reaches nothing (a freed Navigation, under the sanitizers).
  app.runtime().touch(display::TouchEvent::Phase::Began, x, y);
  app.runtime().touch(display::TouchEvent::Phase::Ended, x, y);
  app.advance(1000);
  EXPECT_TRUE(app.engine().input().items().empty()) << "the Settings field went with its screen";
}

TEST_F(RecordedNavigationTest, OnlyTheMapGetsAParameter) {
  // Home keeps its real screen because the test later taps the "Map" shortcut on it.
  record(/*home=*/false);
  app.pastSplash();
  // Ends on tab 1 so that the shortcut is within reach.
  for (int n : {2, 3, 4, 5, 6, 1}) switchTo(n);
  app.tap("Map");  // the Home shortcut
  app.pastFade();
  // Five screens from the tabs 2 to 6 plus Map again by its shortcut; Home's own entries are not
  // recorded.
  ASSERT_EQ(log.params.size(), 6u);
  int maps = 0;
  for (auto& [scene, params] : log.params) {
    if (scene == "mapscene") {
      ++maps;
      EXPECT_EQ(params, (display::SceneParams{{"pageTitle", "Veyrol Map"}}));
    } else {
      EXPECT_TRUE(params.empty()) << scene;
    }
  }
  EXPECT_EQ(maps, 2) << "by tab and by shortcut";
}

// Uses two apps in turn instead of the fixture's single one. The inner blocks end the first app
// before the second is launched, and both transcripts start at the same point, just after the
// splash, so they can be compared line for line.
TEST(ShortcutTest, ShortcutDoesExactlyWhatTheTabDoes) {
  for (int n = 2; n <= 6; ++n) {
    SCOPED_TRACE(kScenes.at(n));
    std::vector<std::string> byTab, byShortcut;
    std::string titleByTab, titleByShortcut;
    {
      LaunchedApp app;
      app.pastSplash();
      std::size_t mark = app.transcript().size();
      app.tab(n);
      app.pastFade();
      byTab = app.transcriptSince(mark);
      titleByTab = app.shownTitle();
      EXPECT_EQ(app.selectedTab(), n);
      EXPECT_EQ(app.currentScene(), kScenes.at(n));
    }
    {
      LaunchedApp app;
      app.pastSplash();
      std::size_t mark = app.transcript().size();
      app.tap(kShortcuts.at(n));
      app.pastFade();
      byShortcut = app.transcriptSince(mark);
      titleByShortcut = app.shownTitle();
      EXPECT_EQ(app.selectedTab(), n);
      EXPECT_EQ(app.currentScene(), kScenes.at(n));
    }
    EXPECT_EQ(byShortcut, byTab);
    EXPECT_EQ(titleByShortcut, titleByTab);
    EXPECT_EQ(titleByTab, kTitles.at(n));
  }
}

TEST_F(NavigationTest, BackKeyLeadsHomeFromEveryOtherScreen) {
  app.pastSplash();
  for (int n = 2; n <= 6; ++n) {
    switchTo(n);
    // The mark is set once screen n is on display, so the single scene line counted below belongs
    // to the return to Home.
    std::size_t mark = app.transcript().size();
    app.run("back");
    app.pastFade();
    EXPECT_EQ(app.currentScene(), "menu") << kScenes.at(n);
    EXPECT_EQ(app.selectedTab(), 1) << kScenes.at(n);
    EXPECT_EQ(app.shownTitle(), "Veyrol Home");
    auto lines = app.transcriptSince(mark);
    EXPECT_EQ(count(lines, sceneLine(1)), 1) << "one switch per press of the key";
    EXPECT_TRUE(app.openAlerts().empty()) << kScenes.at(n);
    checkAtMostTwoLoaded();
  }
}

TEST_F(NavigationTest, BackKeyOnHomeAsksToExit) {
  app.pastSplash();
  app.run("back");
  ASSERT_EQ(app.openAlerts().size(), 1u) << "one question per press";
  const auto alert = app.openAlerts().front();
  EXPECT_EQ(alert.title, "Exit Veyrol ?");
  EXPECT_EQ(alert.message, "");
  EXPECT_EQ(alert.buttons, (std::vector<std::string>{"OK", "Cancel"}));

  std::size_t mark = app.transcript().size();
  // Kept to show that Cancel leaves the very same Home in place and does not rebuild it.
  display::Scene* home = app.scenes().currentScene();
  app.run("alert Cancel");
  app.advance(1000);
  EXPECT_TRUE(app.openAlerts().empty());
  EXPECT_FALSE(app.engine().exitRequested());
  EXPECT_EQ(app.scenes().currentScene(), home);
  EXPECT_EQ(app.selectedTab(), 1);
  // Event lines start with "@", so none may follow the Cancel, even after another second.
  for (const auto& line : app.transcriptSince(mark)) EXPECT_FALSE(line.starts_with("@")) << line;

  app.run("back");
  ASSERT_EQ(app.openAlerts().size(), 1u) << "asks again after Cancel";
  app.run("alert OK");
  EXPECT_TRUE(app.engine().exitRequested());
}

}  // namespace
}  // namespace veyrol
