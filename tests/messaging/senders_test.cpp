// Handing messages to the compose sheet: the recipient as stored, what each sender stores
// before it asks, the failure alert, and the console lines on the way.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/console.h"
#include "engines/headless/headless_engine.h"
#include "messaging/senders.h"
#include "messaging/sms_request.h"
#include "store/settings_store.h"
#include "tests/support/files.h"
#include "tests/support/headless_rig.h"
#include "tests/support/temp_dir.h"

namespace veyrol {
namespace {

using messaging::sendParkingNotice;
using messaging::sendRelayCommand;
using messaging::sendSosMessage;
using messaging::sendStartingNotice;
using nlohmann::json;
using test::fileJson;
using test::TempDir;

// Runs the message senders against a headless engine and checks what reaches the compose sheet,
// settings.json, the alerts and the console. A call goes from a sender through the channel to the
// engine, which records the request, while a console sink copies each line into the same engine.
// The fixture writes to a temporary directory, and the checks on stored state read the file
// itself, so a value held in memory alone does not pass. Console sink and diagnostic switch are
// process-wide, so the constructor sets both. Tables of cases share one fixture, so each row
// measures from a count taken before its call.
class SendersTest : public ::testing::Test {
 protected:
  // The sink and the observer capture this, so they read the fixture's members at the time of the
  // call. Diagnostic output starts on, and a test that needs it off switches it itself. The
  // defaults are registered last, with the sink already in place.
  SendersTest() : rig(config(dir)), settings(store::KeyValueFileStore(dir.path())) {
    setConsoleSink([this](std::string_view line) { rig.engine.console().writeLine(line); });
    setDiagnosticOutput(true);
    // Notes what settings.json holds at the moment the compose sheet is asked for.
    rig.engine.sms().setObserver(
        [this](const platform::SmsMessage&) { settingsAtRequest.push_back(fileJson(dir.path() / "settings.json")); });
    for (const auto& [key, value] : store::settingsDefaults()) settings.registerDefault(key, value);
  }
  // The sink outlives the fixture unless it is replaced, and its lambda points into this object;
  // the empty sink cuts that tie before the members go.
  ~SendersTest() override { setConsoleSink({}); }

  static headless::HeadlessConfig config(const TempDir& d) {
    headless::HeadlessConfig c;
    c.documentsDirectory = d.path();
    c.assetDirectory = VEYROL_ASSET_DIR;
    return c;
  }
  // Reads the file anew on each call. A key that is absent gives a JSON null, which equals neither
  // false nor a number, so a missing write cannot pass for a stored false. The file must hold an
  // object by then, since value() throws on other kinds.
  json stored(const std::string& key) const { return fileJson(dir.path() / "settings.json").value(key, json()); }
  // A reference to the live list, so a test that wants only the new lines notes the size first and
  // copies from there.
  const std::vector<std::string>& console() const { return rig.engine.consoleLines(); }

