// veyrol: the app in its window, or on the headless engine driven by a script. This is the one
// place that picks an engine and wires its services to the core.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include "app/asset_location.h"
#include "app/command_line.h"
#include "app/platform_choice.h"
#include "app/startup.h"
#include "base/come_forward.h"
#include "base/console.h"
#include "base/data_folder.h"
#include "engines/headless/stack.h"

#ifdef VEYROL_WITH_QT
#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <dlfcn.h>
#include <wayland-client.h>

#include "engines/qt/headless_screenshot.h"
#include "engines/qt/qt_compat.h"
#include "engines/qt/window_runner.h"
#endif

namespace {

std::filesystem::path assetDirectory(const veyrol::CommandLine& cl) {
  if (!cl.assetDir.empty()) return cl.assetDir;
  return veyrol::locateAssets(VEYROL_ASSET_DIR);
}

veyrol::platform::TimeOfDay localTimeNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void writeLine(const std::string& line) { veyrol::writeLineTo(STDOUT_FILENO, line); }

// On the headless engine SIGTERM, SIGINT and SIGHUP end the script as its end of input does,
// so the app ends as after `quit`, its screens first, and nothing being typed is lost. The
// handler puts an empty input in the script's place; a read waiting for the next line returns.
int emptyInput = -1;

void endScript(int) {
  if (emptyInput >= 0) ::dup2(emptyInput, STDIN_FILENO);
}

void endScriptOnSignals() {
  emptyInput = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (emptyInput < 0) return;
  struct sigaction action {};
  action.sa_handler = endScript;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the waiting read returns
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

int runHeadless(const veyrol::CommandLine& cl) {
  using namespace veyrol;
  headless::HeadlessConfig config;
  if (cl.dataDir.empty()) {
    const ChosenFolder folder = defaultDataFolder();
    if (folder.path.empty()) {
      std::cerr << "veyrol: " << folder.problem << "\n";
      return 2;
    }
    config.documentsDirectory = folder.path;
  } else {
    config.documentsDirectory = cl.dataDir;
  }
  config.assetDirectory = assetDirectory(cl);
  if (cl.platformName) config.platformName = *cl.platformName;
  if (cl.buildText) config.buildText = *cl.buildText;
  config.contentWidth = cl.width;
  config.contentHeight = cl.height;
  config.clockAtLaunch = cl.clock ? *cl.clock : localTimeNow();
  config.smsAvailable = !cl.noSms;
  config.mapAvailable = !cl.noMap;
  if (std::string problem = dataFolderPathProblem(config.documentsDirectory); !problem.empty()) {
    std::cerr << "veyrol: " << problem << "\n";
    return 2;
  }
  if (!prepareDataFolder(config.documentsDirectory))
    std::cerr << "veyrol: cannot use the data directory " << config.documentsDirectory << "; nothing will be saved\n";
  // One app per data folder: a second one would lose the first one's writes.
  DataFolderLock lock(config.documentsDirectory);
  if (lock.state() == DataFolderLock::State::HeldByOther && askToComeForward(config.documentsDirectory)) {
    std::cerr << "veyrol: " << lock.handedOverMessage() << "\n";
    return 0;
  }
  if (lock.blocksStart()) {
    std::cerr << "veyrol: " << lock.heldMessage() << "\n";
    return kExitFolderInUse;
  }
  // Started again on this folder, the app has no window to raise: it says it was asked.
  std::optional<ComeForwardListener> listener;
  if (lock.state() == DataFolderLock::State::Held) {
    listener.emplace(config.documentsDirectory, [] { writeLineTo(STDERR_FILENO, "veyrol: asked to come forward by a second start"); });
    if (!listener->listening())
      std::cerr << "veyrol: a second start cannot reach this one (" << listener->problem() << ")\n";
  }

  headless::Stack stack(config);
  stack.setOutput(writeLine);
#ifdef VEYROL_WITH_QT
  stack.host.setScreenshotter([&](const std::string& path) {
    return qt::screenshotHeadless(stack.engine, stack.runtime, 2.0, config.assetDirectory, path);
  });
#endif
  App app(stack.runtime);
  app.start();
  endScriptOnSignals();
  return stack.driver.run(std::cin);
}

#ifdef VEYROL_WITH_QT
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// Qt's Wayland platform plugin, where Qt itself would look for it.
bool waylandPluginInstalled() {
  QStringList dirs = QString::fromLocal8Bit(qgetenv("QT_PLUGIN_PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
  dirs << veyrol::qt::qtPluginsPath();
  for (const QString& dir : dirs)
    if (QFileInfo::exists(dir + QStringLiteral("/platforms/libqwayland-egl.so"))) return true;
  return false;
}

// The process at the other end of the Wayland socket, by its name; empty where it is not found.
std::string waylandCompositorName(const std::string& display) {
  std::string path = display;
  if (path.empty()) return {};
  if (path.front() != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime) return {};
    path = std::string(runtime) + "/" + path;
  }
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return {};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  ucred peer{};
  socklen_t length = sizeof peer;
  const bool known = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.pid > 0;
  ::close(fd);
  if (!known) return {};
  std::ifstream comm("/proc/" + std::to_string(peer.pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The interfaces the compositor offers, from a connection of our own before Qt makes its. The
// Wayland library (and libffi behind it) is opened here, on Wayland only: linked, it would load
// before the first frame on X and offscreen too, where nothing needs it.
std::vector<std::string> waylandGlobals() {
  std::vector<std::string> names;
  void* library = ::dlopen("libwayland-client.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!library) return names;
  auto connect = reinterpret_cast<decltype(&wl_display_connect)>(::dlsym(library, "wl_display_connect"));
  auto roundtrip = reinterpret_cast<decltype(&wl_display_roundtrip)>(::dlsym(library, "wl_display_roundtrip"));
  auto disconnect = reinterpret_cast<decltype(&wl_display_disconnect)>(::dlsym(library, "wl_display_disconnect"));
  auto marshal =
      reinterpret_cast<decltype(&wl_proxy_marshal_constructor)>(::dlsym(library, "wl_proxy_marshal_constructor"));
  auto addListener = reinterpret_cast<decltype(&wl_proxy_add_listener)>(::dlsym(library, "wl_proxy_add_listener"));
  auto destroy = reinterpret_cast<decltype(&wl_proxy_destroy)>(::dlsym(library, "wl_proxy_destroy"));
  auto registryInterface = static_cast<const wl_interface*>(::dlsym(library, "wl_registry_interface"));
  wl_display* display = connect && roundtrip && disconnect && marshal && addListener && destroy && registryInterface
                            ? connect(nullptr)
                            : nullptr;
  if (display) {
    // What wl_display_get_registry and wl_registry_add_listener do, through the library opened.
    wl_proxy* registry =
        marshal(reinterpret_cast<wl_proxy*>(display), WL_DISPLAY_GET_REGISTRY, registryInterface, nullptr);
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
          static_cast<std::vector<std::string>*>(data)->emplace_back(interface);
        },
        [](void*, wl_registry*, uint32_t) {}};
    if (registry) {
      addListener(registry, reinterpret_cast<void (**)(void)>(const_cast<wl_registry_listener*>(&listener)), &names);
      roundtrip(display);
      destroy(registry);
    }
    disconnect(display);
  }
  // Left loaded: Qt's Wayland plugin loads the same library next.
  return names;
}

// Before Qt starts: it would take X under a Wayland session, and abort with no display.
bool pickWindowPlatform(veyrol::qt::QtWindowOptions& options) {
  veyrol::PlatformEnvironment env;
  env.qtPlatform = environment("QT_QPA_PLATFORM");
  env.waylandDisplay = environment("WAYLAND_DISPLAY");
  env.x11Display = environment("DISPLAY");
  env.waylandPluginInstalled = env.waylandDisplay && waylandPluginInstalled();
  const veyrol::PlatformChoice choice = veyrol::choosePlatform(env);
  if (!choice.error.empty()) {
    std::cerr << choice.error << "\n";
    return false;
  }
  if (!choice.platform.empty()) ::setenv("QT_QPA_PLATFORM", choice.platform.c_str(), 1);
  // On a phone shell no title bar of Qt's; the owner's own setting stands.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && std::string(platform).rfind("wayland", 0) == 0 && env.waylandDisplay &&
      !std::getenv("QT_WAYLAND_DISABLE_WINDOWDECORATION")) {
    const auto desktop = environment("XDG_CURRENT_DESKTOP");
    if (veyrol::isPhoneShell(waylandCompositorName(*env.waylandDisplay), desktop.value_or("")))
      ::setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 1);
  }
  veyrol::InputMethodEnvironment input;
  input.qtPlatform = platform ? platform : "";
  input.imModule = environment("QT_IM_MODULE");
  if (input.qtPlatform.rfind("wayland", 0) == 0 && input.imModule.value_or("").empty())
    input.waylandGlobals = waylandGlobals();
  options.shellKeyboard = veyrol::wantsShellKeyboard(input);
  return true;
}
#endif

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
  if (cl.version) {
    std::cout << veyrol::versionLine() << "\n";
    return 0;
  }
  if (cl.headless) return runHeadless(cl);
#ifdef VEYROL_WITH_QT
  veyrol::qt::QtWindowOptions options;
  if (!pickWindowPlatform(options)) return 2;
  options.dataDir = cl.dataDir;
  options.assetDir = assetDirectory(cl);
  options.width = cl.width;
  options.height = cl.height;
  options.scale = cl.scale;  // 0: as large as fits the screen
  options.exitAfterFirstFrame = cl.exitAfterFirstFrame;
  options.exitAfterMs = cl.exitAfterMs;
  options.script = cl.script;
  options.mapProviders = cl.mapProviders;
  options.mapOffline = cl.mapOffline;
  options.nmeaFile = cl.nmeaFile;
  options.geocoderUrl = cl.geocoderUrl;
  std::unique_ptr<veyrol::App> app;
  // Qt takes its own options (-platform, -style, ...) out of argv; ours were read above.
  int qtArgc = 1;
  return veyrol::qt::runQtWindow(qtArgc, argv, options, [&app](veyrol::display::Runtime& runtime) {
    app = std::make_unique<veyrol::App>(runtime);
    app->start();
    // The screens go while the window and its runtime still exist.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, [&app] { app.reset(); });
  });
#else
  std::cerr << "veyrol: this build has no window; run it with --headless\n";
  return 2;
#endif
}
