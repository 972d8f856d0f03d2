#pragma once
// The in-memory engine: virtual time, a fixed-advance font, and a record of every alert,
// compose sheet and native field the app asked for. One small service per kind; the
// HeadlessEngine holds a set of them and hands them to the runtime. Tests and the --headless
// driver run on it.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/api/effects.h"
#include "platform/api/event_sink.h"
#include "platform/api/location.h"
#include "platform/api/map_view.h"
#include "platform/api/services.h"
#include "platform/display/effect_design.h"
#include "platform/display/render.h"
#include "platform/display/runtime.h"

namespace veyrol::headless {

using namespace veyrol::platform;

struct HeadlessConfig {
  std::filesystem::path documentsDirectory;
  std::filesystem::path assetDirectory;
  std::string platformName = "Linux";
  std::string buildText = "2026.3001";
  double contentWidth = 320, contentHeight = 568;
  double pixelsPerUnit = 2;
  TimeOfDay clockAtLaunch{12, 0, 0};
  bool smsAvailable = true;
  bool mapAvailable = true;  // whether a map view can be made
};

// Lines for scripts: console lines and "@..." event lines, in the order they happen.
using OutputLine = std::function<void(const std::string&)>;

class HeadlessClock : public Clock {
 public:
  explicit HeadlessClock(TimeOfDay atLaunch) : atLaunch_(atLaunch) {}
  double nowMs() const override { return now_; }
  TimeOfDay localTimeOfDay() const override;
  void setNow(double ms) { now_ = ms; }
  // How often the app read the time of day (each clock tick reads it once).
  int timeOfDayReads() const { return reads_; }

 private:
  TimeOfDay atLaunch_;
  double now_ = 0;
  mutable int reads_ = 0;
};

class HeadlessConsole : public Console {
 public:
  void writeLine(std::string_view line) override;
  const std::vector<std::string>& lines() const { return lines_; }
  void setOutput(OutputLine out) { out_ = std::move(out); }

 private:
  std::vector<std::string> lines_;
  OutputLine out_;
};

class HeadlessFiles : public Files {
 public:
  HeadlessFiles(std::filesystem::path documents, std::filesystem::path assets)
      : documents_(std::move(documents)), assets_(std::move(assets)) {}
  std::filesystem::path documentsDirectory() const override { return documents_; }
  std::filesystem::path assetDirectory() const override { return assets_; }

 private:
  std::filesystem::path documents_, assets_;
};

// A fixed-advance font: every character 0.5 em wide, a blank 0.25 em, lines 1.2 em high.
class HeadlessDisplay : public Display {
 public:
  HeadlessDisplay(double width, double height, double pixelsPerUnit)
      : width_(width), height_(height), pixelsPerUnit_(pixelsPerUnit) {}
  DisplayMetrics metrics() const override;
  Size measureText(const TextStyle& style, std::string_view text, double wrapWidth) const override;
  void setStatusBarStyle(StatusBarStyle style) override { statusBarStyle_ = style; }
  StatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  void setContentSize(double width, double height) {
    width_ = width;
    height_ = height;
  }

 private:
  double width_, height_, pixelsPerUnit_;
  StatusBarStyle statusBarStyle_ = StatusBarStyle::Default;
};

// Draws nothing; a press is what a click on the dialog's button would report.
class HeadlessAlerts : public AlertPresenter {
 public:
  void setButtonListener(ButtonListener listener) override { listener_ = std::move(listener); }
  void present(int alertId, const AlertContent& content) override { shown_.push_back({alertId, content}); }
  void dismiss(int alertId) override;
  struct Shown {
    int id;
    AlertContent content;
  };
  const std::vector<Shown>& shown() const { return shown_; }
  // Presses the labelled button of the alert drawn on top; false when there is none.
  bool press(const std::string& label);

 private:
  ButtonListener listener_;
  std::vector<Shown> shown_;
};

class HeadlessSms : public SmsComposer {
 public:
  explicit HeadlessSms(bool available) : available_(available) {}
  bool compose(const SmsMessage& message) override;
  void setAvailable(bool available) { available_ = available; }
  struct Record {
    SmsMessage message;
    bool shown;
  };
  const std::vector<Record>& requests() const { return requests_; }
  // Called on every request before it is answered (tests look at the files then).
  void setObserver(std::function<void(const SmsMessage&)> observer) { observer_ = std::move(observer); }

