#include "app/command_line.h"

#include <cstdio>
#include <cstdlib>

namespace veyrol {

#ifndef VEYROL_VERSION
#define VEYROL_VERSION "unknown"
#endif

std::string versionLine() { return std::string("Veyrol ") + VEYROL_VERSION; }

std::string usage() {
  return "usage: veyrol [OPTION]...\n"
         "       veyrol --headless [OPTION]...\n"
         "Veyrol switches a remote relay unit and sends parking and start notices by SMS.\n"
         "\n"
         "The window:\n"
         "  --data-dir DIR            keep settings.json and data.json in DIR\n"
         "                            (default: ~/.local/share/Veyrol)\n"
         "  --size WxH                content size in units (default: 320x568)\n"
         "  --scale S                 window pixels per unit, above 0 up to 8 (default: as large as\n"
         "                            fits the screen); reduced when the window would not fit\n"
         "  --script                  read script commands from standard input and drive the\n"
         "                            window with them (the commands of --headless)\n"
         "\n"
         "The headless driver (no display needed):\n"
         "  --headless                run on the in-memory engine, one command per line from\n"
         "                            standard input (see README)\n"
         "  --platform NAME           the platform name the app reports\n"
         "  --build TEXT              the build text the app reports\n"
         "  --no-sms                  no SMS compose sheet\n"
         "  --clock HH:MM:SS          the virtual time of day at start (default: now)\n"
         "\n"
         "Both:\n"
         "  --assets DIR              take the images from DIR\n"
         "  --exit-after MS           end after MS milliseconds\n"
         "  --exit-after-first-frame  print the time to the first frame and end\n"
         "  --version                 print the version and end\n"
         "  -h, --help                print this help and end\n";
}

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
