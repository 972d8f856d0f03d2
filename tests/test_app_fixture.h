#pragma once
// The whole app on the headless engine, in a private documents directory: start-up, virtual
// time, touches through the script driver, and what the app wrote, showed and asked to send.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/console.h"
#include "state/common.h"
#include "state/myapp.h"
#include "app/startup.h"
#include "platform/display/runtime.h"
#include "platform/display/theme.h"
#include "platform/headless/driver.h"
#include "platform/headless/headless_engine.h"
#include "widgets/navigation_bar.h"

namespace veyrol::testing {

class AppTempDir {
 public:
  AppTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "veyrol-app-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  AppTempDir(const AppTempDir&) = delete;
  AppTempDir& operator=(const AppTempDir&) = delete;
  ~AppTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

inline nlohmann::json fileJson(const std::filesystem::path& path) {
  return nlohmann::json::parse(fileBytes(path), nullptr, /*allow_exceptions=*/false);
}

// Puts the process-wide state back as a launch finds it.
inline void resetGlobalState() {
  setConsoleSink({});
  setDiagnosticOutput(true);
  locationRecord() = {};
  display::setWidgetTheme(display::WidgetTheme::Flat);
}

struct LaunchOptions {
  std::string platformName = "Linux";
  std::string buildText = "2026.3001";
  platform::TimeOfDay clock{12, 0, 0};
  bool smsAvailable = true;
  // Runs on the empty documents directory before start-up (to plant store files).
  std::function<void(const std::filesystem::path&)> prepare;
};

// One launched app. Members are declared so that the app goes before the driver, the runtime
// and the engine it uses.
class LaunchedApp {
 public:
  explicit LaunchedApp(const LaunchOptions& options = {})
      : engine_(config(dir_, options)), runtime_(engine_), driver_(engine_, runtime_) {
    resetGlobalState();
    driver_.setOutput([this](const std::string& line) { transcript_.push_back(line); });
    if (options.prepare) options.prepare(dir_.path());
    app_ = std::make_unique<App>(engine_, runtime_);
    app_->start();
  }
  LaunchedApp(const LaunchedApp&) = delete;
  LaunchedApp& operator=(const LaunchedApp&) = delete;
  ~LaunchedApp() {
    app_.reset();
    resetGlobalState();
  }

  headless::HeadlessEngine& engine() { return engine_; }
  display::Runtime& runtime() { return runtime_; }
  App& app() { return *app_; }
  display::SceneManager& scenes() { return app_->scenes(); }
  headless::ScriptDriver& driver() { return driver_; }
  const std::filesystem::path& documents() const { return dir_.path(); }

  void advance(double ms) { engine_.advance(runtime_, ms); }
  // The splash (1500 ms) and Home's cross-fade (250 ms) are over.
  void pastSplash() { advance(1750); }
  // A switch's cross-fade is over.
  void pastFade() { advance(250); }

  // Runs one line of the script language; fails the test when it reports an error.
  void run(const std::string& line) {
    std::size_t before = errorCount();
    driver_.runLine(line);
    EXPECT_EQ(errorCount(), before) << "command failed: " << line << "\n" << transcript_.back();
  }
  void tap(const std::string& textOrId) { run("tap " + headless::quoteText(textOrId)); }
  void tapId(const std::string& id) { run("tap #" + id); }
  void tab(int n) { run("tab " + std::to_string(n)); }
  display::Node* find(const std::string& textOrId) const { return driver_.find(textOrId); }

  const std::vector<std::string>& console() const { return engine_.consoleLines(); }
  const std::vector<std::string>& transcript() const { return transcript_; }
  // The transcript lines from index `from` on.
  std::vector<std::string> transcriptSince(std::size_t from) const {
    return {transcript_.begin() + static_cast<std::ptrdiff_t>(std::min(from, transcript_.size())),
            transcript_.end()};
  }
  const std::vector<headless::HeadlessEngine::SmsRecord>& sms() const { return engine_.smsRequests(); }
  const std::deque<platform::AlertRequest>& openAlerts() const { return engine_.openAlerts(); }
  int selectedTab() const { return appState().tabBar ? appState().tabBar->selected() : 0; }
  const std::string& currentScene() { return app_->scenes().currentName(); }
  std::vector<std::string> loadedScenes() const { return app_->scenes().loadedNames(); }
  // The title bar of the screen on display, or nullptr.
  widgets::NavigationBar* shownBar() {
    display::Scene* scene = app_->scenes().currentScene();
    return scene ? findBar(scene->view()) : nullptr;
  }
  std::string shownTitle() {
    widgets::NavigationBar* bar = shownBar();
    return bar ? bar->getLabel() : "";
  }

 private:
  static headless::HeadlessConfig config(const AppTempDir& dir, const LaunchOptions& o) {
    headless::HeadlessConfig c;
    c.documentsDirectory = dir.path();
    c.assetDirectory = VEYROL_ASSET_DIR;
    c.platformName = o.platformName;
    c.buildText = o.buildText;
    c.clockAtLaunch = o.clock;
    c.smsAvailable = o.smsAvailable;
    return c;
  }
  static widgets::NavigationBar* findBar(display::Group& group) {
    for (auto& child : group.children()) {
      if (auto* bar = dynamic_cast<widgets::NavigationBar*>(child.get())) return bar;
      if (child->kind() == display::Node::Kind::Group)
        if (auto* bar = findBar(static_cast<display::Group&>(*child))) return bar;
    }
    return nullptr;
  }
  std::size_t errorCount() const {
    return static_cast<std::size_t>(std::count_if(transcript_.begin(), transcript_.end(), [](const std::string& l) {
      return l.rfind("@error", 0) == 0;
    }));
  }

  AppTempDir dir_;
  headless::HeadlessEngine engine_;
  display::Runtime runtime_;
  headless::ScriptDriver driver_;
  std::vector<std::string> transcript_;
  std::unique_ptr<App> app_;
};

}  // namespace veyrol::testing
