// The SOS message from the Map screen: a read first, then the location text and the screen's
// own clock text to the number stored under locationSosNo, and "msg" when the sheet fails.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screens/map_fixture.h"

namespace veyrol {
namespace {

using test::MapFixture;

// Shares the stored number and the check of the recipient, so that each test only has to state the
// text it expects.
class MapSosTest : public MapFixture {
 protected:
  // The one message handed over since mark().
  std::string sentBody() {
    auto sent = newSms();
    // Zero or several messages end the test at once, since there would be no single body to
    // return; a wrong recipient is only recorded and the test goes on.
    if (sent.size() != 1) throw std::runtime_error(std::to_string(sent.size()) + " messages, not 1");
    EXPECT_EQ(sent[0].message.recipients, std::vector<std::string>{"+49 151 999 00"});
    return sent[0].message.body;
  }
  const test::LaunchOptions kNumber{.stored = {{"locationSosNo", "+49 151 999 00"}}};
};

TEST_F(MapSosTest, WithNothingKnownTheMessageCarriesAnEmptyLocationText) {
  enterMap(kNumber);
  // The clock reads 12:00:02 on arrival, as the tests that send at once show, so four more seconds
  // give the 12:00:06 expected below.
  advance(4000);
  run("tap SoS");
  EXPECT_EQ(sentBody(), "\nat : 12:00:06 hrs") << "the screen's own clock, as it last ticked";
  EXPECT_EQ(status(), "Veyrol Map");
}

// What the position source answers at the moment of the SOS, against the location text that must
// then lead the message.
struct AfterLocateCase {
  const char* name;
  const char* gpsAtSos;
  const char* body;
};
// A failing row is named by its case, not its bytes.
void PrintTo(const AfterLocateCase& c, std::ostream* os) { *os << c.name; }

class MapSosAfterLocateTest : public MapSosTest, public ::testing::WithParamInterface<AfterLocateCase> {};

// Locate first leaves a known fix of 5, 6 with its address. The SOS then reads again: a new fix of
// 7, 8 replaces that text entirely, whereas no fix or an error falls back to the earlier text with
// the address.
TEST_P(MapSosAfterLocateTest, TheFirstReadDecidesBetweenTheFixAndTheAddress) {
  launch(kNumber);
  runAll({"gps 5 6", "nearest house=\"1\" street=\"Quay\" city=\"Cork\" postal=\"T12\""});
  enter(4);
  run("tap Locate");
  advance(200);
  // The nearest-address answer has raised an alert by now, and it is closed before the screen is
  // touched again.
  run("alert OK");
  run(std::string("gps ") + GetParam().gpsAtSos);
  // Set right before the tap, so that sentBody counts this message alone.
  mark();
  run("tap SoS");
  EXPECT_EQ(sentBody(), std::string(GetParam().body) + "\nat : 12:00:02 hrs");
}

INSTANTIATE_TEST_SUITE_P(
    Reads, MapSosAfterLocateTest,
    ::testing::Values(AfterLocateCase{"ReadGivesAFix", "7 8", "Current location:\n7, 8"},
                      AfterLocateCase{"ReadFails", "none", "Latitude: 5, Longitude: 6,\nAddress: 1 Quay, Cork, T12"},
                      AfterLocateCase{"ReadErrs", "error \"off\"", "Latitude: 5, Longitude: 6,\nAddress: 1 Quay, Cork, T12"}),
    [](const ::testing::TestParamInfo<AfterLocateCase>& info) { return std::string(info.param.name); });

TEST_F(MapSosTest, TheFixIsWrittenBeforeTheMessageIsHandedOver) {
  launch(kNumber);
  enter(4);
  run("gps 9 10");
  // The observer runs during the hand-over, so its expectations see the record as it is at that
  // moment. Checked after the tap, a record written too late would pass.
  engine().sms().setObserver([](const platform::SmsMessage&) {
    EXPECT_EQ(locationRecord().currentLatitude, 9);
    EXPECT_EQ(locationRecord().currentLongitude, 10);
  });
  mark();
  run("tap SoS");
  EXPECT_EQ(sentBody(), "Current location:\n9, 10\nat : 12:00:02 hrs");
  EXPECT_EQ(status(), "Current location:\n9, 10");
}

TEST_F(MapSosTest, WhenTheSheetCannotOpenTheAlertComesThenMsg) {
  launch({.sms = false, .stored = {{"locationSosNo", "+49 151 999 00"}}});
  enter(4);
  mark();
  run("tap SoS");
  // The attempt is still handed over and counted although the sheet can't open, so a count of one
  // is no proof that a message went out.
  EXPECT_EQ(newSms().size(), 1u);
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].title, "Alert!");
  EXPECT_EQ(alerts()[0].message, "SMS not supported/setup on this device.");
  EXPECT_EQ(status(), "msg");
}

