#pragma once
// The options of the veyrol command.

#include <optional>
#include <string>
#include <vector>

#include "services/types.h"

namespace veyrol {

struct CommandLine {
  bool headless = false;
  bool script = false;   // drive the window from standard input
  std::string assetDir;  // empty: found from the binary's place
  std::string dataDir;  // empty: the app's documents directory
  std::optional<std::string> platformName, buildText;
  bool noSms = false;
  bool noMap = false;  // headless: no map view can be made (as `map off`)
  double width = 320, height = 568;
  std::optional<platform::TimeOfDay> clock;
  double scale = 0;  // 0: the display's own
  bool exitAfterFirstFrame = false;  // for start-up measurements
  double exitAfterMs = 0;
  // The window's map view, position and addresses (empty: the defaults).
  std::string mapProviders, mapOffline, nmeaFile, geocoderUrl;
  bool help = false;
  bool version = false;  // print "Veyrol <version>" and end
};

// Answers the options, or an error message in error.
CommandLine parseCommandLine(const std::vector<std::string>& args, std::string& error);
// Every option, for --help and after a bad one.
std::string usage();
// "Veyrol <version>", the text `--version` prints.
std::string versionLine();

}  // namespace veyrol
