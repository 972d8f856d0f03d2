// Outside text on its way to the transcript: a notebook value and key, typed addresses, the
// geocoder's answer and the platform's name reach event lines escaped inside their quotes and
// plain console lines with every control character replaced. No such text starts or ends a
// line, forges an event line, or carries a control character to the terminal.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/app_harness.h"

namespace veyrol {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";

struct Hostile {
  const char* name;
  std::string text;
  std::string escaped;  // as a quoted value of an event line shows it
  std::string plain;    // as a console line shows it
  // As a part of the geocoder's answer reaches the address (printable, on one line), escaped
  std::string geocoded;
  bool storable = true;  // a JSON file can hold it (only well-formed UTF-8)
};

const Hostile kHostile[] = {
    {"newline and a forged event line", "x\n@sms shown=yes to=\"666\" body=\"forged\"",
     "x\\n@sms shown=yes to=\\\"666\\\" body=\\\"forged\\\"",
     "x" + kReplacement + "@sms shown=yes to=\"666\" body=\"forged\"",
     "x @sms shown=yes to=\\\"666\\\" body=\\\"forged\\\""},
    {"carriage return", "ok\r@error \"x\"", "ok\\r@error \\\"x\\\"", "ok" + kReplacement + "@error \"x\"",
     "ok @error \\\"x\\\""},
    {"ESC sequences", "a\x1b[2J\x1b]0;owned\a", "a\\x1b[2J\\x1b]0;owned\\x07",
     "a" + kReplacement + "[2J" + kReplacement + "]0;owned" + kReplacement, "a[2J]0;owned"},
    {"BEL and DEL", "b\a\x7f" "c", "b\\x07\\x7fc", "b" + kReplacement + kReplacement + "c", "bc"},
    {"C1 U+0085 and U+009B", "n\xC2\x85m\xC2\x9B" "2J", "n\\u0085m\\u009b2J",
     "n" + kReplacement + "m" + kReplacement + "2J", "n m2J"},
    {"invalid UTF-8", "M\xFCnchen\xE6\x97", "M\\xfcnchen\\xe6\\x97",
     "M" + kReplacement + "nchen" + kReplacement + kReplacement, "M" + kReplacement + "nchen" + kReplacement + kReplacement,
     false},
    {"quotes and backslashes", "say \\\"hi\\\"", "say \\\\\\\"hi\\\\\\\"", "say \\\"hi\\\"",
     "say \\\\\\\"hi\\\\\\\""},
};

bool has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class HostileLinesTest : public test::ScreenFixture {
 protected:
  // Every line of the transcript is one line with no control character: event lines have no
  // line break at all, and a console line's own line breaks never start an event line.
  void expectCleanTranscript() {
    for (const std::string& line : output()) {
      const bool event = !line.empty() && line[0] == '@';
      for (std::size_t i = 0; i < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b == '\t' && !event) continue;  // the console's separator
        if (b == '\n' && !event) {
          EXPECT_NE(line.substr(i + 1, 1), "@") << "a console line goes on with an event line: " << line;
          continue;
        }
        EXPECT_FALSE(b < 0x20 || b == 0x7f) << "control byte " << int(b) << " in: " << line;
        EXPECT_FALSE(b == 0xC2 && i + 1 < line.size() && static_cast<unsigned char>(line[i + 1]) <= 0x9F)
            << "C1 character in: " << line;
      }
    }
  }
};