TEST_F(MapSosTest, EveryReleaseSendsAndTheNumberIsReadOnEntry) {
  enterMap(kNumber);
  run("tap SoS");
  run("tap SoS");
  EXPECT_EQ(newSms().size(), 2u);
  // A number changed meanwhile is used from the next entry on.
  store::SettingsStore settings{store::KeyValueFileStore(documents())};
  // Written through a second store on the same documents folder while the screen is open. The tap
  // below must still use the old number, since the screen took its copy on entry.
  settings.writeValue("locationSosNo", "110");
  mark();
  run("tap SoS");
  ASSERT_EQ(newSms().size(), 1u);
  EXPECT_EQ(newSms()[0].message.recipients, std::vector<std::string>{"+49 151 999 00"});
  enter(1);
  enter(4);
  mark();
  run("tap SoS");
  ASSERT_EQ(newSms().size(), 1u);
  EXPECT_EQ(newSms()[0].message.recipients, std::vector<std::string>{"110"});
}

TEST_F(MapSosTest, TheGeocodersDirectionControlsNeverReachTheMessage) {
  launch(kNumber);
  // Right-to-left override and isolates in the answer: shown as they come they would turn the
  // street into "Main 1" on the recipient's screen.
  platform::NearestAddressResult answer;
  // The literal is split because a hex escape takes in every hex digit that follows: joined up,
  // the 1 of the house number would become part of the escape.
  answer.address.houseNumber = "\xE2\x80\xAE" "1 niaM\xE2\x80\xAC";
  answer.address.street = "\xE2\x81\xA7Quay\xE2\x81\xA9";
  answer.address.city = "Co\xE2\x80\xABrk";
  answer.address.postalCode = "T12\xE2\x80\xAA\xE2\x80\xAD\xE2\x81\xA6\xE2\x81\xA8";
  geocoder().setNearest(answer);
  run("gps 5 6");
  enter(4);
  run("tap Locate");
  advance(200);
  run("alert OK");
  // Without a fix the SOS falls back to the text holding the geocoder's address, which is the text
  // this test needs in the message.
  run("gps none");
  mark();
  run("tap SoS");
  // Only the controls are dropped. The letters keep the order in which they came, so "1 niaM" is
  // expected and not "1 Main".
  const std::string address = "Latitude: 5, Longitude: 6,\nAddress: 1 niaM Quay, Cork, T12";
  EXPECT_EQ(sentBody(), address + "\nat : 12:00:02 hrs");
  EXPECT_EQ(status(), address);
}

// Control characters from the geocoder: a receiver decoding the body to a C string would lose
// everything after a NUL, the clock text with it.
TEST_F(MapSosTest, OnlyPrintableTextFromTheGeocoderReachesTheMessageAlertAndStatus) {
  launch(kNumber);
  platform::NearestAddressResult answer;
  answer.address.houseNumber = std::string("1\0", 2);
  answer.address.street = "Qu\aay\r\x1b[2J\x7f";
  answer.address.city = "Co\xC2\x9B" "rk\xE2\x80\xA8@sms";
  answer.address.postalCode = "T12\xE2\x80\xA9\xFF";
  geocoder().setNearest(answer);
  run("gps 5 6");
  enter(4);
  run("tap Locate");
  advance(200);
  const std::string address = "Latitude: 5, Longitude: 6,\nAddress: 1 Quay [2J, Cork @sms, T12 \xEF\xBF\xBD";
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].message, address);
  run("alert OK");
  run("gps none");
  mark();
  run("tap SoS");
  EXPECT_EQ(sentBody(), address + "\nat : 12:00:02 hrs");
  EXPECT_EQ(status(), address);
}

TEST_F(MapSosTest, AnErrorFromTheGeocoderIsShownPrintableAndCut) {
  launch(kNumber);
  platform::NearestAddressResult answer;
  answer.isError = true;
  answer.errorMessage = "bad\x1b[31m\nnews" + std::string(5000, '!');
  geocoder().setNearest(answer);
  run("gps 5 6");
  enter(4);
  run("tap Locate");
  advance(200);
  const std::string shown = "bad[31m news" + std::string(287, '!') + "\xE2\x80\xA6";
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].message, shown);
  EXPECT_EQ(status(), shown);
}

// A street name of megabytes is cut where it is shown and sent, so nothing lays it out whole.
TEST_F(MapSosTest, ALongAddressPartIsCutWithAnEllipsis) {
  launch(kNumber);
  platform::NearestAddressResult answer;
  answer.address.street = std::string(1'900'000, 'S');
  answer.address.city = "Cork";
  geocoder().setNearest(answer);
  run("gps 5 6");
  enter(4);
  run("tap Locate");
  advance(200);
  const std::string address =
      "Latitude: 5, Longitude: 6,\nAddress:  " + std::string(299, 'S') + "\xE2\x80\xA6, Cork, ";
  ASSERT_EQ(alerts().size(), 1u);
  EXPECT_EQ(alerts()[0].message, address);
  run("alert OK");
  run("gps none");
  mark();
  run("tap SoS");
  EXPECT_EQ(sentBody(), address + "\nat : 12:00:02 hrs");
}

TEST_F(MapSosTest, TheOwnersTypedAddressKeepsItsDirectionControls) {
  enterMap(kNumber);
  const std::string typed = "\xE2\x80\xAB" "Quay 1\xE2\x80\xAC";
  // Text typed by the owner isn't filtered as the geocoder's is: the same bytes must show in the
  // status line and go out in the search.
  enterAddress(typed);
  EXPECT_EQ(status(), typed);
  ASSERT_EQ(geocoder().requests().size(), 1u);
  EXPECT_EQ(geocoder().requests()[0].text, typed) << "the search asks for what was typed";
}

}  // namespace
}  // namespace veyrol
