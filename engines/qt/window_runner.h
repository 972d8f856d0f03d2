#pragma once
// Starting the Qt window from main, without Qt types: the window, its engine and the core's
// runtime are made here, the app's own start-up is handed in.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/runtime.h"

namespace veyrol::qt {

struct QtWindowOptions {
  std::filesystem::path dataDir;   // empty: the platform's app data folder for "Veyrol"
  std::filesystem::path assetDir;  // the folder holding images/, drawable-xhdpi/, Splash.jpg
  double width = 320, height = 568;  // content units
  double scale = 1;                  // window pixels per content unit (2 for phone-sized shots); 0: fit the screen
  double statusBarHeight = 20;       // content units kept for a status bar the desktop lacks
  bool exitAfterFirstFrame = false;  // print the time to the first frame and quit
  double exitAfterMs = 0;            // quit after this long (0: run until closed)
  bool script = false;               // read script commands from standard input after the first frame
  // The map view, the position and the addresses; empty: the defaults.
  std::string mapProviders;  // a folder or URL of tile provider definitions
  std::string mapOffline;    // a folder of tiles used without a network
  std::string mapCache;      // the tile cache folder
  long long mapCacheBytes = 0;  // the cap of the tile cache on disk (0: the default)
  std::string nmeaFile;      // an NMEA log replayed as the position
  std::string geocoderUrl;   // a Nominatim-compatible server
  int geocoderDeadlineMs = 0;  // how long a lookup may take (0: the default, 20 s)
  std::string mapPlugin;     // the QtLocation plugin (tests name a missing one)
  bool shellKeyboard = false;  // ask the shell's on-screen keyboard to show for fields
  std::string smsPath = "auto";  // --sms: modem, handler or auto
};

using StartApp = std::function<void(display::Runtime&)>;

// The smallest content size at which the screens' parts keep clear of each other.
inline constexpr double kMinimumContentWidth = 320, kMinimumContentHeight = 540;

// Makes the application, the window, the engine and the runtime, runs startApp, shows the
// window and runs the event loop; answers the exit code.
int runQtWindow(int& argc, char** argv, const QtWindowOptions& options, const StartApp& startApp);

}  // namespace veyrol::qt
