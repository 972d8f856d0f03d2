// The core's way to the map services: each request is reported as an event (written here in
// the driver's lines), a platform without a service answers as one that cannot serve (later, for lookups),
// and the headless lookups answer 200 ms of engine time later unless cancelled.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/event_lines.h"
#include "runtime/map_services.h"
#include "tests/support/headless_rig.h"

namespace veyrol {
namespace {

using platform::AddressSearchResult;
using platform::NearestAddressResult;

// Sends map, lookup, location and keyboard requests through a headless rig and checks the event
// lines and the answers that come back. Traced turns each event into a line as it is reported; its
// listener holds the object's own address, so it must stay where it was built while events arrive.
// The lookup tests move engine time by hand, because an answer arrives only when time is advanced
// and only while the handle from the request is still held.
struct Traced {
  explicit Traced(display::Runtime& runtime) {
    runtime.events().setListener([this](const display::TraceEvent& e) { lines.push_back(script::eventLine(e)); });
  }
  std::vector<std::string> lines;
};

TEST(MapServicesTest, EveryRequestWritesItsLineInTheNumberForm) {
  test::HeadlessRig rig;
  Traced traced(rig.runtime);
  {
    // The map handle lives in this inner block, and its end is what writes the removed line. That
    // line therefore comes after the keyboard line, and the location service, running while the
    // map exists, has stopped by the check that follows.
    auto map = display::MapViewHandle::create(rig.runtime, {0, 0, 100, 100});
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(rig.engine.location().running());
    map->setMapType(platform::MapType::Hybrid);
    map->centerOn(-0.5, 1e-05);
    (void)map->addMarker(12.345678901234567, -179.99, {});
    // Refusal starts here, so the marker above is reported and the next one leaves no trace in the
    // list.
    rig.engine.maps().refuseMarkers("no");
    (void)map->addMarker(1, 1, {});  // refused: no line
    auto a = display::lookUpNearestAddress(rig.runtime, 48.1374, 11.5755, [](const NearestAddressResult&) {});
    auto b = display::lookUpAddress(rig.runtime, "Rue \"A\"\n2", [](const AddressSearchResult&) {});
    display::releaseKeyboard(rig.runtime);
  }
  EXPECT_FALSE(rig.engine.location().running());
  // Coordinates keep 14 significant digits: 12.345678901234567 comes out as 12.345678901235, and
  // 0.00001 as 1e-05. Quotes and the line break in the search text are escaped, which keeps each
  // event on a single line.
  EXPECT_EQ(traced.lines, (std::vector<std::string>{
                              "@map shown",
                              "@map type=hybrid",
                              "@map center lat=-0.5 lng=1e-05",
                              "@marker lat=12.345678901235 lng=-179.99",
                              "@lookup kind=nearest lat=48.1374 lng=11.5755",
                              "@lookup kind=search text=\"Rue \\\"A\\\"\\n2\"",
                              "@keyboard released",
                              "@map removed",
                          }));
}

TEST(MapServicesTest, APlatformWithoutTheServicesCannotServeButAnswersLater) {
  test::HeadlessRig rig;
  // The nulls go into a copy, so only the second runtime built from it lacks the services.
  platform::Services bare = rig.engine.services();
  bare.maps = nullptr;
  bare.location = nullptr;
  bare.geocoder = nullptr;
  display::Runtime runtime(bare);
  rig.engine.attach(runtime);

  EXPECT_EQ(display::MapViewHandle::create(runtime, {0, 0, 10, 10}), nullptr);
  platform::LocationReading reading = display::readUserLocation(runtime);
  EXPECT_NE(reading.errorCode, 0);
  EXPECT_FALSE(reading.errorMessage.empty());

  std::optional<NearestAddressResult> nearest;
  std::optional<AddressSearchResult> found;
  auto a = display::lookUpNearestAddress(runtime, 1, 2, [&](const NearestAddressResult& r) { nearest = r; });
  auto b = display::lookUpAddress(runtime, "x", [&](const AddressSearchResult& r) { found = r; });
  EXPECT_FALSE(nearest || found) << "never inside the call that asked";
  // Advancing by zero is enough: the error waits for a later turn of the engine, not for a later
  // time.
  rig.engine.advance(runtime, 0);
  ASSERT_TRUE(nearest && found);
  EXPECT_TRUE(nearest->isError);
  EXPECT_TRUE(found->isError);
  EXPECT_FALSE(found->errorMessage.empty());

  // Released all the same: the field that holds the keyboard lets it go.
  auto field = runtime.input().createField("f");
  rig.engine.input().textField("f")->beginEditing();
  display::releaseKeyboard(runtime);
  EXPECT_EQ(runtime.input().keyboardFocus(), nullptr);
  // Locals are destroyed in reverse order, so the engine would otherwise stay attached to a
  // runtime that is already gone.
  rig.engine.attach(rig.runtime);  // this runtime goes first
}

TEST(HeadlessGeocoderTest, AnswersTwoHundredMillisecondsLaterWithTheAnswerSetWhenAsked) {
  test::HeadlessRig rig;
  NearestAddressResult answer;
  answer.address.city = "Bergen";
  rig.engine.geocoder().setNearest(answer);
  std::vector<std::string> got;
  auto first = rig.engine.geocoder().nearestAddress(1, 2, [&](const NearestAddressResult& r) {
    got.push_back(r.isError ? "error" : r.address.city.value_or("?"));
  });
  rig.engine.geocoder().setNearest({});  // for later lookups only
  // 199 ms is the last whole millisecond before the answer is due; the single one after it reaches
  // 200.
  rig.advance(199);
  EXPECT_TRUE(got.empty());
  rig.advance(1);
  EXPECT_EQ(got, std::vector<std::string>{"Bergen"});
  EXPECT_FALSE(first.active()) << "answered";
  EXPECT_EQ(rig.engine.geocoder().pending(), 0u);
}

TEST(HeadlessGeocoderTest, ADroppedHandleIsNeverAnswered) {
  test::HeadlessRig rig;
  int answers = 0;
  {
    // Leaving the block destroys the handle, and the pending count falls from 1 to 0 without any
    // time passing.
    auto dropped = rig.engine.geocoder().search("x", [&](const AddressSearchResult&) { ++answers; });
    EXPECT_EQ(rig.engine.geocoder().pending(), 1u);
  }
  EXPECT_EQ(rig.engine.geocoder().pending(), 0u);
  auto kept = rig.engine.geocoder().search("y", [&](const AddressSearchResult& r) {
    ++answers;
    EXPECT_TRUE(r.isError) << "no answer set: an error";
  });
  // 1000 ms is well past the 200 ms delay, so an answer to the dropped search would have raised
  // the count to 2.
  rig.advance(1000);
  EXPECT_EQ(answers, 1);
}

}  // namespace
}  // namespace veyrol
