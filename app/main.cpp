// veyrol: the app in its window, or on the headless engine driven by a script.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>

#include "app/asset_location.h"
#include "app/command_line.h"
#include "app/startup.h"
#include "platform/display/runtime.h"
#include "platform/headless/driver.h"
#include "platform/headless/headless_engine.h"

#ifdef VEYROL_WITH_QT
#include <QCoreApplication>

#include "platform/qt/png_renderer.h"
#include "platform/qt/window_runner.h"
#endif

namespace {

std::filesystem::path assetDirectory() { return veyrol::locateAssets(VEYROL_ASSET_DIR); }

// The documents directory is private to the owner.
bool prepareDirectory(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) return false;
  ::chmod(dir.c_str(), 0700);
  return true;
}

veyrol::platform::TimeOfDay localTimeNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void writeLine(const std::string& line) {
  std::string out = line + "\n";
  const char* p = out.data();
  std::size_t left = out.size();
  while (left > 0) {
    ssize_t n = ::write(STDOUT_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

int runHeadless(const veyrol::CommandLine& cl, int argc, char** argv) {
  using namespace veyrol;
  headless::HeadlessConfig config;
  config.documentsDirectory = cl.dataDir.empty() ? defaultDocumentsDirectory() : cl.dataDir;
  config.assetDirectory = assetDirectory();
  if (cl.platformName) config.platformName = *cl.platformName;
  if (cl.buildText) config.buildText = *cl.buildText;
  config.contentWidth = cl.width;
  config.contentHeight = cl.height;
  config.clockAtLaunch = cl.clock ? *cl.clock : localTimeNow();
  config.smsAvailable = !cl.noSms;
  if (!prepareDirectory(config.documentsDirectory.string()))
    std::cerr << "veyrol: cannot use the data directory " << config.documentsDirectory << "; nothing will be saved\n";

  headless::HeadlessEngine engine(config);
  display::Runtime runtime(engine);
  headless::ScriptDriver driver(engine, runtime);
  driver.setOutput(writeLine);
#ifdef VEYROL_WITH_QT
  driver.setScreenshotter([&](const std::string& path) {
    return qt::renderToPng(runtime.stage(), runtime.metrics(), 2.0, config.assetDirectory, path);
  });
#endif
  (void)argc;
  (void)argv;
  App app(engine, runtime);
  app.start();
  return driver.run(std::cin);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  veyrol::CommandLine cl = veyrol::parseCommandLine(args, error);
  if (!error.empty()) {
    std::cerr << "veyrol: " << error << "\n" << veyrol::usage();
    return 2;
  }
  if (cl.help) {
    std::cout << veyrol::usage();
    return 0;
  }
  if (cl.headless) return runHeadless(cl, argc, argv);
#ifdef VEYROL_WITH_QT
  veyrol::qt::QtWindowOptions options;
  options.dataDir = cl.dataDir;
  options.assetDir = assetDirectory();
  options.width = cl.width;
  options.height = cl.height;
  options.scale = cl.scale > 0 ? cl.scale : 1;
  options.exitAfterFirstFrame = cl.exitAfterFirstFrame;
  options.exitAfterMs = cl.exitAfterMs;
  std::unique_ptr<veyrol::App> app;
  return veyrol::qt::runQtWindow(argc, argv, options, [&app](veyrol::display::Runtime& runtime,
                                                             veyrol::platform::Engine& engine) {
    app = std::make_unique<veyrol::App>(engine, runtime);
    app->start();
    // The screens go while the window and its runtime still exist.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&app] { app.reset(); });
  });
#else
  std::cerr << "veyrol: this build has no window; run it with --headless\n";
  return 2;
#endif
}