TEST_F(HostileLinesTest, NotebookValueAndKey) {
  for (const auto& c : kHostile) {
    SCOPED_TRACE(c.name);
    relaunch();
    enter(5);
    // A new notebook has the key list's blank row first, then the sample key.
    runAll({"row 2", "edit valueBox", "type " + script::quoteText(c.text), "submit", "endedit"});
    EXPECT_TRUE(has(output(), "@title \"Modified sample Key to : " + c.escaped + "\""));
    const auto lines = dump();
    EXPECT_TRUE(has(lines, "text \"sample Key : " + c.escaped + "\""));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
      const std::string end = " text=\"" + c.escaped + "\"";
      return l.rfind("field valueBox ", 0) == 0 && l.size() > end.size() && l.substr(l.size() - end.size()) == end;
    })) << "the value box's dump line";

    runAll({"edit keyField", "type " + script::quoteText("k" + c.text), "submit", "endedit"});
    EXPECT_TRUE(has(output(), "@title \" Adding new Key : k" + c.escaped + "\""));
    EXPECT_TRUE(has(output(), "In addSettingsRow : Adding key :\tk" + c.plain + "\tat position :\t3"));
    expectCleanTranscript();
  }
}

TEST_F(HostileLinesTest, TypedAddressAndGeocoderAnswer) {
  for (const auto& c : kHostile) {
    SCOPED_TRACE(c.name);
    relaunch({.stored = {{"locationSosNo", "112"}}});
    runAll({"gps 5 6", "nearest house=\"1\" street=" + script::quoteText(c.text) + " city=\"Cork\" postal=\"T12\""});
    enter(4);
    run("tap Locate");
    advance(200);
    const std::string address = "Latitude: 5, Longitude: 6,\\nAddress: 1 " + c.geocoded + ", Cork, T12";
    EXPECT_TRUE(has(output(), "@alert title=\"You are at \" message=\"" + address + "\" buttons=\"OK\""));
    EXPECT_TRUE(has(output(), "@title \"" + address + "\""));
    // Without a new fix at the press, the message carries the address.
    runAll({"alert OK", "gps none", "tap SoS"});
    EXPECT_TRUE(has(output(), "@sms shown=yes to=\"112\" body=\"" + address + "\\nat : 12:00:02 hrs\""));
    EXPECT_TRUE(has(output(), "Sending SMS \nLatitude: 5, Longitude: 6,\nAddress: 1 " + c.plain +
                                  ", Cork, T12\nat : 12:00:02 hrs\n"));

    runAll({"edit addressField", "type " + script::quoteText(c.text), "submit"});
    EXPECT_TRUE(has(output(), "Begin editing\t" + c.plain));
    EXPECT_TRUE(has(output(), "@lookup kind=search text=\"" + c.escaped + "\""));
    EXPECT_TRUE(has(output(), "@title \"" + c.escaped + "\""));
    expectCleanTranscript();
  }
}

TEST_F(HostileLinesTest, PlatformNameOnAbout) {
  for (const auto& c : kHostile) {
    SCOPED_TRACE(c.name);
    relaunch({.platformName = "p" + c.text});
    enter(6);
    run("scroll 100");  // the platform's row comes into view
    EXPECT_TRUE(has(dump(), "text \"osName : p" + c.escaped + "\""));
    EXPECT_TRUE(has(output(), "rowTitle.text  :\tosName : p" + c.plain));
    expectCleanTranscript();
  }
}

// A number from settings.json (another program, or a hand, may have written anything there).
TEST_F(HostileLinesTest, StoredNumbers) {
  for (const auto& c : kHostile) {
    if (!c.storable) continue;
    SCOPED_TRACE(c.name);
    relaunch({.stored = {{"iotSimNo", "1" + c.text}}});
    enter(2);
    EXPECT_TRUE(has(output(), "Control : iotSimNo = 1" + c.plain));
    run("switch r1 on");
    EXPECT_TRUE(has(output(), "Saving switchState & Sending SMS r1on to: 1" + c.plain));
    EXPECT_TRUE(has(output(), "@sms shown=yes to=\"1" + c.escaped + "\" body=\"r1on\""));
    enter(3);
    EXPECT_TRUE(has(output(), "mySettings : iotSimNo = 1" + c.plain));
    expectCleanTranscript();
  }
}

}  // namespace
}  // namespace veyrol
