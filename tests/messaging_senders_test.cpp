// Handing messages to the compose sheet: the recipient as stored, what each sender stores
// before it asks, the failure alert, and the console lines on the way.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/console.h"
#include "messaging/senders.h"
#include "messaging/sms_request.h"
#include "platform/headless/headless_engine.h"
#include "store/settings_store.h"
#include "test_app_fixture.h"

namespace veyrol {
namespace {

using messaging::sendParkingNotice;
using messaging::sendRelayCommand;
using messaging::sendSosMessage;
using messaging::sendStartingNotice;
using nlohmann::json;
using testing::AppTempDir;
using testing::fileJson;

// Notes what settings.json holds at the moment the compose sheet is asked for.
class WitnessEngine : public headless::HeadlessEngine {
 public:
  explicit WitnessEngine(headless::HeadlessConfig config) : HeadlessEngine(std::move(config)) {}
  // Takes the snapshot first and then passes the message on, so the engine still logs the request
  // and answers whether the sheet was shown. A sheet that cannot be shown leaves a snapshot too.
  bool showSmsComposer(const platform::SmsMessage& message) override {
    settingsAtRequest.push_back(fileJson(documentsDirectory() / "settings.json"));
    return HeadlessEngine::showSmsComposer(message);
  }
  std::vector<json> settingsAtRequest;
};

// The engine stands in for the whole device here: the senders get it directly, it shows the sheet
// and the alerts, and it collects the console lines through the sink. Settings go to the same
// temporary directory that the engine uses for its documents, which is what lets the snapshots see
// them.
class SendersTest : public ::testing::Test {
 protected:
  SendersTest() : engine(config(dir)), settings(KeyValueFileStore(dir.path())) {
    // The reset comes before the sink is set, so it cannot undo the setup that follows.
    testing::resetGlobalState();
    setConsoleSink([this](std::string_view line) { engine.writeConsole(line); });
    for (const auto& [key, value] : settingsDefaults()) settings.registerDefault(key, value);
  }
  // The sink's lambda points to this engine, so the process-wide state is reset before the members
  // are destroyed.
  ~SendersTest() override { testing::resetGlobalState(); }

  static headless::HeadlessConfig config(const AppTempDir& d) {
    headless::HeadlessConfig c;
    c.documentsDirectory = d.path();
    c.assetDirectory = VEYROL_ASSET_DIR;
    return c;
  }
  // Parses the file at each call, so it sees only what has been written to disk. A key that is
  // absent comes back as JSON null.
  json stored(const std::string& key) const { return fileJson(dir.path() / "settings.json").value(key, json()); }
  const std::vector<std::string>& console() const { return engine.consoleLines(); }

  // Built first and destroyed last, since the engine and the settings both take their path from
  // it.
  AppTempDir dir;
  WitnessEngine engine;
  SettingsStore settings;
};

TEST_F(SendersTest, RecipientIsExactlyTheStoredText) {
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
      // Each row overwrites the key, so the last one turns a stored text back into JSON null, and
      // that must read as "".
      settings.writeValue(key, c.stored);
      EXPECT_EQ(messaging::recipientText(settings, key), c.recipient) << key << ": " << c.name;
    }
  }
}

TEST_F(SendersTest, RequestCarriesOneRecipientAndTheBody) {
  for (const std::string recipient : {"+49 170 1234", ""}) {
    engine.settingsAtRequest.clear();
    // Requests pile up over both passes, so the check is for one more than before.
    std::size_t before = engine.smsRequests().size();
    EXPECT_TRUE(messaging::SmsRequest(engine, recipient, "r1on"));
    // Fatal, because calling back() on an empty log would be undefined behaviour.
    ASSERT_EQ(engine.smsRequests().size(), before + 1);
    const auto& sms = engine.smsRequests().back();
    EXPECT_EQ(sms.message.recipients, std::vector<std::string>{recipient});
    EXPECT_EQ(sms.message.body, "r1on");
  }
  EXPECT_TRUE(engine.openAlerts().empty()) << "an empty recipient is no failure of the sheet";
}

