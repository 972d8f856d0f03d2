#pragma once
// The whole app on the headless engine in a private documents directory, driven as the owner
// would drive it: script lines through the driver, with the engine's records of messages,
// alerts, console lines and native fields at hand. One harness for every test of the app.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/startup.h"
#include "driver/event_lines.h"
#include "engines/headless/stack.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "toolkit/navigation_bar.h"

namespace veyrol::test {

struct LaunchOptions {
  platform::TimeOfDay clock{12, 0, 0};
  bool sms = true;
  bool map = true;  // whether the engine can make a map view
  // Members written into settings.json before start-up, as an earlier run would have left them.
  nlohmann::json stored = nlohmann::json::object();
  double width = 320, height = 568;
  std::string platformName = "Linux";
  double pixelsPerUnit = 2;
  std::string buildText = "2026.3001";
  // The app's asset folder; the source tree's when empty.
  std::filesystem::path assetDirectory = {};
  // Runs on the empty documents directory before start-up (to plant store files).
  std::function<void(const std::filesystem::path&)> prepare = {};
};

// Puts the process-wide state back as a launch finds it.
void resetGlobalState();

class AppHarness {
 public:
  // Starts the app in dir (which outlives the harness); the splash is still up.
  AppHarness(const std::filesystem::path& dir, const LaunchOptions& options);
  ~AppHarness();
  AppHarness(const AppHarness&) = delete;
  AppHarness& operator=(const AppHarness&) = delete;

  headless::HeadlessEngine& engine() { return engine_; }
  display::Runtime& runtime() { return runtime_; }
  App& app() { return *app_; }
  display::SceneManager& scenes() { return app_->scenes(); }
  script::ScriptDriver& driver() { return driver_; }
  const std::filesystem::path& documents() const { return dir_; }

  void advance(double ms) { engine_.advance(runtime_, ms); }
  // Ends the app as quitting does, leaving the engine and the runtime running.
  void endApp() { app_.reset(); }
  bool appRunning() const { return app_ != nullptr; }
  // The splash (1500 ms) and Home's cross-fade (250 ms) are over.
  void pastSplash() { advance(1750); }
  // A switch's cross-fade is over.
  void pastFade() { advance(300); }

  // Runs one line of the script language; fails the test when it reports an error.
  void run(const std::string& line);
  void runAll(const std::vector<std::string>& lines) {
    for (auto& line : lines) run(line);
  }
  void tap(const std::string& textOrId) { run("tap " + script::quoteText(textOrId)); }
  void tapId(const std::string& id) { run("tap #" + id); }
  void tab(int n) { run("tab " + std::to_string(n)); }
  display::Node* find(const std::string& textOrId) const { return driver_.find(textOrId); }
  bool onScreen(const std::string& textOrId) const { return find(textOrId) != nullptr; }
  std::vector<std::string> dump() const { return driver_.dumpLines(); }

  const std::vector<std::string>& console() const { return engine_.consoleLines(); }
  const std::vector<std::string>& transcript() const { return transcript_; }
  std::vector<std::string> transcriptSince(std::size_t from) const;
  // What the owner sent from the compose sheet.
  const std::vector<platform::SmsMessage>& sms() const { return engine_.smsSent(); }
  // Presses "Send" on the compose sheet, lets the answer come and closes the sheet with "OK".
  void send();
  // Presses "Cancel" on the compose sheet.
  void cancel() { run("alert \"Cancel\""); }
  // What settings.json held at each message sent.
  const std::vector<std::string>& settingsAtSms() const { return settingsAtSms_; }
  // How often the app read the time of day (each clock tick reads it once).
  int timeReads() const { return engine_.clock().timeOfDayReads(); }
  // The open alerts, oldest first.
  std::vector<platform::AlertContent> openAlerts() const;
  const std::vector<platform::AlertContent>& alertHistory() { return runtime_.alerts().history(); }

  int selectedTab() const;
  const std::string& currentScene() { return app_->scenes().currentName(); }
  std::vector<std::string> loadedScenes() const { return app_->scenes().loadedNames(); }
  template <typename S>
  S* current() {
    return dynamic_cast<S*>(app_->scenes().currentScene());
  }
  // The title bar of the screen on display, or nullptr.
  widgets::NavigationBar* shownBar();
  std::string shownTitle();