 private:
  bool available_;
  std::vector<Record> requests_;
  std::function<void(const SmsMessage&)> observer_;
};

class HeadlessInput;

// What the owner does with a field or box: the events go through the event sink.
class HeadlessTextItem {
 public:
  HeadlessTextItem(HeadlessInput& input, std::string id, bool multiline);
  virtual ~HeadlessTextItem();
  virtual NativeTextInput& item() = 0;

  const std::string& itemId() const { return id_; }
  bool multiline() const { return multiline_; }
  const std::string& currentText() const { return text_; }
  RectF itemFrame() const { return frame_; }
  const std::string& font() const { return font_; }
  double fontSize() const { return fontSize_; }
  int selectionStart() const { return selectionStart_; }
  int selectionEnd() const { return selectionEnd_; }

  // What the owner does; each event reaches the app at once, as the owner's own input does.
  void beginEditing();
  void type(const std::string& text);  // the text becomes this, with the change event
  void submit();
  void endEditing();

 protected:
  friend class HeadlessInput;
  void notify(TextFieldEvent::Phase phase);
  // An event the app caused (by moving the keyboard focus): it reaches the app later, once the
  // engine runs on, never inside the app's own call.
  void notifyLater(TextFieldEvent::Phase phase);
  HeadlessInput& input_;
  std::string id_;
  bool multiline_;
  RectF frame_;
  bool visible_ = true;
  std::string text_, font_;
  double fontSize_ = 0;
  int selectionStart_ = 0, selectionEnd_ = 0;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

class HeadlessTextField : public NativeTextField, public HeadlessTextItem {
 public:
  HeadlessTextField(HeadlessInput& input, std::string id) : HeadlessTextItem(input, std::move(id), false) {}
  NativeTextInput& item() override { return *this; }
  const std::string& id() const override { return id_; }
  void setFrame(const RectF& r) override { frame_ = r; }
  RectF frame() const override { return frame_; }
  void setVisible(bool v) override { visible_ = v; }
  bool visible() const override { return visible_; }
  void setText(const std::string& t) override { text_ = t; }
  std::string text() const override { return text_; }
  void setPlaceholder(const std::string& t) override { placeholder_ = t; }
  void setKeyboardType(KeyboardType k) override { keyboard_ = k; }
  void setSecure(bool s) override { secure_ = s; }
  void setFont(const std::string& font, double size) override {
    font_ = font;
    fontSize_ = size;
  }
  void setSelection(int start, int end) override {
    selectionStart_ = start;
    selectionEnd_ = end;
  }

  const std::string& placeholder() const { return placeholder_; }
  KeyboardType keyboardType() const { return keyboard_; }
  bool secure() const { return secure_; }

 private:
  std::string placeholder_;
  KeyboardType keyboard_ = KeyboardType::Default;
  bool secure_ = false;
};

class HeadlessTextBox : public NativeTextBox, public HeadlessTextItem {
 public:
  HeadlessTextBox(HeadlessInput& input, std::string id) : HeadlessTextItem(input, std::move(id), true) {}
  NativeTextInput& item() override { return *this; }
  const std::string& id() const override { return id_; }
  void setFrame(const RectF& r) override { frame_ = r; }
  RectF frame() const override { return frame_; }
  void setVisible(bool v) override { visible_ = v; }
  bool visible() const override { return visible_; }
  void setText(const std::string& t) override { text_ = t; }
  std::string text() const override { return text_; }
  void setFont(const std::string& font, double size) override {
    font_ = font;
    fontSize_ = size;
  }
  void setSelection(int start, int end) override {
    selectionStart_ = start;
    selectionEnd_ = end;
  }
  void setEditable(bool editable) override { editable_ = editable; }
  bool editable() const { return editable_; }