  // Declaration order matters: members are built from top to bottom, and rig and settings take
  // their paths from dir. engine and runtime are references into rig, and channel is built from
  // runtime, so rig must stay above all three. Destruction runs in reverse, so dir goes last.
  TempDir dir{"veyrol-senders"};
  test::HeadlessRig rig;
  headless::HeadlessEngine& engine = rig.engine;
  display::Runtime& runtime = rig.runtime;
  messaging::SmsChannel channel{runtime.sms(), runtime.alerts()};
  store::SettingsStore settings;
  // One entry for each request, taken while the request is being made; it shows what was on disk
  // at that point and not merely after the sender returned.
  std::vector<json> settingsAtRequest;
};

// The text must never pass through a number on its way: 007 would come back as 7, and the plus and
// the blanks would be lost.
TEST_F(SendersTest, RecipientIsExactlyTheStoredText) {
  // The last row stores a JSON null, which must read as the same empty recipient as a stored empty
  // text.
  const struct {
    const char* name;
    json stored;
    std::string recipient;
  } cases[] = {
      {"leading plus and blanks", "+49 170 1234", "+49 170 1234"},
      {"leading zeros", "007", "007"},
      {"blanks between digits", "0 1 2", "0 1 2"},
      {"dashes", "0170-123-45", "0170-123-45"},
      {"fifteen digits", "123456789012345", "123456789012345"},
      {"sixteen digits", "1234567890123456", "1234567890123456"},
      {"stored empty", "", ""},
      {"never set", nullptr, ""},
  };
  for (const char* key : {"iotSimNo", "parkingUpdateNo", "locationSosNo"}) {
    for (const auto& c : cases) {
      settings.writeValue(key, c.stored);
      EXPECT_EQ(messaging::recipientText(settings, key), c.recipient) << key << ": " << c.name;
    }
  }
  // None of the 24 readings, three keys by eight rows, may leave a line; a null counts as not set
  // and is not reported as a wrong kind.
  EXPECT_TRUE(console().empty());
}

// Only a hand-edited file holds another kind of value under a number's key: none of them is a
// number to send to, so each reads as not set, and the console says which key held what.
TEST_F(SendersTest, ARecipientThatIsNotATextReadsAsNotSet) {
  // The kinds are JSON type names, so 1e300 and 491701234 are both plain "number". The doubled
  // braces of the last row make an object, because a list of pairs that each start with a string
  // is read as keys and values.
  const struct {
    const char* name;
    json stored;
    const char* kind;
  } cases[] = {
      {"huge number", 1e300, "number"},
      {"whole number", 491701234, "number"},
      {"boolean", true, "boolean"},
      {"list", json::array({"+49", "170"}), "array"},
      {"record", json{{"n", "+49"}}, "object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = console().size();
    settings.writeValue("iotSimNo", c.stored);
    EXPECT_EQ(messaging::recipientText(settings, "iotSimNo"), "");
    // Compares the whole run of new lines, so a second line fails as surely as a missing one.
    EXPECT_EQ(std::vector<std::string>(console().begin() + before, console().end()),
              std::vector<std::string>{std::string("Settings : iotSimNo holds ") + c.kind +
                                       ", not a text; read as not set"});
  }
}

TEST_F(SendersTest, RequestCarriesOneRecipientAndTheBody) {
  for (const std::string recipient : {"+49 170 1234", ""}) {
    settingsAtRequest.clear();
    std::size_t before = engine.smsRequests().size();
    EXPECT_TRUE(messaging::SmsRequest(channel, recipient, "r1on"));
    EXPECT_EQ(engine.smsRequests().size(), before + 1);
    // Goes on to the next row instead of ending the test, and keeps back() from being called on a
    // list that may be empty.
    if (engine.smsRequests().size() != before + 1) continue;  // the rest of this row depends on it
    const auto& sms = engine.smsRequests().back();
    EXPECT_EQ(sms.message.recipients, std::vector<std::string>{recipient});
    EXPECT_EQ(sms.message.body, "r1on");
  }
  EXPECT_TRUE(rig.openAlerts().empty()) << "an empty recipient is no failure of the sheet";
}

TEST_F(SendersTest, EachSenderStoresBeforeItAsksForTheSheet) {
  messaging::NoticeContext context{"09:05:00 hrs", "48.1374", "11.5755"};
  // The relay number makes both the key and the body: relay 2 switched on stores true under r2 and
  // sends "r2on". The two notices join the coordinates differently, with a blank before the comma
  // in the starting notice alone, and the bodies are compared to the character.
  const struct {
    const char* name;
    std::function<bool()> send;
    const char* key;
    json value;
    std::string recipient, body;
  } cases[] = {
      {"parking notice", [&] { return sendParkingNotice(channel, settings, -2, context, "+49 1"); }, "parkingLevel",
       -2, "+49 1", "Parked at Level -2 at 09:05:00 hrs\nLocation : 48.1374, 11.5755"},
      {"relay on", [&] { return sendRelayCommand(channel, settings, 2, true, "007"); }, "r2", true, "007", "r2on"},
      {"relay off", [&] { return sendRelayCommand(channel, settings, 4, false, "007"); }, "r4", false, "007", "r4off"},
      {"starting notice", [&] { return sendStartingNotice(channel, settings, true, context, "+49 1"); }, "S", true,
       "+49 1", "Starting at 09:05:00 hrs\nfrom Location : 48.1374 , 11.5755"},
  };
  for (const auto& c : cases) {
    // Emptied for each row so that entry 0 below belongs to this call.
    settingsAtRequest.clear();
    std::size_t before = engine.smsRequests().size();
    EXPECT_TRUE(c.send()) << c.name;
    EXPECT_EQ(settingsAtRequest.size(), 1u) << c.name;
    if (settingsAtRequest.size() != 1u) continue;  // the rest of this row depends on it
    EXPECT_EQ(settingsAtRequest[0].value(c.key, json()), c.value) << c.name << ": stored before the request";
    EXPECT_EQ(engine.smsRequests().size(), before + 1) << c.name;
    if (engine.smsRequests().size() != before + 1) continue;  // the rest of this row depends on it
    EXPECT_EQ(engine.smsRequests().back().message.recipients, std::vector<std::string>{c.recipient}) << c.name;
    EXPECT_EQ(engine.smsRequests().back().message.body, c.body) << c.name;
  }
}

TEST_F(SendersTest, StartOffStoresFalseAndSendsNothing) {
  messaging::NoticeContext context{"09:05:00 hrs"};
  // Starts from true, so the false found afterwards must have been written by the call.
  settings.writeValue("S", true);
  // False here means that no message was asked for; it is not a failure, and so no alert may be
  // open either.
  EXPECT_FALSE(sendStartingNotice(channel, settings, false, context, "+49 1"));
  EXPECT_EQ(stored("S"), json(false));
  EXPECT_TRUE(engine.smsRequests().empty());
  EXPECT_TRUE(rig.openAlerts().empty());
  for (const auto& line : console()) EXPECT_EQ(line.find("Sending SMS"), std::string::npos) << line;
}

TEST_F(SendersTest, SheetThatCannotBeShownGivesTheAlertAndKeepsWhatWasStored) {
  for (bool diagnostics : {true, false}) {
    SCOPED_TRACE(diagnostics ? "diagnostic output on" : "diagnostic output off");
    setDiagnosticOutput(diagnostics);
    engine.setSmsAvailable(false);
    std::size_t consoleBefore = console().size();
    EXPECT_FALSE(sendRelayCommand(channel, settings, 3, true, "007"));
    EXPECT_EQ(stored("r3"), json(true)) << "the switch keeps the position the owner gave it";

    EXPECT_EQ(rig.openAlerts().size(), 1u);
    if (rig.openAlerts().size() != 1u) continue;  // the rest of this row depends on it
    const auto alert = rig.openAlerts().back();
    EXPECT_EQ(alert.title, "Alert!");
    EXPECT_EQ(alert.message, "SMS not supported/setup on this device.");
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    // Closing the alert also readies the next round, which again expects exactly one to be open.
    EXPECT_TRUE(engine.alerts().press("OK"));
    EXPECT_TRUE(rig.openAlerts().empty());
    EXPECT_EQ(stored("r3"), json(true)) << "dismissing the alert undoes nothing";

    std::vector<std::string> lines(console().begin() + static_cast<std::ptrdiff_t>(consoleBefore), console().end());
    int failureLines = 0;
    // Each exact match adds one. The console text differs from the alert's in its capital N and
    // its missing full stop, so the two are not interchangeable.
    for (const auto& line : lines) failureLines += line == "SMS Not supported/setup on this device";
    EXPECT_EQ(failureLines, diagnostics ? 1 : 0);

    // Puts the switch back to false, so that the true expected in the second round comes from that
    // round's call.
    settings.writeValue("r3", false);
  }
}

TEST_F(SendersTest, ParkingLevelStaysStoredWhenTheSheetFails) {
  engine.setSmsAvailable(false);
  EXPECT_FALSE(sendParkingNotice(channel, settings, 5, {"09:05:00 hrs"}, ""));
  EXPECT_EQ(stored("parkingLevel"), json(5));
  EXPECT_EQ(rig.openAlerts().size(), 1u);
}

TEST_F(SendersTest, AStateTheFileDoesNotTakeIsSaidAndTheMessageStillGoes) {
  messaging::NoticeContext context{"09:05:00 hrs"};
  const struct {
    const char* name;
    std::function<bool()> send;
    std::string line, message;
  } cases[] = {
      {"parking level", [&] { return sendParkingNotice(channel, settings, -2, context, "+49 1"); },
       "Could not save parkingLevel in settings.json : settings.json is read-only",
       "Parking level -2 could not be saved: settings.json is read-only"},
      {"relay on", [&] { return sendRelayCommand(channel, settings, 2, true, "007"); },
       "Could not save r2 in settings.json : settings.json is read-only",
       "R2 on could not be saved: settings.json is read-only"},
      {"relay off", [&] { return sendRelayCommand(channel, settings, 4, false, "007"); },
       "Could not save r4 in settings.json : settings.json is read-only",
       "R4 off could not be saved: settings.json is read-only"},
      {"starting notice", [&] { return sendStartingNotice(channel, settings, true, context, "+49 1"); },
       "Could not save S in settings.json : settings.json is read-only",
       "Start on could not be saved: settings.json is read-only"},
  };
  // Read-only by its own mode, which keeps it for root too.
  const std::filesystem::path file = dir.path() / "settings.json";
  // Replaces the whole mode, leaving just the owner's right to read. The file must already exist,
  // as this call throws on a missing one.
  std::filesystem::permissions(file, std::filesystem::perms::owner_read);
  const json before = fileJson(file);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t consoleBefore = console().size();
    const std::size_t smsBefore = engine.smsRequests().size();
    EXPECT_TRUE(c.send()) << "the message is the owner's to send";
    EXPECT_EQ(engine.smsRequests().size(), smsBefore + 1);
    const std::vector<std::string> lines(console().begin() + static_cast<std::ptrdiff_t>(consoleBefore),
                                         console().end());
    // Searches instead of comparing the full list, because the sender's other lines are written to
    // the console during the same call.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end());
    const auto alerts = rig.openAlerts();
    EXPECT_EQ(alerts.size(), 1u);
    if (alerts.size() != 1u) continue;  // the rest of this row depends on it
    EXPECT_EQ(alerts.back().title, "Not saved");
    EXPECT_EQ(alerts.back().message, c.message);
    EXPECT_EQ(alerts.back().buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(engine.alerts().press("OK"));
  }
  // After four refused writes the content is what it was before the first.
  EXPECT_EQ(fileJson(file), before);
}

TEST_F(SendersTest, ConsoleLinesAlwaysAndOnlyWithDiagnosticOutput) {
  messaging::NoticeContext context{"09:05:00 hrs"};
  const std::string parkingBody = "Parked at Level -2 at 09:05:00 hrs\nLocation : , ";
  const std::string sosBody = "\nat : 09:05:00 hrs";
  // Each row lists its lines in order for both settings of the switch. For the parking notice,
  // diagnostic output puts one line before the stored-level line and the message body after it.
  // The context has a time but no coordinates, hence the bare comma after "Location : ".
  const struct {
    const char* name;
    std::function<void()> send;
    std::vector<std::string> always, withDiagnostics;
  } cases[] = {
      {"parking notice",
       [&] { sendParkingNotice(channel, settings, -2, context, "+49 1"); },
       {"Inside Segmented Control Listener : Parking Level Stored = -2"},
       {"event.target.segmentNumber is : -2", "Inside Segmented Control Listener : Parking Level Stored = -2",
        parkingBody + "\n"}},
      {"relay command",
       [&] { sendRelayCommand(channel, settings, 1, false, "+49 170 1234"); },
       {"Saving switchState & Sending SMS r1off to: +49 170 1234"},
       {"Inside onOffSwitchListener for switch : r1", "Saving switchState & Sending SMS r1off to: +49 170 1234"}},
      {"starting notice on",
       [&] { sendStartingNotice(channel, settings, true, context, "+49 1"); },
       {"Saving switchState & Sending SMS Starting at 09:05:00 hrs\n to: +49 1"},
       {"Inside onOffSwitchSListener\nswitch.isOn = true",
        "Saving switchState & Sending SMS Starting at 09:05:00 hrs\n to: +49 1"}},
      {"starting notice off",
       [&] { sendStartingNotice(channel, settings, false, context, "+49 1"); },
       {},
       {"Inside onOffSwitchSListener\nswitch.isOn = false"}},
      {"SOS message",
       [&] { sendSosMessage(channel, "", "09:05:00 hrs", "112"); },
       {},
       {"Sending SMS \n" + sosBody + "\n"}},
  };
  for (const auto& c : cases) {
    for (bool diagnostics : {false, true}) {
      setDiagnosticOutput(diagnostics);
      std::size_t before = console().size();
      c.send();
      std::vector<std::string> lines(console().begin() + static_cast<std::ptrdiff_t>(before), console().end());
      EXPECT_EQ(lines, diagnostics ? c.withDiagnostics : c.always) << c.name << (diagnostics ? ", on" : ", off");
    }
  }
  // The two checks below look at the last request, which comes from the SOS row; its empty text
  // leaves a body that begins with the line break.
  ASSERT_FALSE(engine.smsRequests().empty());
  EXPECT_EQ(engine.smsRequests().back().message.body, sosBody);
  EXPECT_EQ(engine.smsRequests().back().message.recipients, std::vector<std::string>{"112"});
}

TEST_F(SendersTest, LevelLineIsWrittenAfterTheLevelIsStored) {
  json levelWhenWritten;
  // Takes the place of the fixture's sink, so console() gains no lines from here on. The file is
  // read from within the write of the line; had the line come before the store, the level read
  // would not be 3.
  setConsoleSink([&](std::string_view line) {
    if (line.starts_with("Inside Segmented Control Listener")) levelWhenWritten = stored("parkingLevel");
  });
  sendParkingNotice(channel, settings, 3, {"09:05:00 hrs"}, "");
  EXPECT_EQ(levelWhenWritten, json(3));
}

}  // namespace
}  // namespace veyrol