// Covers the four sends that keep a state. The value checked is the one in the snapshot, for
// example r4 already false when the sheet is asked for with "r4off".
TEST_F(SendersTest, EachSenderStoresBeforeItAsksForTheSheet) {
  messaging::NoticeContext context{"09:05:00 hrs", "48.1374", "11.5755"};
  const struct {
    const char* name;
    std::function<bool()> send;
    const char* key;
    json value;
    std::string recipient, body;
  } cases[] = {
      {"parking notice", [&] { return sendParkingNotice(engine, settings, -2, context, "+49 1"); }, "parkingLevel",
       -2, "+49 1", "Parked at Level -2 at 09:05:00 hrs\nLocation : 48.1374, 11.5755"},
      {"relay on", [&] { return sendRelayCommand(engine, settings, 2, true, "007"); }, "r2", true, "007", "r2on"},
      {"relay off", [&] { return sendRelayCommand(engine, settings, 4, false, "007"); }, "r4", false, "007", "r4off"},
      {"starting notice", [&] { return sendStartingNotice(engine, settings, true, context, "+49 1"); }, "S", true,
       "+49 1", "Starting at 09:05:00 hrs\nfrom Location : 48.1374 , 11.5755"},
  };
  for (const auto& c : cases) {
    // Cleared for each row, so index 0 is the snapshot of this send.
    engine.settingsAtRequest.clear();
    std::size_t before = engine.smsRequests().size();
    EXPECT_TRUE(c.send()) << c.name;
    ASSERT_EQ(engine.settingsAtRequest.size(), 1u) << c.name;
    EXPECT_EQ(engine.settingsAtRequest[0].value(c.key, json()), c.value) << c.name << ": stored before the request";
    ASSERT_EQ(engine.smsRequests().size(), before + 1) << c.name;
    EXPECT_EQ(engine.smsRequests().back().message.recipients, std::vector<std::string>{c.recipient}) << c.name;
    EXPECT_EQ(engine.smsRequests().back().message.body, c.body) << c.name;
  }
}

TEST_F(SendersTest, StartOffStoresFalseAndSendsNothing) {
  messaging::NoticeContext context{"09:05:00 hrs"};
  // With true in the file first, a sender that stored nothing would be caught.
  settings.writeValue("S", true);
  EXPECT_FALSE(sendStartingNotice(engine, settings, false, context, "+49 1"));
  EXPECT_EQ(stored("S"), json(false));
  EXPECT_TRUE(engine.smsRequests().empty());
  EXPECT_TRUE(engine.openAlerts().empty());
  for (const auto& line : console()) EXPECT_EQ(line.find("Sending SMS"), std::string::npos) << line;
}

// Runs the same failure with diagnostics on and off. The stored switch and the alert must be the
// same in both passes, and only the console line on the failure may come and go.
TEST_F(SendersTest, SheetThatCannotBeShownGivesTheAlertAndKeepsWhatWasStored) {
  for (bool diagnostics : {true, false}) {
    SCOPED_TRACE(diagnostics ? "diagnostic output on" : "diagnostic output off");
    setDiagnosticOutput(diagnostics);
    engine.setSmsAvailable(false);
    std::size_t consoleBefore = console().size();
    EXPECT_FALSE(sendRelayCommand(engine, settings, 3, true, "007"));
    EXPECT_EQ(stored("r3"), json(true)) << "the switch keeps the position the owner gave it";

    ASSERT_EQ(engine.openAlerts().size(), 1u);
    // Read in full before the button is pressed, since pressing OK takes the alert off the open
    // list.
    const auto& alert = engine.openAlerts().back();
    EXPECT_EQ(alert.title, "Alert!");
    EXPECT_EQ(alert.message, "SMS not supported/setup on this device.");
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
    EXPECT_TRUE(engine.pressAlertButton("OK"));
    EXPECT_TRUE(engine.openAlerts().empty());
    EXPECT_EQ(stored("r3"), json(true)) << "dismissing the alert undoes nothing";

    // Copies just the lines written since consoleBefore, so the second pass does not count the
    // failure line of the first.
    std::vector<std::string> lines(console().begin() + static_cast<std::ptrdiff_t>(consoleBefore), console().end());
    int failureLines = 0;
    for (const auto& line : lines) failureLines += line == "SMS Not supported/setup on this device";
    EXPECT_EQ(failureLines, diagnostics ? 1 : 0);

    // Without this, r3 would still be true from the first pass and the second could not show that
    // the sender stores it.
    settings.writeValue("r3", false);
  }
}

