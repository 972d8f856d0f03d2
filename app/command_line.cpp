/*
 * Turns the argument list into a CommandLine and holds the help and version texts.
 * parseCommandLine walks the arguments from left to right; an option with a value takes the next
 * argument, and numeric values go through the helpers in the unnamed namespace. Those helpers only
 * accept or refuse a text, while the parser words the message. Parsing stops at the first error
 * with the CommandLine partly filled, so a caller has to look at error before using the result.
 */
#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace veyrol {
namespace {

// Whole numbers from lo to hi, digits only: anything else, or a value that does not fit, is
// refused rather than wrapped.
std::optional<int> wholeNumber(std::string_view text, int lo, int hi) {
  // Nine digits reach at most 999999999, which fits an int, so the conversion below cannot
  // overflow. Leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use: "12a" gives 12 with end at the "a", and
  // the comparison with the text's end refuses it. It skips neither a space nor a plus sign, so "
  // 5" and "+5" fail too.
  if (ec != std::errc{} || end != text.data() + text.size() || value < lo || value > hi) return std::nullopt;
  return value;
}

// "AxB" (or "A:B:C") split at sep into exactly parts numbers within their ranges.
bool wholeNumbers(std::string_view text, char sep, std::initializer_list<std::pair<int, int>> ranges,
                  std::vector<int>& out) {
  // After a success out holds one value per range; after a refusal it may hold the leading parts
  // that passed.
  out.clear();
  std::size_t start = 0;
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    // The last part runs to the end of the text, so a surplus separator lands in it and is refused
    // as a number: "1x2x3" with two ranges gives "1" and "2x3".
    std::size_t end = k + 1 < ranges.size() ? text.find(sep, start) : text.size();
    if (end == std::string_view::npos) return false;
    auto range = *(ranges.begin() + k);
    auto v = wholeNumber(text.substr(start, end - start), range.first, range.second);
    if (!v) return false;
    out.push_back(*v);
    // For "320x" this makes start 4, the text's length, where substr still yields an empty part
    // that wholeNumber refuses. After the last part start lies past the end, but the loop is over.
    start = end + 1;
  }
  return true;
}

// A finite number with nothing after it.
std::optional<double> decimalNumber(const std::string& text) {
  // strtod on an empty text returns 0 with end at the terminator, which the test below would
  // accept as a number.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // When strtod converts nothing, end stays at the start, so "abc" is refused here as well.
  // isfinite drops "inf" and "nan", which strtod accepts, and overflows such as "1e999".
  if (*end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

#ifndef VEYROL_VERSION
// Used when the build does not define the version.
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
         "  --map-providers DIR|URL   the map's tile provider definitions (default: the app's own)\n"
         "  --map-offline DIR         draw map tiles from DIR where it has them\n"
         "  --nmea FILE|DEVICE        replay an NMEA log as the position, or read a receiver's\n"
         "                            serial device\n"
         "  --geocoder URL            a Nominatim-compatible server for addresses\n"
         "                            (default: https://nominatim.openstreetmap.org)\n"
         "\n"
         "The headless driver (no display needed):\n"
         "  --headless                run on the in-memory engine, one command per line from\n"
         "                            standard input (see README)\n"
         "  --platform NAME           the platform name the app reports\n"
         "  --build TEXT              the build text the app reports\n"
         "  --no-sms                  no SMS compose sheet\n"
         "  --no-map                  the platform makes no map view\n"
         "  --clock HH:MM:SS          the virtual time of day at start (default: now)\n"
         "\n"
         "Both:\n"
         "  --assets DIR              take the images from DIR\n"
         "  --exit-after MS           end after MS milliseconds\n"
         "  --exit-after-first-frame  print the time to the first frame and end\n"
         "  --version                 print the version and end\n"
         "  -h, --help                print this help and end\n";
}

// A repeated option overwrites the earlier one: "--size 320x568 --size 400x700" leaves 400 by 700.
// Options of the other mode are accepted here without complaint.
CommandLine parseCommandLine(const std::vector<std::string>& args, std::string& error) {
  CommandLine cl;
  error.clear();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves the loop's own index, so the next round starts after the value. The value is taken
    // whatever it looks like: "--assets --headless" sets the folder to "--headless". With no
    // argument left it sets error, and the branches below then store nothing.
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
        // A whole day at most: the window's timer counts milliseconds in an int.
        auto ms = decimalNumber(*v);
        // Fractions pass, so 1.5 is accepted and 0.5 is refused. The null test has to come before
        // the value is read.
        if (!ms || !(*ms >= 1) || *ms > 86400000)
          error = "--exit-after needs milliseconds, from 1 to 86400000";
        else
          cl.exitAfterMs = *ms;
      }
    } else if (a == "--map-providers") {
      if (auto v = value("--map-providers")) {
        cl.mapProviders = *v;
        // An empty text in mapProviders stands for the defaults, so an explicit empty value is
        // refused instead of being silently taken as that.
        if (v->empty()) error = "--map-providers needs a folder or a URL";
      }
    } else if (a == "--map-offline") {
      if (auto v = value("--map-offline")) cl.mapOffline = *v;
    } else if (a == "--nmea") {
      if (auto v = value("--nmea")) cl.nmeaFile = *v;
    } else if (a == "--geocoder") {
      if (auto v = value("--geocoder")) {
        cl.geocoderUrl = *v;
        // rfind from position 0 is a prefix test. It is case-sensitive, and nothing after the
        // scheme is looked at.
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
        std::vector<int> wh;
        // The separator is a lower-case x, and width and height have different minimums: 100x200
        // passes, 200x100 does not.
        if (!wholeNumbers(*v, 'x', {{100, 10000}, {200, 10000}}, wh)) {
          error = "--size needs WxH, from 100x200 to 10000x10000, such as 320x568";
        } else {
          cl.width = wh[0];
          cl.height = wh[1];
        }
      }
    } else if (a == "--scale") {
      if (auto v = value("--scale")) {
        auto scale = decimalNumber(*v);
        // 0 is refused because in CommandLine::scale it means that no scale was given.
        if (!scale || !(*scale > 0) || *scale > 8)
          error = "--scale needs a number above 0, up to 8";
        else
          cl.scale = *scale;
      }
    } else if (a == "--clock") {
      if (auto v = value("--clock")) {
        std::vector<int> hms;
        // The number of digits is free, so "7:5:0" is read as 07:05:00; a 60 in the seconds is
        // refused.
        if (!wholeNumbers(*v, ':', {{0, 23}, {0, 59}, {0, 59}}, hms))
          error = "--clock needs HH:MM:SS";
        else
          cl.clock = platform::TimeOfDay{hms[0], hms[1], hms[2]};
      }
    } else {
      error = "unknown option " + a;
    }
    // One exit for every branch, since they set error without returning. A refused value may
    // already be stored, as with the geocoder's URL.
    if (!error.empty()) return cl;
  }
  return cl;
}

}  // namespace veyrol