 private:
  bool editable_ = true;
};

class HeadlessInput : public NativeInput {
 public:
  std::unique_ptr<NativeTextField> createField(const std::string& id) override;
  std::unique_ptr<NativeTextBox> createBox(const std::string& id) override;
  // Taking the keyboard from a field ends its editing, as on a phone. The ended and began
  // events come later (deliverPending), the focus itself moves at once.
  void setKeyboardFocus(NativeItem* item) override;
  NativeItem* keyboardFocus() const override { return focus_ ? &focus_->item() : nullptr; }
  // As on a phone: the field that had the keyboard ends its editing.
  void releaseKeyboard() override;
  int keyboardReleases() const { return keyboardReleases_; }

  void attach(EventSink* sink) { sink_ = sink; }
  // The field or box with this id, or nullptr.
  HeadlessTextItem* item(const std::string& id) const;
  HeadlessTextField* textField(const std::string& id) const;
  HeadlessTextItem* focusedItem() const { return focus_; }
  const std::vector<HeadlessTextItem*>& items() const { return items_; }
  // Hands the events the app caused to the event sink, in order, also those they cause.
  void deliverPending();
  bool hasPending() const { return !pending_.empty(); }

 private:
  friend class HeadlessTextItem;
  EventSink* sink_ = nullptr;
  // Moves the keyboard; the item that had it ends its editing (at once, or later).
  void moveFocus(HeadlessTextItem* to, bool later = false);
  std::vector<std::function<void()>> pending_;
  std::vector<HeadlessTextItem*> items_;
  HeadlessTextItem* focus_ = nullptr;
  int keyboardReleases_ = 0;
};

// The position a script gives: none (0 and 0) until told otherwise. A read answers at once.
class HeadlessLocation : public Location {
 public:
  void start() override { running_ = true; }
  void stop() override { running_ = false; }
  LocationReading read() override {
    ++reads_;
    return reading_;
  }
  void setFix(double latitude, double longitude) { reading_ = {0, "", latitude, longitude}; }
  void setNoFix() { reading_ = {}; }
  void setError(std::string message) { reading_ = {1, std::move(message), 0, 0}; }
  bool running() const { return running_; }
  int reads() const { return reads_; }

 private:
  LocationReading reading_;
  bool running_ = false;
  int reads_ = 0;
};

// Lookups answer kAnswerDelayMs of engine time after the request, with the answer set when
// the request was made. Until a script sets one, both answer with an error.
class HeadlessGeocoder : public Geocoder {
 public:
  static constexpr double kAnswerDelayMs = 200;
  static constexpr const char* kNoAddress = "Unable to geocode";
  static constexpr const char* kNoMatch = "No place matches the address";

  HeadlessGeocoder();
  Subscription nearestAddress(double latitude, double longitude,
                              std::function<void(const NearestAddressResult&)> onResult) override;
  Subscription search(const std::string& text, std::function<void(const AddressSearchResult&)> onResult) override;

  // The answer to every later lookup of that kind.
  void setNearest(NearestAddressResult answer) { nearest_ = std::move(answer); }
  void setSearch(AddressSearchResult answer) { search_ = std::move(answer); }
  // Answers come through the runtime, from one of its timers.
  void attach(display::Runtime* runtime) { runtime_ = runtime; }

  struct Request {
    std::string kind;  // "nearest" or "search"
    double latitude = 0, longitude = 0;
    std::string text;
  };
  const std::vector<Request>& requests() const { return requests_; }
  // Lookups asked for and neither answered nor cancelled.
  std::size_t pending() const { return pending_.size(); }

 private:
  Subscription answerLater(std::function<void()> answer);

  display::Runtime* runtime_ = nullptr;
  NearestAddressResult nearest_;
  AddressSearchResult search_;
  std::vector<Request> requests_;
  std::map<std::uint64_t, Subscription> pending_;
  std::uint64_t nextId_ = 1;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

class HeadlessMapViews;

// A map view that draws nothing and keeps what it was told: type, centre, markers.
class HeadlessMapView : public MapView {
 public:
  HeadlessMapView(HeadlessMapViews& owner, const RectF& frame);
  ~HeadlessMapView() override;
  const std::string& id() const override { return id_; }
  void setFrame(const RectF& r) override { frame_ = r; }
  RectF frame() const override { return frame_; }
  void setVisible(bool v) override { visible_ = v; }
  bool visible() const override { return visible_; }
  void setMapType(MapType type) override { type_ = type; }
  void centerOn(double latitude, double longitude) override;
  MarkerResult addMarker(double latitude, double longitude, std::function<void(const MarkerEvent&)> onTap) override;