TEST_F(SendersTest, ParkingLevelStaysStoredWhenTheSheetFails) {
  engine.setSmsAvailable(false);
  // The level is kept although the result is false, and the one alert is about the sheet, not the
  // empty recipient.
  EXPECT_FALSE(sendParkingNotice(engine, settings, 5, {"09:05:00 hrs"}, ""));
  EXPECT_EQ(stored("parkingLevel"), json(5));
  EXPECT_EQ(engine.openAlerts().size(), 1u);
}

TEST_F(SendersTest, ConsoleLinesAlwaysAndOnlyWithDiagnosticOutput) {
  messaging::NoticeContext context{"09:05:00 hrs"};
  const std::string parkingBody = "Parked at Level -2 at 09:05:00 hrs\nLocation : , ";
  const std::string sosBody = "\nat : 09:05:00 hrs";
  const struct {
    const char* name;
    std::function<void()> send;
    // Both lists are complete outputs in order. Diagnostic lines may come before or after a line
    // that is always written: for parking, the segment number precedes it and the body follows.
    std::vector<std::string> always, withDiagnostics;
  } cases[] = {
      {"parking notice",
       [&] { sendParkingNotice(engine, settings, -2, context, "+49 1"); },
       {"Inside Segmented Control Listener : Parking Level Stored = -2"},
       {"event.target.segmentNumber is : -2", "Inside Segmented Control Listener : Parking Level Stored = -2",
        parkingBody + "\n"}},
      {"relay command",
       [&] { sendRelayCommand(engine, settings, 1, false, "+49 170 1234"); },
       {"Saving switchState & Sending SMS r1off to: +49 170 1234"},
       {"Inside onOffSwitchListener for switch : r1", "Saving switchState & Sending SMS r1off to: +49 170 1234"}},
      {"starting notice on",
       [&] { sendStartingNotice(engine, settings, true, context, "+49 1"); },
       {"Saving switchState & Sending SMS Starting at 09:05:00 hrs\n to: +49 1"},
       {"Inside onOffSwitchSListener\nswitch.isOn = true",
        "Saving switchState & Sending SMS Starting at 09:05:00 hrs\n to: +49 1"}},
      {"starting notice off",
       [&] { sendStartingNotice(engine, settings, false, context, "+49 1"); },
       {},
       {"Inside onOffSwitchSListener\nswitch.isOn = false"}},
      {"SOS message",
       [&] { sendSosMessage(engine, "", "09:05:00 hrs", "112"); },
       {},
       {"Sending SMS \n" + sosBody + "\n"}},
  };
  for (const auto& c : cases) {
    // Each sender runs twice with the same values, so the second run stores a state that has not
    // changed and must still write its lines.
    for (bool diagnostics : {false, true}) {
      setDiagnosticOutput(diagnostics);
      std::size_t before = console().size();
      c.send();
      std::vector<std::string> lines(console().begin() + static_cast<std::ptrdiff_t>(before), console().end());
      EXPECT_EQ(lines, diagnostics ? c.withDiagnostics : c.always) << c.name << (diagnostics ? ", on" : ", off");
    }
  }
  // The SOS row comes last in the table, so the newest request is its own, with 112 as the only
  // recipient.
  ASSERT_FALSE(engine.smsRequests().empty());
  EXPECT_EQ(engine.smsRequests().back().message.body, sosBody);
  EXPECT_EQ(engine.smsRequests().back().message.recipients, std::vector<std::string>{"112"});
}

TEST_F(SendersTest, LevelLineIsWrittenAfterTheLevelIsStored) {
  json levelWhenWritten;
  // Checks the order inside the sender from the console side: the file is read at the moment the
  // line is written, so a level stored only afterwards would not be seen.
  setConsoleSink([&](std::string_view line) {
    if (line.starts_with("Inside Segmented Control Listener")) levelWhenWritten = stored("parkingLevel");
  });
  sendParkingNotice(engine, settings, 3, {"09:05:00 hrs"}, "");
  EXPECT_EQ(levelWhenWritten, json(3));
}

}  // namespace
}  // namespace veyrol
