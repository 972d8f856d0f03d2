/*
 * Builds a screen with a level selector, four relay switches, a Start switch and foldable
 * explanations, and turns the owner's actions into calls to the messaging functions. The
 * constructor reads the phone numbers and coordinates once, create lays the background panels, and
 * show(Will) builds the widgets on top. The handlers then combine those early values with the
 * clock's text at the moment of the press. Whether less_ is visible doubles as the flag that the
 * explanations are open, and scrolling by touch, wheel or key depends on it.
 */
#include "screens/control.h"

#include <algorithm>
#include <cmath>

#include "base/console.h"
#include "display/theme.h"
#include "messaging/message_bodies.h"
#include "messaging/senders.h"
#include "messaging/sms_request.h"
#include "screens/screens.h"
#include "state/common.h"
#include "state/myapp.h"
#include "store/json_values.h"
#include "toolkit/navigation_bar.h"

namespace veyrol::screens {

using namespace display;

namespace {
constexpr const char* kTitle = "    Veyrol Control      ";
// Indexed by relay number minus one: the switch for relay 3 reads kSwitchKeys[2].
const char* const kSwitchKeys[4] = {"r1", "r2", "r3", "r4"};
// Same order as controlExplanations: headings at even indexes, their details at odd ones, which
// show relies on when it picks styles and gaps.
const char* const kDetailIds[6] = {"heading1", "details1", "heading2", "details2", "heading3", "details3"};

messaging::SmsChannel channelOf(Runtime& runtime) { return {runtime.sms(), runtime.alerts()}; }

// The level a stored value selects, or 0 for none (a value the screen never stores).
int storedLevelSegment(const nlohmann::json& value) {
  if (!value.is_number()) return 0;
  double level = value.get<double>();
  // The range is checked while the value is still a double, so a huge number never reaches the
  // cast to int. A fraction such as 2.5 gives 0 as well.
  if (level != std::floor(level) || level < -2 || level > 6) return 0;
  // Segments count from 1: level -2 gives 1, level 0 gives 3, level 6 gives 9. levelHandler undoes
  // this by subtracting 3.
  return static_cast<int>(level) + 3;
}
}  // namespace

// Returns three heading and detail pairs with the numbers already written into the text, so a
// setting changed later does not show in strings made earlier.
std::array<std::string, 6> controlExplanations(const std::string& parkingUpdateNo, const std::string& iotSimNo) {
  return {
      "Lvl -2 .. Lvl 6  :  Parking Level indicator ",
      "Helps you to remember where you parked and optionally send an SMS to a mobile no. "
      "- parkingUpdateNo - currently set as : " +
          parkingUpdateNo + " . Can be set or updated using Settings tab.",
      "R1 .. R4  :  Veyrol Remote Switches",
      "Helps you to remotely switch on & off gadgets at home. Requires installation of Veyrol IoT Switches. "
      "iotSimNo currently set as " +
          iotSimNo + " . Can be set or updated using Settings tab.",
      "Start   :   Button to send Starting SMS",
      "Helps you to SMS starting time to Mobile no. - parkingUpdateNo - currently set as " + parkingUpdateNo +
          " . Can be set or updated using Settings tab.",
  };
}

Control::Control(Group& view, ScreenContext& context) : Scene(view), context_(context) {
  context_.runtime.displayContext().setTheme(appState().theme);
  iotSimNo_ = messaging::recipientText(context_.settings, "iotSimNo");
  parkingUpdateNo_ = messaging::recipientText(context_.settings, "parkingUpdateNo");
  locationSosNo_ = messaging::recipientText(context_.settings, "locationSosNo");
  latitude_ = messaging::coordinateText(locationRecord().currentLatitude);
  longitude_ = messaging::coordinateText(locationRecord().currentLongitude);
  // Needs both numbers read above, since they become part of the texts.
  explanations_ = controlExplanations(parkingUpdateNo_, iotSimNo_);
  reallyPrint("Control : iotSimNo = " + plainText(iotSimNo_));
  reallyPrint("Control : parkingUpdateNo = " + plainText(parkingUpdateNo_));
  reallyPrint("Control : locationSosNo = " + plainText(locationSosNo_));
  reallyPrint("Control : LocationRecord.timeStamp = " + locationRecord().timeStamp);
  clockRow_ = &view.add<Group>();
  // The clock draws into clockRow_, which therefore has to exist first. The callback stores the
  // text it is given in the shared location record.
  clock_ = std::make_unique<messaging::LiveClock>(
      context_.runtime.scheduler(), context_.runtime.displayContext(), *clockRow_, [](const std::string& text) { locationRecord().timeStamp = text; });
}

void Control::create(const SceneParams&) {
  const double w = context_.runtime.contentWidth(), h = context_.runtime.contentHeight();
  // The upper panel behind the selector and switches, the lower one behind the rest.
  auto& upper = view().add<RectNode>(w, 150);
  upper.setAnchor(0, 0);
  upper.setPosition(0, 125);
  upper.setFillColor({0.93, 0.91, 0.96, 1});
  upper.setTouchHandler([](const TouchEvent&) { return true; });
  // The lower panel takes what is left below 275: a content height of 480 gives 205, and a height
  // under 275 gives 0 rather than a negative size.
  auto& lower = view().add<RectNode>(w, std::max(0.0, h - 275));
  lower.setAnchor(0, 0);
  lower.setPosition(0, 275);
  lower.setFillColor({0.98, 0.98, 0.99, 1});
  lower.setTouchHandler([this](const TouchEvent& e) {
    scrollDetails(e);
    return true;
  });
  // A positive dy moves the texts up. The answer is false while they are folded or already at the
  // end of their range; details_ is tested because show sets it after this handler is installed.
  lower.setScrollHandler([this](double dy) { return details_ && scrollDetailsTo(details_->y() - dy); });
}

void Control::show(Phase phase) {
  // On display: the messages of this screen may go through a modem, which the sender may look
  // for now, not on the owner's first tap.
  if (phase == Phase::Did) context_.runtime.sms().prepare();
  // The rest is built in the Will phase, so the widgets are in place before a fade-in starts.
  if (phase != Phase::Will) return;
  Runtime& runtime = context_.runtime;
  const double w = runtime.contentWidth(), h = runtime.contentHeight();

  // Title bar.
  widgets::NavigationBarOptions bar;
  bar.title = kTitle;
  bar.titleColor = {1, 1, 1, 1};
  bar.backgroundColor = Color{0.46, 0.32, 0.64, 1};
  auto& navigationBar = view().add<widgets::NavigationBar>(runtime, bar);
  // Only the icon and clock follow the bar's real height; the rows below stand at fixed positions
  // that match the panels from create.
  const double top = navigationBar.fullHeight();

  // Icon and clock; the first tick lands before the screen is first drawn.
  auto& icon = view().add<ImageNode>("Icon-mdpi.png", 40, 40);
  icon.setPosition(28, top + 27);
  // The row dates from the constructor, before the panels and the bar were added, so it is brought
  // in front of them.
  view().toFront(clockRow_);
  clock_->place(w - 12, top + 27);
  clock_->start();

  // The level selector on the stored level.
  SegmentedControlOptions levels;
  levels.id = "levelSelector";
  levels.left = 5;
  levels.top = 135;
  levels.width = w - 10;
  levels.height = 32;
  levels.segments = {"Lvl -2", "Lvl -1", "Lvl 0", "Lvl 1", "Lvl 2", "Lvl 3", "Lvl 4", "Lvl 5", "Lvl 6"};
  levels.labelStyle = {std::string(platform::kSystemFont), 10};
  levels.defaultSegment = storedLevelSegment(context_.settings.readValue("parkingLevel"));
  levels.onPress = [this](const SegmentEvent& e) { levelHandler(e); };
  // A reader hears the segments as a group of this name.
  view().add<SegmentedControl>(runtime.displayContext(), levels).setAccessibleName("Parking level");

  // Labels and switches; Start set a little apart.
  const double columns[5] = {0.12 * w, 0.3 * w, 0.48 * w, 0.66 * w, 0.87 * w};
  const char* labels[5] = {"R1", "R2", "R3", "R4", "Start"};
  // Indexes 0 to 3 are relays 1 to 4; index 4 is Start, with its own handler and no stored state.
  for (int i = 0; i < 5; ++i) {
    auto& label = view().add<TextNode>(labels[i], TextStyle{std::string(platform::kSystemFont), 14});
    label.setPosition(columns[i], 190);
    SwitchOptions options;
    // The cast keeps the digit a character: i = 2 gives "onOffSwitchR3".
    options.id = i < 4 ? std::string("onOffSwitchR") + char('1' + i) : "onOffSwitchS";
    if (i < 4) {
      int relay = i + 1;
      options.onRelease = [this, relay](const SwitchEvent& e) { onOffSwitchListener(relay, e); };
    } else {
      options.onRelease = [this](const SwitchEvent& e) { onOffSwitchSListener(e); };
    }
    auto& sw = view().add<Switch>(runtime.animator(), runtime.displayContext(), options);
    sw.setPosition(columns[i], 228);
    // A reader names the switch as the owner does: by the text above it.
    sw.setAccessibleName(labels[i]);
    if (i < 4) {
      nlohmann::json stored = context_.settings.readValue(kSwitchKeys[i]);
      // The type is tested before the value is read, because get<bool> throws on other JSON types;
      // a missing or odd value shows the switch as off.
      sw.setState(stored.is_boolean() && stored.get<bool>(), true);
    } else {
      print("Control : S = " + store::valueText(context_.settings.readValue("S")));
      // The stored S is only printed: Start comes up off whatever it holds.
      sw.setState(false, true);
    }
  }

  // More.. on the left, Less.. on the right (made before the texts' group so they sit
  // above the scrolled texts' clip line).
  auto makeButton = [&](const char* label, const char* image, const char* pressed, double x,
                        std::function<bool()> handler) -> Button& {
    ButtonOptions o;
    o.width = 40;
    o.height = 40;
    o.defaultFile = image;
    o.overFile = pressed;
    o.label = label;
    o.labelStyle = {std::string(platform::kSystemFont), 14};
    o.labelColor = {0, 0, 0, 1};
    o.labelOverColor = {0.4, 0.4, 0.4, 1};
    o.labelAlign = TextAlign::Left;
    o.labelOffsetX = 26;
    // The handler is captured by copy, since the parameter is gone once makeButton returns.
    o.onRelease = [handler](const ButtonEvent&) { return handler(); };
    auto& b = view().add<Button>(o);
    b.setPosition(x, 300);
    return b;
  };
  more_ = &makeButton("More..", "drawable-xhdpi/add_image_94px-grey.png", "drawable-xhdpi/add_image_94px-black.png",
                      30, [this] { return moreHandler(); });
  less_ = &makeButton("Less..", "drawable-xhdpi/remove_image_94px-grey.png",
                      "drawable-xhdpi/remove_image_94px-black.png", w - 90, [this] { return lessHandler(); });

  // The explanations, stacked and folded away. They scroll inside the space above the tab bar.
  detailsTop_ = 330;
  // The same 50 is subtracted in backKey and scrollDetailsTo; the three must change together or
  // the scroll range no longer fits the clip.
  const double bottom = h - 50;
  auto& window = view().add<Group>();
  // With a height of 480 the clip runs from 325 to 430, starting 5 above the first text.
  window.setClip(RectF{0, detailsTop_ - 5, w, std::max(0.0, bottom - detailsTop_ + 5)});
  // Scrolling moves this inner group, while the clip stays put on the outer one.
  details_ = &window.add<Group>();
  double y = detailsTop_;
  for (int i = 0; i < 6; ++i) {
    bool heading = i % 2 == 0;
    TextStyle style{std::string(heading ? platform::kSystemFontBold : platform::kSystemFont), heading ? 16.0 : 12.0};
    auto& text = details_->add<TextNode>(explanations_[i], style, 0.8 * w);
    text.setId(kDetailIds[i]);
    text.setAlign(TextAlign::Left);
    text.setAnchor(0, 0);
    text.setPosition(0.1 * w, y);
    // The measured height places the next text. The gap of 2 after a heading and 10 after its
    // details keeps each pair together.
    y += text.textSize().height + (heading ? 2 : 10);
    detailTexts_[i] = &text;
    // Folded texts still count towards y, so the full height is known before they are first
    // opened.
    showHide(text, false);
  }
  detailsHeight_ = y - detailsTop_;
  more_->setVisible(true);
  less_->setVisible(false);
}

void Control::hide(Phase phase) {
  if (phase == Phase::Will) clock_->stop();
}

bool Control::backKey(const KeyEvent& event) {
  // The explanations, once shown, scroll by the keys too: a line, a page, or to an end.
  if (details_ && less_->visible() && event.keyName.starts_with("focus")) {
    // Other phases of a focus key are taken too, so that they do not go on to backToHome.
    if (event.phase != KeyEvent::Phase::Down) return true;
    // A page is the visible height less 20, so one line stays in view: at a height of 480 it is
    // 480 - 50 - 330 - 20 = 80. It never falls below 20.
    const double page = std::max(20.0, context_.runtime.contentHeight() - 50 - detailsTop_ - 20);
    const double y = details_->y();
    // The comma drops the scroll's own answer, so the key counts as handled even when the texts
    // are already at an end.
    if (event.keyName == "focusDown") return scrollDetailsTo(y - 20), true;
    if (event.keyName == "focusUp") return scrollDetailsTo(y + 20), true;
    if (event.keyName == "focusPageDown") return scrollDetailsTo(y - page), true;
    if (event.keyName == "focusPageUp") return scrollDetailsTo(y + page), true;
    // Deliberately past the range; scrollDetailsTo clamps it to the last position.
    if (event.keyName == "focusEnd") return scrollDetailsTo(-detailsHeight_), true;
    if (event.keyName == "focusHome") return scrollDetailsTo(0), true;
  }
  return backToHome(event);
}

void Control::levelHandler(const SegmentEvent& event) {
  // Segment 1 is level -2 and segment 9 is level 6, the reverse of storedLevelSegment.
  int level = event.segmentNumber - 3;
  // The time is the clock's at the press, but the coordinates are those read when the screen was
  // built.
  messaging::sendParkingNotice(channelOf(context_.runtime), context_.settings, level, {clock_->text(), latitude_, longitude_},
                               parkingUpdateNo_);
}

void Control::onOffSwitchListener(int relay, const SwitchEvent& event) {
  messaging::sendRelayCommand(channelOf(context_.runtime), context_.settings, relay, event.isOn, iotSimNo_);
}

// Runs for on and off alike and passes the state along; the notice goes to the parking number, not
// the relays' one.
void Control::onOffSwitchSListener(const SwitchEvent& event) {
  messaging::sendStartingNotice(channelOf(context_.runtime), context_.settings, event.isOn,
                                {clock_->text(), latitude_, longitude_}, parkingUpdateNo_);
}

bool Control::moreHandler() {
  for (auto* text : detailTexts_) showDetails(*text);
  // Showing this button is also what lets the details scroll.
  less_->setVisible(true);
  more_->setVisible(false);
  return true;
}

bool Control::lessHandler() {
  for (auto* text : detailTexts_) hideDetails(*text);
  // Set directly, so the texts open at their top next time.
  details_->setY(0);
  more_->setVisible(true);
  less_->setVisible(false);
  return true;
}

void Control::showDetails(TextNode& text) {
  reallyPrint("Inside showDetails : " + text.id());
  text.setVisible(true);
  reallyPrint(std::string("isVisible = ") + (text.visible() ? "true" : "false"));
}

void Control::hideDetails(TextNode& text) {
  reallyPrint("Inside hideDetails : " + text.id());
  text.setVisible(false);
  reallyPrint(std::string("isVisible = ") + (text.visible() ? "true" : "false"));
}

// Changes visibility without the log lines of showDetails and hideDetails; show uses it for the
// first folding.
void Control::showHide(TextNode& text, bool visible) { text.setVisible(visible); }

void Control::scrollDetails(const TouchEvent& event) {
  if (!details_ || !less_->visible()) return;
  if (event.phase == TouchEvent::Phase::Began) scrollStart_ = details_->y();
  if (event.phase != TouchEvent::Phase::Moved) return;
  // Measured from where the drag began, not from the last move, so steps do not add up errors. A
  // group at -40 with the finger going from 300 to 270 is sent to -70.
  scrollDetailsTo(scrollStart_ + event.y - event.yStart);
}

bool Control::scrollDetailsTo(double y) {
  if (!details_ || !less_->visible()) return false;
  const double visibleHeight = context_.runtime.contentHeight() - 50 - detailsTop_;
  // With 100 visible and 260 of text the group may go down to -160. Texts that fit give 0, which
  // also keeps the clamp's lower bound from passing its upper one.
  const double lowest = std::min(0.0, visibleHeight - detailsHeight_);
  const double before = details_->y();
  details_->setY(std::clamp(y, lowest, 0.0));
  // Compares positions after clamping, so a request beyond an end already reached answers false.
  return details_->y() != before;
}

}  // namespace veyrol::screens
