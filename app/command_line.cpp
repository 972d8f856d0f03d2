#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>

namespace veyrol {

std::string usage() {
  return "usage: veyrol [--data-dir DIR] [--size WxH] [--scale S] [--script]\n"
         "              [--map-providers DIR|URL] [--map-offline DIR] [--nmea FILE] [--geocoder URL]\n"
         "       veyrol --headless [--data-dir DIR] [--platform NAME] [--build TEXT] [--no-sms]\n"
         "                         [--no-map] [--size WxH] [--clock HH:MM:SS]\n"
         "  --headless runs the app on the in-memory engine and reads one command per line from\n"
         "  standard input (see README); --script reads the same commands and drives the window.\n"
         "  Both: [--assets DIR] [--exit-after MS] [--exit-after-first-frame]\n"
         "  --version prints the app's name and version.\n";
}

std::string versionLine() { return std::string("Veyrol ") + VEYROL_VERSION; }

CommandLine parseCommandLine(const std::vector<std::string>& args, std::string& error) {
  CommandLine cl;
  error.clear();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* name) -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        error = std::string(name) + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    if (a == "--headless") {
      cl.headless = true;
    } else if (a == "--script") {
      cl.script = true;
    } else if (a == "--assets") {
      if (auto v = value("--assets")) cl.assetDir = *v;
    } else if (a == "--help" || a == "-h") {
      cl.help = true;
    } else if (a == "--version") {
      cl.version = true;
    } else if (a == "--no-sms") {
      cl.noSms = true;
    } else if (a == "--no-map") {
      cl.noMap = true;
    } else if (a == "--exit-after-first-frame") {
      cl.exitAfterFirstFrame = true;
    } else if (a == "--exit-after") {
      if (auto v = value("--exit-after")) {
        char* end = nullptr;
        cl.exitAfterMs = std::strtod(v->c_str(), &end);
        // A whole day at most: the window's timer counts milliseconds in an int.
        if (v->empty() || *end || !(cl.exitAfterMs > 0) || cl.exitAfterMs > 86400000)
          error = "--exit-after needs milliseconds, from 1 to 86400000";
      }
    } else if (a == "--map-providers") {
      if (auto v = value("--map-providers")) {
        cl.mapProviders = *v;
        if (v->empty()) error = "--map-providers needs a folder or a URL";
      }
    } else if (a == "--map-offline") {
      if (auto v = value("--map-offline")) cl.mapOffline = *v;
    } else if (a == "--nmea") {
      if (auto v = value("--nmea")) cl.nmeaFile = *v;
    } else if (a == "--geocoder") {
      if (auto v = value("--geocoder")) {
        cl.geocoderUrl = *v;
        if (v->rfind("http://", 0) != 0 && v->rfind("https://", 0) != 0)
          error = "--geocoder needs an http:// or https:// URL";
      }
    } else if (a == "--data-dir") {
      if (auto v = value("--data-dir")) cl.dataDir = *v;
    } else if (a == "--platform") {
      if (auto v = value("--platform")) cl.platformName = *v;
    } else if (a == "--build") {
      if (auto v = value("--build")) cl.buildText = *v;
    } else if (a == "--size") {
      if (auto v = value("--size")) {
        int w = 0, h = 0;
        char extra = 0;
        if (std::sscanf(v->c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w < 100 || h < 200 || w > 10000 || h > 10000)
          error = "--size needs WxH, such as 320x568";
        cl.width = w;
        cl.height = h;
      }
    } else if (a == "--scale") {
      if (auto v = value("--scale")) {
        char* end = nullptr;
        cl.scale = std::strtod(v->c_str(), &end);
        if (v->empty() || *end || !(cl.scale > 0) || cl.scale > 8) error = "--scale needs a number from 0 to 8";
      }
    } else if (a == "--clock") {
      if (auto v = value("--clock")) {
        int h = -1, m = -1, s = -1;
        char extra = 0;
        if (std::sscanf(v->c_str(), "%d:%d:%d%c", &h, &m, &s, &extra) != 3 || h < 0 || h > 23 || m < 0 || m > 59 ||
            s < 0 || s > 59)
          error = "--clock needs HH:MM:SS";
        else
          cl.clock = platform::TimeOfDay{h, m, s};
      }
    } else {
      error = "unknown option " + a;
    }
    if (!error.empty()) return cl;
  }
  return cl;
}

std::string defaultDocumentsDirectory() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && *xdg) return std::string(xdg) + "/Veyrol";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/Veyrol";
}

}  // namespace veyrol
