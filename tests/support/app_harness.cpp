/*
 * Runs the app headless for tests: it starts the app over a documents directory, drives it with
 * text command lines and reads back what it showed, sent and stored. Output lines collect in one
 * transcript, and a failed command is recognised there by its error line. Marks are sizes of the
 * message and console lists, so what is new is whatever lies past them. The fixture holds one
 * harness at a time over one directory, which outlives the harness.
 */
#include "tests/support/app_harness.h"

#include <algorithm>

#include "base/console.h"
#include "state/common.h"
#include "state/myapp.h"
#include "store/settings_store.h"

namespace veyrol::test {

// relaunch calls this after the old harness is gone and before the next one is built.
void resetGlobalState() { headless::resetProcessRecords(); }

headless::HeadlessConfig AppHarness::config(const std::filesystem::path& dir, const LaunchOptions& o) {
  headless::HeadlessConfig c;
  c.documentsDirectory = dir;
  c.assetDirectory = o.assetDirectory.empty() ? std::filesystem::path(VEYROL_ASSET_DIR) : o.assetDirectory;
  c.platformName = o.platformName;
  c.buildText = o.buildText;
  c.clockAtLaunch = o.clock;
  c.smsAvailable = o.sms;
  c.mapAvailable = o.map;
  c.contentWidth = o.width;
  c.contentHeight = o.height;
  c.pixelsPerUnit = o.pixelsPerUnit;
  return c;
}

// The order matters: output and message observers are in place before the app starts, so they
// catch what happens during launch. Stored values are written next, then prepare may change the
// files, and only then does the app start and find them.
AppHarness::AppHarness(const std::filesystem::path& dir, const LaunchOptions& options)
    : dir_(dir), stack_(config(dir, options)) {
  stack_.setOutput([this](const std::string& line) { transcript_.push_back(line); });
  // Keeps the settings as they stand at each message, so a test can tell what was saved by then.
  engine_.sms().setObserver([this](const platform::SmsMessage&) { settingsAtSms_.push_back(settingsBytes()); });
  if (!options.stored.empty()) {
    store::SettingsStore seed{store::KeyValueFileStore(dir_)};
    for (auto& [key, value] : options.stored.items()) seed.writeValue(key, value);
  }
  if (options.prepare) options.prepare(dir_);
  app_ = std::make_unique<App>(runtime_);
  app_->start();
}

// Ends the app while the harness's other members still exist, whatever order they are declared in.
AppHarness::~AppHarness() { app_.reset(); }

void AppHarness::run(const std::string& line) {
  std::size_t before = errorCount();
  driver_.runLine(line);
  // A failed expectation doesn't stop the test; later commands still run.
  EXPECT_EQ(errorCount(), before) << "command failed: " << line << "\n" << transcript_.back();
}

std::size_t AppHarness::errorCount() const {
  return static_cast<std::size_t>(std::count_if(transcript_.begin(), transcript_.end(), [](const std::string& l) {
    // Searching from 0 backwards matches only at the start of the line.
    return l.rfind("@error", 0) == 0;
  }));
}

std::vector<std::string> AppHarness::transcriptSince(std::size_t from) const {
  // A start past the end is cut to the size, giving an empty result.
  return {transcript_.begin() + static_cast<std::ptrdiff_t>(std::min(from, transcript_.size())), transcript_.end()};
}

std::vector<platform::AlertContent> AppHarness::openAlerts() const {
  std::vector<platform::AlertContent> open;
  for (auto& shown : engine_.alerts().shown()) open.push_back(shown.content);
  return open;
}

int AppHarness::selectedTab() const { return appState().tabBar ? appState().tabBar->selected() : 0; }

namespace {
// Depth first, in child order: a bar inside an earlier group wins over a later sibling.
widgets::NavigationBar* findBar(display::Group& group) {
  for (auto& child : group.children()) {
    if (auto* bar = dynamic_cast<widgets::NavigationBar*>(child.get())) return bar;
    if (child->kind() == display::Node::Kind::Group)
      if (auto* bar = findBar(static_cast<display::Group&>(*child))) return bar;
  }
  return nullptr;
}
}  // namespace

widgets::NavigationBar* AppHarness::shownBar() {
  display::Scene* scene = app_->scenes().currentScene();
  return scene ? findBar(scene->view()) : nullptr;
}

std::string AppHarness::shownTitle() {
  widgets::NavigationBar* bar = shownBar();
  return bar ? bar->getLabel() : "";
}

nlohmann::json AppHarness::stored(const std::string& key) const {
  nlohmann::json file = settingsFile();
  // A missing key, a stored null and a file that is no object all read as null.
  return file.is_object() && file.contains(key) ? file[key] : nlohmann::json();
}

void AppHarness::mark() {
  smsMark_ = engine_.smsSent().size();
  consoleMark_ = engine_.consoleLines().size();
}

void AppHarness::send() {
  run("alert \"Send\"");
  // The answer comes later, on the engine's time; while it is on its way the sheet has no buttons.
  auto sending = [this] {
    const platform::AlertContent* top = runtime_.alerts().top();
    return top && top->sheet && top->buttons.empty();
  };
  // Measured on the engine's own clock, which the loop moves frame by frame, so a missing answer
  // ends it after about 1000 ms of engine time.
  const double deadline = engine_.nowMs() + 1000;
  while (sending() && engine_.nowMs() < deadline) engine_.advance(runtime_, display::kFrameIntervalMs);
  EXPECT_FALSE(sending()) << "the sender did not answer";
  const platform::AlertContent* top = runtime_.alerts().top();
  // Closes the answer only if OK is its sole button; other sheets stay open for the test.
  if (top && top->sheet && top->buttons == std::vector<std::string>{"OK"}) run("alert \"OK\"");
}

std::vector<platform::SmsMessage> AppHarness::newSms() const {
  auto& all = engine_.smsSent();
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(smsMark_, all.size())), all.end()};
}

std::vector<std::string> AppHarness::newConsole() const {
  auto& all = engine_.consoleLines();
  return {all.begin() + static_cast<std::ptrdiff_t>(std::min(consoleMark_, all.size())), all.end()};
}

void ScreenFixture::launch(const LaunchOptions& options) {
  harness_ = std::make_unique<AppHarness>(dir_.path(), options);
  advance(kAfterSplashMs);
}

// The directory stays, so a following launch finds the files this run left.
void ScreenFixture::stop() { harness_.reset(); }

// The app is stopped before its directory is cleared, so it never runs on vanished files.
void ScreenFixture::relaunch(const LaunchOptions& options) {
  stop();
  dir_.clear();
  resetGlobalState();
  launch(options);
}

}  // namespace veyrol::test