  std::filesystem::path settingsPath() const { return dir_ / "settings.json"; }
  std::string settingsBytes() const { return fileBytes(settingsPath()); }
  nlohmann::json settingsFile() const { return fileJson(settingsPath()); }
  // A stored member of settings.json, null when the key has none.
  nlohmann::json stored(const std::string& key) const;

  // What happened since mark(): SMS requests and console lines.
  void mark();
  std::vector<platform::SmsMessage> newSms() const;
  std::vector<std::string> newConsole() const;

 private:
  static headless::HeadlessConfig config(const std::filesystem::path& dir, const LaunchOptions& o);
  std::size_t errorCount() const;

  std::filesystem::path dir_;
  headless::Stack stack_;
  headless::HeadlessEngine& engine_ = stack_.engine;
  display::Runtime& runtime_ = stack_.runtime;
  script::ScriptDriver& driver_ = stack_.driver;
  std::vector<std::string> transcript_;
  std::vector<std::string> settingsAtSms_;
  std::unique_ptr<App> app_;
  std::size_t smsMark_ = 0, consoleMark_ = 0;
};

// One launched app in its own directory, for tests that need no fixture.
class LaunchedApp : public AppHarness {
 public:
  explicit LaunchedApp(const LaunchOptions& options = {})
      : LaunchedApp(std::make_unique<TempDir>("veyrol-app"), options) {}

 private:
  LaunchedApp(std::unique_ptr<TempDir> dir, const LaunchOptions& options)
      : AppHarness(dir->path(), options), dirHolder_(std::move(dir)) {}
  std::unique_ptr<TempDir> dirHolder_;
};

// A fixture that launches the app past its splash, can end the run and start again on the same
// (or an emptied) directory.
class ScreenFixture : public ::testing::Test {
 protected:
  static constexpr double kAfterSplashMs = 1750;
  static constexpr double kAfterFadeMs = 300;

  ScreenFixture() { resetGlobalState(); }
  ~ScreenFixture() override { stop(); }

  // Starts the app and waits out the splash: the Home screen is on display.
  void launch(const LaunchOptions& options = {});
  // Ends the run (the screens go first, then the engine), as quitting the app does.
  void stop();
  // Ends the run and starts a new one on an empty documents directory, as on a fresh install.
  void relaunch(const LaunchOptions& options = {});

  AppHarness& h() { return *harness_; }
  void run(const std::string& line) { harness_->run(line); }
  void runAll(const std::vector<std::string>& lines) { harness_->runAll(lines); }
  void advance(double ms) { harness_->advance(ms); }
  // Presses a tab and waits for the new screen to be fully on display.
  void enter(int tab) {
    run("tab " + std::to_string(tab));
    advance(kAfterFadeMs);
  }
  template <typename S>
  S* current() {
    return harness_->current<S>();
  }
  std::vector<std::string> dump() const { return harness_->dump(); }
  bool onScreen(const std::string& textOrId) const { return harness_->onScreen(textOrId); }
  std::filesystem::path settingsPath() const { return dir_.path() / "settings.json"; }
  std::string settingsBytes() const { return fileBytes(settingsPath()); }
  nlohmann::json settingsFile() const { return fileJson(settingsPath()); }
  nlohmann::json stored(const std::string& key) const { return harness_->stored(key); }
  void mark() { harness_->mark(); }
  std::vector<platform::SmsMessage> newSms() const { return harness_->newSms(); }
  void send() { harness_->send(); }
  void cancel() { harness_->cancel(); }
  std::vector<std::string> newConsole() const { return harness_->newConsole(); }
  const std::vector<std::string>& output() const { return harness_->transcript(); }
  const std::filesystem::path& documents() const { return dir_.path(); }

  headless::HeadlessEngine& engine() { return harness_->engine(); }
  display::Runtime& runtime() { return harness_->runtime(); }
  script::ScriptDriver& driver() { return harness_->driver(); }
  App& app() { return harness_->app(); }

 private:
  TempDir dir_{"veyrol-screens"};
  std::unique_ptr<AppHarness> harness_;
};

}  // namespace veyrol::test
