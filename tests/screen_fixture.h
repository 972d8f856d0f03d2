#pragma once
// The whole app on the headless engine in a private documents directory, driven as the owner
// would drive it: script lines through the driver, with the engine's records of messages,
// alerts, console lines and native fields at hand.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/console.h"
#include "state/common.h"
#include "app/startup.h"
#include "platform/display/runtime.h"
#include "platform/headless/driver.h"
#include "platform/headless/headless_engine.h"
#include "store/settings_store.h"

namespace veyrol::testing {

// The headless engine, counting how often the app reads the time of day (each clock tick reads
// it once) and keeping what settings.json held at the moment of each compose sheet request.
class CountingEngine : public headless::HeadlessEngine {
 public:
  using HeadlessEngine::HeadlessEngine;
  platform::TimeOfDay localTimeOfDay() const override {
    ++timeReads;
    return HeadlessEngine::localTimeOfDay();
  }
  bool showSmsComposer(const platform::SmsMessage& message) override {
    std::ifstream in(documentsDirectory() / "settings.json", std::ios::binary);
    settingsAtSms.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return HeadlessEngine::showSmsComposer(message);
  }
  mutable int timeReads = 0;
  std::vector<std::string> settingsAtSms;
};

struct LaunchOptions {
  platform::TimeOfDay clock{10, 0, 0};
  bool sms = true;
  // Members written into settings.json before start-up, as an earlier run would have left them.
  nlohmann::json stored = nlohmann::json::object();
  double width = 320, height = 568;
  std::string platformName = "Linux";
  double pixelsPerUnit = 2;
};

class ScreenFixture : public ::testing::Test {
 protected:
  // How long the splash stays, and a little more.
  static constexpr double kAfterSplashMs = 1750;
  // The cross-fade of a screen switch, and a little more.
  static constexpr double kAfterFadeMs = 300;

  ScreenFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veyrol-screens-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    locationRecord() = LocationRecord{};
  }

  ~ScreenFixture() override {
    stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // Starts the app and waits out the splash: the Home screen is on display.
  void launch(const LaunchOptions& options = {}) {
    if (!options.stored.empty()) {
      SettingsStore seed{KeyValueFileStore(dir_)};
      for (auto& [key, value] : options.stored.items()) seed.writeValue(key, value);
    }
    headless::HeadlessConfig config;
    config.documentsDirectory = dir_;
    config.assetDirectory = VEYROL_ASSET_DIR;
    config.clockAtLaunch = options.clock;
    config.smsAvailable = options.sms;
    config.contentWidth = options.width;
    config.contentHeight = options.height;
    config.platformName = options.platformName;
    config.pixelsPerUnit = options.pixelsPerUnit;
    engine = std::make_unique<CountingEngine>(config);
    runtime = std::make_unique<display::Runtime>(*engine);
    driver = std::make_unique<headless::ScriptDriver>(*engine, *runtime);
    driver->setOutput([this](const std::string& line) { output.push_back(line); });
    app = std::make_unique<App>(*engine, *runtime);
    app->start();
    advance(kAfterSplashMs);
  }

  // Ends the run (the screens go first, then the engine), as quitting the app does.
  void stop() {
    app.reset();
    driver.reset();
    runtime.reset();
    setConsoleSink({});
    engine.reset();
  }

  // Ends the run and starts a new one on an empty documents directory, as on a fresh install.
  void relaunch(const LaunchOptions& options = {}) {
    stop();
    std::error_code ignored;
    for (auto& entry : std::filesystem::directory_iterator(dir_)) std::filesystem::remove_all(entry.path(), ignored);
    locationRecord() = LocationRecord{};
    launch(options);
  }

  // One command as a script gives it; a command the driver cannot carry out fails the test.
  void run(const std::string& line) {
    std::size_t before = output.size();
    driver->runLine(line);
    for (std::size_t i = before; i < output.size(); ++i)
      EXPECT_NE(output[i].rfind("@error", 0), 0u) << "while running: " << line << "\n" << output[i];
  }
  void runAll(const std::vector<std::string>& lines) {
    for (auto& line : lines) run(line);
  }

  void advance(double ms) { engine->advance(*runtime, ms); }

  // Presses a tab and waits for the new screen to be fully on display.
  void enter(int tab) {
    run("tab " + std::to_string(tab));
    advance(kAfterFadeMs);
  }

  template <typename S>
  S* current() {
    return dynamic_cast<S*>(app->scenes().currentScene());
  }

  std::vector<std::string> dump() const { return driver->dumpLines(); }
  bool onScreen(const std::string& textOrId) const { return driver->find(textOrId) != nullptr; }

  std::filesystem::path settingsPath() const { return dir_ / "settings.json"; }
  std::string settingsBytes() const {
    std::ifstream in(settingsPath(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  nlohmann::json settingsFile() const { return nlohmann::json::parse(settingsBytes(), nullptr, false); }
  // A stored member of settings.json, null when the key has none.
  nlohmann::json stored(const std::string& key) const {
    nlohmann::json file = settingsFile();
    return file.is_object() && file.contains(key) ? file[key] : nlohmann::json();
  }

  // What happened since mark(): SMS requests and console lines.
  void mark() {
    smsMark_ = engine->smsRequests().size();
    consoleMark_ = engine->consoleLines().size();
  }
  std::vector<headless::HeadlessEngine::SmsRecord> newSms() const {
    auto& all = engine->smsRequests();
    return {all.begin() + static_cast<std::ptrdiff_t>(smsMark_), all.end()};
  }
  std::vector<std::string> newConsole() const {
    auto& all = engine->consoleLines();
    return {all.begin() + static_cast<std::ptrdiff_t>(consoleMark_), all.end()};
  }

  std::unique_ptr<CountingEngine> engine;
  std::unique_ptr<display::Runtime> runtime;
  std::unique_ptr<headless::ScriptDriver> driver;
  std::unique_ptr<App> app;
  std::vector<std::string> output;

 private:
  std::filesystem::path dir_;
  std::size_t smsMark_ = 0, consoleMark_ = 0;
};

}  // namespace veyrol::testing