  MapType mapType() const { return type_; }
  bool centred() const { return centred_; }
  double centerLatitude() const { return centerLatitude_; }
  double centerLongitude() const { return centerLongitude_; }
  struct Marker {
    int id;
    double latitude, longitude;
    std::function<void(const MarkerEvent&)> onTap;
  };
  const std::vector<Marker>& markers() const { return markers_; }
  // Taps the nth marker added (from 1); the tap arrives through the event sink. False when
  // there is no such marker.
  bool tapMarker(std::size_t n);

 private:
  HeadlessMapViews& owner_;
  std::string id_ = "myMap";
  RectF frame_;
  bool visible_ = true;
  MapType type_ = MapType::Standard;
  bool centred_ = false;
  double centerLatitude_ = 0, centerLongitude_ = 0;
  std::vector<Marker> markers_;
};

class HeadlessMapViews : public MapViews {
 public:
  explicit HeadlessMapViews(bool available) : available_(available) {}
  // nullptr while map views are switched off.
  std::unique_ptr<MapView> create(const RectF& contentFrame) override;
  void setAvailable(bool available) { available_ = available; }
  bool available() const { return available_; }
  // Markers are added (the default), or refused with the message.
  void acceptMarkers() { refusal_.reset(); }
  void refuseMarkers(std::string message) { refusal_ = std::move(message); }
  const std::optional<std::string>& markerRefusal() const { return refusal_; }
  void attach(EventSink* sink) { sink_ = sink; }

  // The map view most recently made that still exists, or nullptr.
  HeadlessMapView* current() const { return views_.empty() ? nullptr : views_.back(); }
  int created() const { return created_; }

 private:
  friend class HeadlessMapView;
  bool available_;
  std::optional<std::string> refusal_;
  EventSink* sink_ = nullptr;
  std::vector<HeadlessMapView*> views_;
  int created_ = 0;
  int nextMarker_ = 1;
};

// A fixed table, the same on every machine, so transcripts and tests read the same:
//   appName "Veyrol", appVersion the app's version, model "Headless", name "headless",
//   manufacturer "Veyrol", densityClass "xhdpi", approximateDpi 320, textureMemoryUsed no value,
//   platformName and build as configured (--platform, --build; "Linux" and "2026.3001"),
//   platformVersion "1.0", runtimeVersion "1.0", environment "simulator", architecture "x86_64",
//   displayWidthInches 2, displayHeightInches 3.55, targetStore "none",
//   deviceId "00000000000000000000000000000000". Every other property: no value.
class HeadlessFacts : public SystemFacts {
 public:
  HeadlessFacts(std::string platformName, std::string buildText);
  FactValue fact(std::string_view property) const override;
  void set(std::string property, FactValue value) { table_[std::move(property)] = std::move(value); }

 private:
  std::map<std::string, FactValue, std::less<>> table_;
};

class HeadlessEffects;

// Plays nothing: it knows its design, its frame and whether it is shown.
class HeadlessEmitter : public Emitter {
 public:
  HeadlessEmitter(HeadlessEffects& effects, std::string designerFile, display::EffectDesign design);
  ~HeadlessEmitter() override;
  const std::string& id() const override { return designerFile_; }
  void setFrame(const RectF& r) override { frame_ = r; }
  RectF frame() const override { return frame_; }
  void setVisible(bool v) override { visible_ = v; }
  bool visible() const override { return visible_; }
  void setOpacity(double o) override { opacity_ = o; }
  double opacity() const override { return opacity_; }
  const display::EffectDesign& design() const { return design_; }

