#include "screens/mapscene.h"

#include "base/console.h"
#include "base/line_text.h"
#include "base/number_text.h"
#include "base/text_chars.h"
#include "messaging/senders.h"
#include "messaging/sms_request.h"
#include "screens/screens.h"
#include "state/common.h"
#include "state/myapp.h"
#include "toolkit/button.h"

namespace veyrol::screens {

using namespace display;
using platform::MapType;

namespace {
constexpr double kFieldHeight = 30;
constexpr double kSelectorHeight = 25;
// An address part or a message from a server is cut to this many characters, "…" the last: far
// more than any real street or error has, and few enough that the alert and the status line
// never lay out a megabyte.
constexpr std::size_t kOutsideTextCharacters = 300;

// Text from the geocoder or the map as it may be shown and sent: printable, one line, bounded.
std::string outsideText(std::string_view text) {
  return cutWithEllipsis(printableLine(text), kOutsideTextCharacters);
}
const MapType kSegmentTypes[3] = {MapType::Standard, MapType::Satellite, MapType::Hybrid};
}  // namespace

std::string addressText(double latitude, double longitude, const platform::AddressParts& address) {
  // The parts come from the geocoder and go on into the SOS message: no direction controls of
  // theirs may reorder what the recipient reads, and no control character may cut the body.
  const auto part = [](const std::optional<std::string>& text) { return outsideText(text.value_or("")); };
  return "Latitude: " + numberText(latitude) + ", Longitude: " + numberText(longitude) + ",\nAddress: " +
         part(address.houseNumber) + " " + part(address.street) + ", " + part(address.city) + ", " +
         part(address.postalCode);
}

std::string currentLocationText(double latitude, double longitude) {
  return "Current location:\n" + numberText(latitude) + ", " + numberText(longitude);
}

MapScene::MapScene(Group& view, ScreenContext& context) : Scene(view), context_(context) {
  context_.runtime.displayContext().setTheme(appState().theme);
  // Read here and kept: buttonSoSRelease() sends to this copy, not to the setting as it stands at
  // that moment.
  locationSosNo_ = messaging::recipientText(context_.settings, "locationSosNo");
  // The clock is constructed on this group, so the group has to exist first. It also goes into the
  // view ahead of the background that create() adds, which is why show() brings it to the front.
  clockRow_ = &view.add<Group>();
  // Until its first tick the clock holds what the Control screen's clock last said.
  clock_ = std::make_unique<messaging::LiveClock>(context_.runtime.scheduler(), context_.runtime.displayContext(),
                                                   *clockRow_, nullptr, locationRecord().timeStamp);
}

void MapScene::create(const SceneParams& params) {
  Runtime& runtime = context_.runtime;
  const double w = runtime.contentWidth(), h = runtime.contentHeight();

  auto& background = view().add<RectNode>(w, h);
  background.setPosition(w / 2, h / 2);
  background.setFillColor({1, 1, 1, 1});
  background.setTouchHandler([](const TouchEvent&) { return true; });

  widgets::NavigationBarOptions bar;
  if (auto it = params.find("pageTitle"); it != params.end()) bar.title = it->second;
  bar.includeStatusBar = true;
  bar.height = 60;
  bar.backgroundColor = Color{222 / 255.0, 95 / 255.0, 194 / 255.0, 1};
  bar.titleColor = {1, 1, 1, 1};
  bar.font = "HelveticaNeue";
  bar.fontSize = 14;
  navigationBar_ = &view().add<widgets::NavigationBar>(runtime, bar);
  barHeight_ = navigationBar_->fullHeight();

  // Under the bar: the address field, the clock's line, the buttons, then the map area down to
  // the selector, which ends where the tab bar begins.
  mapArea_ = RectF{0.015 * w, barHeight_ + 90, 0.97 * w, std::max(0.0, h - barHeight_ - 165)};
  placeholder_ = &view().add<RectNode>(mapArea_.width, mapArea_.height);
  placeholder_->setId("mapArea");
  placeholder_->setAnchor(0, 0);
  placeholder_->setPosition(mapArea_.x, mapArea_.y);
  placeholder_->setFillColor({0.5, 0.5, 0.5, 1});

  SegmentedControlOptions selector;
  selector.id = "mapTypeSelector";
  selector.left = mapArea_.x;
  selector.top = mapArea_.y + mapArea_.height;
  selector.width = mapArea_.width;
  selector.height = kSelectorHeight;
  selector.segments = {"Standard", "Satellite", "Hybrid"};
  selector.defaultSegment = 1;
  selector.labelStyle = {std::string(platform::kSystemFont), 14};
  selector.selectedFill = Color{1, 1, 0.875, 1};
  selector.unselectedFill = Color{1, 1, 0.75, 1};
  selector.selectedLabelColor = Color{0.25, 0.25, 0.25, 1};
  selector.unselectedLabelColor = Color{0.375, 0.375, 0.375, 1};
  selector.strokeColor = Color{0.875, 0.875, 0.75, 1};
  selector.strokeWidth = 1;
  selector.reportOn = SegmentedControlOptions::ReportOn::Release;
  // The segments respond only once there is a map view to set.
  selector.enabled = false;
  selector.onPress = [this](const SegmentEvent& e) { selectorHandler(e); };
  selector_ = &view().add<SegmentedControl>(runtime.displayContext(), selector);
  selector_->setAccessibleName("Map type");
}

void MapScene::show(Phase phase) {
  if (phase == Phase::Will) {
    // The field and the map view come once the screen is on display; what they need loads
    // during the cross-fade, so the map is there as the fade ends.
    context_.runtime.input().prepareField();
    MapViewHandle::prepare(context_.runtime);
    return;
  }
  context_.runtime.sms().prepare();  // as on Control: the SOS message may go by modem
  Runtime& runtime = context_.runtime;
  const double w = runtime.contentWidth();

  widgets::LabelledTextFieldOptions field;
  field.id = "addressField";
  field.label = "Address";
  field.labelWidth = 60;
  field.labelFont = "HelveticaNeue";
  field.labelFontSize = 14;
  field.placeholder = "Address";
  field.text = "";
  field.font = "HelveticaNeue-Light";
  field.fontSize = 14;
  field.width = w;
  field.height = kFieldHeight;
  field.cornerRadius = 6;
  field.strokeWidth = 0;
  field.left = 0;
  field.top = barHeight_;
  field.listener = [this](const platform::TextFieldEvent& e) { addressFieldHandler(e); };
  addressField_ = &view().add<widgets::LabelledTextField>(runtime, field);

  view().toFront(clockRow_);
  clock_->place(w - 12, barHeight_ + kFieldHeight + 10);
  clock_->start();

  makeButtons(barHeight_ + 70);

  myMap_ = MapViewHandle::create(runtime, mapArea_);
  if (!myMap_) return;
  mapAnchor_ = std::make_unique<NativeAnchor>(runtime.scheduler(), *placeholder_, myMap_->view());
  myMap_->setMapType(MapType::Standard);
  myGetUserLocation();
  selector_->setEnabled(true);
}

void MapScene::makeButtons(double y) {
  const double w = context_.runtime.contentWidth();
  auto imageButton = [&](const char* id, const char* label, const char* image, const char* pressed, double x,
                         bool (MapScene::*handler)()) {
    ButtonOptions o;
    o.id = id;
    o.width = 40;
    o.height = 40;
    o.defaultFile = image;
    o.overFile = pressed;
    o.label = label;
    o.labelStyle = {std::string(platform::kSystemFont), 16};
    o.labelAlign = TextAlign::Left;
    o.labelOffsetX = 30;
    // Captures the member pointer by value, since this callback outlives the call to makeButtons()
    // whose locals the outer lambda refers to.
    o.onRelease = [this, handler](const ButtonEvent&) { return (this->*handler)(); };
    view().add<Button>(o).setPosition(x, y);
  };
  imageButton("buttonRefresh", "Refresh", "drawable-xhdpi/Refresh-Arrow-black.png",
              "drawable-xhdpi/Refresh-Arrow-grey.png", 0.1 * w, &MapScene::buttonRefreshRelease);
  imageButton("buttonLocate", "Locate", "drawable-xhdpi/user_location_64px-black.png",
              "drawable-xhdpi/user_location_64px-grey.png", 0.45 * w, &MapScene::buttonLocateRelease);

  // SoS: a red disc under a text button that takes the touch and restyles the disc.
  auto& sos = view().add<Group>();
  sos.setId("buttonSoS");
  sos.setPosition(0.85 * w, y);
  auto& disc = sos.add<RectNode>(32, 32, 16);
  // Holds a node reference rather than a plain pointer and tests it at each use, because the
  // button's callback keeps its own copy of this lambda.
  auto look = [disc = disc.refAs<RectNode>()](bool pressed) {
    if (RectNode* d = disc.get()) {
      d->setFillColor(pressed ? Color{1, 0.2, 0.5, 1} : Color{1, 0, 0, 0.7});
      d->setStroke(2, pressed ? Color{0.4, 0.1, 0.2, 1} : Color{0, 0, 0, 1});
    }
  };
  look(false);
  ButtonOptions o;
  o.width = 32;
  o.height = 32;
  o.label = "SoS";
  o.labelStyle = {std::string(platform::kSystemFont), 14};
  o.labelColor = {1, 1, 1, 1};
  o.labelOverColor = {0, 0, 0, 0.5};
  // Asks the button for its state at each event instead of tracking phases; an event without a
  // target paints the disc as not pressed.
  o.onEvent = [look](const ButtonEvent& e) {
    look(e.target && e.target->pressed());
    return true;
  };
  o.onRelease = [this](const ButtonEvent&) { return buttonSoSRelease(); };
  sos.add<Button>(o);
}

void MapScene::hide(Phase phase) {
  if (phase != Phase::Will) return;
  if (addressField_) {
    addressField_->removeSelf();
    addressField_ = nullptr;
  }
  selector_->setEnabled(false);
  // The anchor was built on the map's view, so it goes before the map does.
  mapAnchor_.reset();
  myMap_.reset();
  clock_->stop();
}

bool MapScene::backKey(const KeyEvent& event) { return backToHome(event); }

std::any MapScene::carryOver() {
  platform::NativeTextField* field = addressField_ ? addressField_->textField() : nullptr;
  if (!field) return {};
  return context_.runtime.fields().carry(*field);
}

void MapScene::takeOver(const std::any& carried) {
  const auto* edit = std::any_cast<FieldRouter::CarriedEdit>(&carried);
  platform::NativeTextField* field = addressField_ ? addressField_->textField() : nullptr;
  if (edit && field) context_.runtime.fields().resume(*field, *edit);
}

// Counts pending position retries and address lookups together; each removes its own entry when it
// is answered.
std::size_t MapScene::waitingRequests() const { return requests_.size(); }

void MapScene::setStatus(const std::string& text) { navigationBar_->setLabel(text); }

void MapScene::myGetUserLocation() {
  print("Inside myGetUserLocation");
  if (!myMap_) return;
  readUserLocation(0);
}

// attempts is the number of reads already made. Were kMaxReads 3, the calls would come with 0, 1
// and 2: the first two failures each schedule another read, and the third raises the alert.
void MapScene::readUserLocation(int attempts) {
  Runtime& runtime = context_.runtime;
  // Qualified because the member function of the same name would otherwise hide the free one.
  const platform::LocationReading reading = display::readUserLocation(runtime);
  // 0 and 0 is no position yet; 0 in one coordinate alone is a place like any other.
  if (reading.errorCode == 0 && (reading.latitude != 0 || reading.longitude != 0)) {
    // Written to the shared record, from where the address lookup and its handler take the
    // position.
    locationRecord().currentLatitude = reading.latitude;
    locationRecord().currentLongitude = reading.longitude;
    locationText_ = currentLocationText(reading.latitude, reading.longitude);
    locationConsoleText_ = locationText_;
    setStatus(locationText_);
    return;
  }
  if (++attempts >= kMaxReads) {
    (void)runtime.alerts().show({"No GPS Signal", "Can't sync with GPS.", {"Okay"}, {}});
    setStatus("No GPS Signal");
    return;
  }
  // The id is drawn before the request is made, since the callback needs it to remove its own
  // entry.
  const std::uint64_t id = nextRequest_++;
  requests_[id] = runtime.after(kRetryMs, [this, id, attempts] {
    requests_.erase(id);
    // The map view went meanwhile: this acquisition ends without a word.
    if (myMap_) readUserLocation(attempts);
  });
}

bool MapScene::buttonRefreshRelease() {
  print("Inside buttonRefreshRelease (Alternate) event handler");
  myGetUserLocation();
  return true;
}

bool MapScene::buttonLocateRelease() {
  print("Inside buttonLocateRelease event handler");
  myGetUserLocation();
  if (!myMap_) return true;
  // The new fix when the first read gave one, else the last position written.
  const double latitude = locationRecord().currentLatitude, longitude = locationRecord().currentLongitude;
  // With no fix ever there is no position to look up: 0 and 0 would find an address in the sea,
  // which the SOS message would then send as the owner's. The acquisition goes on by itself.
  if (latitude == 0 && longitude == 0) {
    reallyPrint("Locate : no position yet, no address looked up");
    return true;
  }
  const std::uint64_t id = nextRequest_++;
  requests_[id] = lookUpNearestAddress(context_.runtime, latitude, longitude,
                                       [this, id](const platform::NearestAddressResult& result) {
                                         requests_.erase(id);
                                         mapAddressHandler(result);
                                       });
  return true;
}

bool MapScene::buttonSoSRelease() {
  print("\nInside buttonSoSRelease event handler\n");
  // Runs before the send so that an immediate fix is already in locationText_. A retry comes later
  // from the timer, so when the first read fails the message carries the text as it stood.
  myGetUserLocation();
  messaging::SmsChannel channel{context_.runtime.sms(), context_.runtime.alerts()};
  if (!messaging::sendSosMessage(channel, locationText_, clock_->text(), locationSosNo_, locationConsoleText_))
    setStatus("msg");
  return true;
}

void MapScene::mapAddressHandler(const platform::NearestAddressResult& result) {
  Runtime& runtime = context_.runtime;
  if (result.isError) {
    const std::string message = outsideText(result.errorMessage);
    (void)runtime.alerts().show({"Sorry try again and check if location is off..", message, {"OK"}, {}});
    setStatus(message);
    return;
  }
  // The position as it is now, which a fix may have moved since the lookup was asked for.
  const std::string text =
      addressText(locationRecord().currentLatitude, locationRecord().currentLongitude, result.address);
  (void)runtime.alerts().show({"You are at ", text, {"OK"}, {}});
  locationText_ = text;
  platform::AddressParts plain = result.address;
  for (auto* part : {&plain.houseNumber, &plain.street, &plain.city, &plain.postalCode})
    if (*part) *part = plainText(**part);
  locationConsoleText_ =
      addressText(locationRecord().currentLatitude, locationRecord().currentLongitude, plain);
  setStatus(locationText_);
}

void MapScene::addressFieldHandler(const platform::TextFieldEvent& event) {
  using Phase = platform::TextFieldEvent::Phase;
  auto* field = dynamic_cast<platform::NativeTextField*>(event.target);
  const std::string text = field ? field->text() : event.text;
  switch (event.phase) {
    case Phase::Began:
    case Phase::Editing: print("Begin editing", plainText(text)); break;
    case Phase::Ended:
    case Phase::Submitted: {
      // The keyboard only passed through (a Tab, a tap elsewhere): nothing to look up.
      if (event.phase == Phase::Ended && field && !context_.runtime.fields().changedSinceBegan(*field)) break;
      setStatus(text);
      if (myMap_) {
        const std::uint64_t id = nextRequest_++;
        requests_[id] = lookUpAddress(context_.runtime, text, [this, id](const platform::AddressSearchResult& result) {
          requests_.erase(id);
          mapLocationHandler(result);
        });
      }
      releaseKeyboard(context_.runtime);
      break;
    }
  }
}

void MapScene::mapLocationHandler(const platform::AddressSearchResult& result) {
  if (!myMap_) {
    setStatus("Nil myMap in mapLocationHandler");
    return;
  }
  if (result.isError) {
    setStatus(outsideText(result.errorMessage));
    return;
  }
  myMap_->centerOn(result.latitude, result.longitude);
  auto marker = myMap_->addMarker(result.latitude, result.longitude, [](const platform::MarkerEvent& e) {
    print("markerListener", e.kind, e.markerId, e.latitude, e.longitude);
  });
  if (marker.markerId)
    setStatus("setCenter to :\n" + numberText(result.latitude) + "  " + numberText(result.longitude));
  else
    setStatus(outsideText(marker.errorMessage));
}

void MapScene::selectorHandler(const SegmentEvent& event) {
  // The range test protects the array index below: segment 2 reads index 1, Satellite, while 0 or
  // 4 would fall outside the three entries.
  if (!myMap_ || event.segmentNumber < 1 || event.segmentNumber > 3) return;
  myMap_->setMapType(kSegmentTypes[event.segmentNumber - 1]);
}

}  // namespace veyrol::screens