 private:
  HeadlessEffects& effects_;
  std::string designerFile_;
  display::EffectDesign design_;
  RectF frame_;
  bool visible_ = true;
  double opacity_ = 1;
};

// Reads designer files from the asset folder as the window does; a file that does not load
// gives no emitter and one console line.
class HeadlessEffects : public Effects {
 public:
  HeadlessEffects(const Files& files, Console& console) : files_(files), console_(console) {}
  std::unique_ptr<Emitter> loadEmitter(const std::string& designerFile) override;
  // The emitters that exist now, oldest first, and how many were ever made.
  const std::vector<HeadlessEmitter*>& emitters() const { return emitters_; }
  int emittersMade() const { return made_; }

 private:
  friend class HeadlessEmitter;
  const Files& files_;
  Console& console_;
  std::vector<HeadlessEmitter*> emitters_;
  int made_ = 0;
};

class HeadlessLifecycle : public Lifecycle {
 public:
  void requestExit() override { exitRequested_ = true; }
  bool exitRequested() const { return exitRequested_; }

 private:
  bool exitRequested_ = false;
};

class HeadlessEngine {
 public:
  explicit HeadlessEngine(HeadlessConfig config);
  HeadlessEngine(const HeadlessEngine&) = delete;
  HeadlessEngine& operator=(const HeadlessEngine&) = delete;

  const Services& services() const { return services_; }
  // Later results go to the runtime from here on.
  void attach(display::Runtime& runtime);

  HeadlessClock& clock() { return clock_; }
  const HeadlessClock& clock() const { return clock_; }
  HeadlessConsole& console() { return console_; }
  const HeadlessConsole& console() const { return console_; }
  HeadlessDisplay& display() { return display_; }
  const HeadlessDisplay& display() const { return display_; }
  HeadlessAlerts& alerts() { return alerts_; }
  const HeadlessAlerts& alerts() const { return alerts_; }
  HeadlessSms& sms() { return sms_; }
  const HeadlessSms& sms() const { return sms_; }
  HeadlessInput& input() { return input_; }
  const HeadlessInput& input() const { return input_; }
  HeadlessFacts& facts() { return facts_; }
  const HeadlessFacts& facts() const { return facts_; }
  HeadlessEffects& effects() { return effects_; }
  const HeadlessEffects& effects() const { return effects_; }
  HeadlessLifecycle& lifecycle() { return lifecycle_; }
  const HeadlessLifecycle& lifecycle() const { return lifecycle_; }
  HeadlessLocation& location() { return location_; }
  const HeadlessLocation& location() const { return location_; }
  HeadlessGeocoder& geocoder() { return geocoder_; }
  const HeadlessGeocoder& geocoder() const { return geocoder_; }
  HeadlessMapViews& maps() { return maps_; }
  const HeadlessMapViews& maps() const { return maps_; }

  double nowMs() const { return clock_.nowMs(); }
  // Runs the app's time forward: every timer and every 60 Hz frame due, in time order.
  void advance(display::Runtime& runtime, double ms);

  // Shorthands for tests.
  const std::vector<std::string>& consoleLines() const { return console_.lines(); }
  const std::vector<HeadlessSms::Record>& smsRequests() const { return sms_.requests(); }
  bool exitRequested() const { return lifecycle_.exitRequested(); }
  HeadlessTextField* textField(const std::string& id) const { return input_.textField(id); }
  NativeItem* keyboardFocus() const { return input_.keyboardFocus(); }
  StatusBarStyle statusBarStyle() const { return display_.statusBarStyle(); }
  void setSmsAvailable(bool available) { sms_.setAvailable(available); }
  void setContentSize(double width, double height) { display_.setContentSize(width, height); }
  void setOutput(OutputLine out) { console_.setOutput(std::move(out)); }

 private:
  HeadlessConfig config_;
  HeadlessClock clock_;
  HeadlessConsole console_;
  HeadlessFiles files_;
  HeadlessDisplay display_;
  HeadlessAlerts alerts_;
  HeadlessSms sms_;
  HeadlessInput input_;
  HeadlessFacts facts_;
  HeadlessEffects effects_;
  HeadlessLifecycle lifecycle_;
  HeadlessLocation location_;
  HeadlessGeocoder geocoder_;
  HeadlessMapViews maps_;
  Services services_;
  double nextFrame_ = 0;
};

}  // namespace veyrol::headless
