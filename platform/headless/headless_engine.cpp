/*
 * Simulates a device in memory: callers move the clock, requests are recorded instead of drawn,
 * and text is measured by a fixed rule. The engine owns one object per service and publishes
 * pointers to them. Typing or tapping a marker reaches the attached runtime at once, while focus
 * changes the app makes wait in a queue and lookups wait on a runtime timer. advance() empties
 * that queue, steps the clock to the next timer or frame and lets the runtime act. Until attach()
 * is called, events run directly and lookups get no answer.
 */
#include "platform/headless/headless_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/line_text.h"

namespace veyrol::headless {

// ---- clock, console, display ---------------------------------------------------------------

TimeOfDay HeadlessClock::localTimeOfDay() const {
  ++reads_;
  long long start = atLaunch_.hour * 3600LL + atLaunch_.minute * 60LL + atLaunch_.second;
  // The seconds run within the day before any integer sees them: a wait of any size stays in range.
  double elapsed = std::fmod(std::floor(std::max(0.0, now_) / 1000), 86400.0);
  // The sum can pass midnight although both parts are below a day, so it wraps again: launched at
  // 12:00:00 and 43,200,000 ms later, 43200 + 43200 becomes 0, which is 00:00:00.
  long long seconds = (start + static_cast<long long>(elapsed)) % 86400;
  return {static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

void HeadlessConsole::writeLine(std::string_view line) {
  // Stored before the callback runs, so a callback that looks at lines() already finds this line.
  lines_.emplace_back(line);
  if (out_) out_(std::string(line));
}

DisplayMetrics HeadlessDisplay::metrics() const {
  DisplayMetrics m;
  m.contentWidth = width_;
  m.contentHeight = height_;
  m.pixelWidth = width_ * pixelsPerUnit_;
  m.pixelHeight = height_ * pixelsPerUnit_;
  m.statusBarHeight = 20;
  return m;
}

// Returns the widest line and the total height. Empty text still counts as one line, and a
// trailing newline adds another. A wrapWidth of zero or less turns wrapping off. At size 10, "ab
// cd" with wrapWidth 15 splits into "ab " (12.5) and "cd" (10), giving 12.5 by 24.
Size HeadlessDisplay::measureText(const TextStyle& style, std::string_view text, double wrapWidth) const {
  // Wrapping breaks at blanks where it can, as a real text box does.
  const double em = style.size;
  auto advance = [em](std::string_view word) {
    double w = 0;
    for (char c : word) {
      // UTF-8 continuation bytes add no width, so a character of several bytes counts once.
      if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
      w += c == ' ' ? 0.25 * em : 0.5 * em;
    }
    return w;
  };
  double widest = 0;
  int lines = 0;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (wrapWidth <= 0 || advance(line) <= wrapWidth) {
      widest = std::max(widest, advance(line));
      ++lines;
    } else {
      double current = 0;
      int lineCount = 1;
      std::size_t pos = 0;
      while (pos < line.size()) {
        std::size_t blank = line.find(' ', pos);
        // The blank stays with the word before it, so its width counts when deciding whether that
        // word fits.
        std::size_t wordEnd = blank == std::string_view::npos ? line.size() : blank + 1;
        double w = advance(line.substr(pos, wordEnd - pos));
        // A break needs something on the line already; a single word wider than wrapWidth
        // therefore stays whole on its own line, and its width is capped below.
        if (current > 0 && current + w > wrapWidth) {
          widest = std::max(widest, current);
          ++lineCount;
          current = 0;
        }
        current += w;
        pos = wordEnd;
      }
      widest = std::max(widest, std::min(current, wrapWidth));
      lines += lineCount;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  if (wrapWidth > 0) widest = std::min(widest, wrapWidth);
  return {widest, lines * 1.2 * em};
}

// ---- alerts, sms ---------------------------------------------------------------------------

void HeadlessAlerts::dismiss(int alertId) {
  std::erase_if(shown_, [alertId](const Shown& s) { return s.id == alertId; });
}

// Only the last alert presented can be pressed. The listener gets the alert's id and the
// zero-based position of the first button with this label, so "OK" in {"Cancel", "OK"} reports 1.
// The alert stays in shown_ until dismiss() is called.
bool HeadlessAlerts::press(const std::string& label) {
  if (shown_.empty() || !listener_) return false;
  const Shown& top = shown_.back();
  auto it = std::find(top.content.buttons.begin(), top.content.buttons.end(), label);
  if (it == top.content.buttons.end()) return false;
  // Calling a copy lets the handler replace the listener without destroying the function that is
  // running.
  auto listener = listener_;
  listener(top.id, static_cast<int>(it - top.content.buttons.begin()));
  return true;
}

bool HeadlessSms::compose(const SmsMessage& message) {
  // Runs before available_ is read, so an observer that calls setAvailable() changes the answer to
  // this very request. Refused requests are recorded too, with shown false.
  if (observer_) observer_(message);
  requests_.push_back({message, available_});
  return available_;
}

// ---- native input --------------------------------------------------------------------------

HeadlessTextItem::HeadlessTextItem(HeadlessInput& input, std::string id, bool multiline)
    : input_(input), id_(std::move(id)), multiline_(multiline) {
  // The input keeps a plain pointer and the destructor takes it out again, so the HeadlessInput
  // has to outlive its items.
  input_.items_.push_back(this);
}

HeadlessTextItem::~HeadlessTextItem() {
  std::erase(input_.items_, this);
  if (input_.focus_ == this) input_.focus_ = nullptr;
}

void HeadlessTextItem::notify(TextFieldEvent::Phase phase) {
  TextFieldEvent event{phase, &item(), text_};
  // Through the runtime, which orders the fields' events and finishes the event as a touch does.
  if (input_.sink_)
    input_.sink_->deliverFieldEvent(item(), event);
  else
    item().hear(event);
}

void HeadlessTextItem::notifyLater(TextFieldEvent::Phase phase) {
  // With the text the item holds when the event happens; an item that is gone reports nothing.
  input_.pending_.push_back([this, alive = std::weak_ptr<int>(life_), phase, text = text_] {
    // Only the item holds life_, so an expired pointer means `this` is gone; the check has to come
    // before item() is called.
    if (alive.expired()) return;
    TextFieldEvent event{phase, &item(), text};
    if (input_.sink_)
      input_.sink_->deliverFieldEvent(item(), event);
    else
      item().hear(event);
  });
}

// The previous item hears Ended, at a moment when nothing has the focus, before this one hears
// Began. An item that already has the focus just hears Began again.
void HeadlessTextItem::beginEditing() {
  if (input_.focus_ != this) {
    input_.moveFocus(nullptr);
    input_.focus_ = this;
  }
  notify(TextFieldEvent::Phase::Began);
}

void HeadlessTextItem::type(const std::string& text) {
  text_ = text;
  // The cursor ends after what was typed, in characters.
  int length = 0;
  for (unsigned char c : text_)
    if ((c & 0xC0) != 0x80) ++length;
  // Counted in code points, not bytes: "né" is three bytes long but puts the cursor at 2.
  selectionStart_ = selectionEnd_ = length;
  notify(TextFieldEvent::Phase::Editing);
}

void HeadlessTextItem::submit() { notify(TextFieldEvent::Phase::Submitted); }

void HeadlessTextItem::endEditing() {
  // The focus is dropped before the event goes out, so a handler that asks for the keyboard focus
  // no longer finds this item.
  if (input_.focus_ == this) input_.focus_ = nullptr;
  notify(TextFieldEvent::Phase::Ended);
}

std::unique_ptr<NativeTextField> HeadlessInput::createField(const std::string& id) {
  return std::make_unique<HeadlessTextField>(*this, id);
}

std::unique_ptr<NativeTextBox> HeadlessInput::createBox(const std::string& id) {
  return std::make_unique<HeadlessTextBox>(*this, id);
}

// Finds the item by comparing addresses. A null pointer, or an item this input does not know,
// takes the focus away from everything. Asking for the item that already has it queues no events.
void HeadlessInput::setKeyboardFocus(NativeItem* native) {
  HeadlessTextItem* to = nullptr;
  for (auto* i : items_)
    if (&i->item() == native) to = i;
  if (to == focus_) return;
  // Queues Ended for the old item first, so that it is delivered ahead of the Began queued below.
  moveFocus(to, true);
  if (to) to->notifyLater(TextFieldEvent::Phase::Began);
}

void HeadlessInput::moveFocus(HeadlessTextItem* to, bool later) {
  // The focus changes before anyone is told, so an Ended handler sees the new state. Began is left
  // to the callers.
  HeadlessTextItem* had = std::exchange(focus_, to);
  if (!had || had == to) return;
  if (later)
    had->notifyLater(TextFieldEvent::Phase::Ended);
  else
    had->notify(TextFieldEvent::Phase::Ended);
}

void HeadlessInput::deliverPending() {
  // A handler may move the focus again, which queues more.
  while (!pending_.empty()) {
    // Handlers may append to pending_, which could invalidate a loop running over it. Each round
    // therefore works on its own batch, and new events wait for the next round.
    auto batch = std::move(pending_);
    pending_.clear();
    for (auto& fn : batch) fn();
  }
}

HeadlessTextItem* HeadlessInput::item(const std::string& id) const {
  for (auto* i : items_)
    if (i->itemId() == id) return i;
  return nullptr;
}

HeadlessTextField* HeadlessInput::textField(const std::string& id) const {
  // The cast relies on HeadlessTextField being the type that passes multiline as false. When ids
  // repeat, the field made first is found.
  for (auto* i : items_)
    if (i->itemId() == id && !i->multiline()) return static_cast<HeadlessTextField*>(i);
  return nullptr;
}


// ---- location, lookups, map views ---------------------------------------------------------

HeadlessGeocoder::HeadlessGeocoder() {
  nearest_.isError = true;
  nearest_.errorMessage = kNoAddress;
  search_.isError = true;
  search_.errorMessage = kNoMatch;
}

Subscription HeadlessGeocoder::nearestAddress(double latitude, double longitude,
                                              std::function<void(const NearestAddressResult&)> onResult) {
  // Recorded before the runtime is checked, so a lookup that will never be answered still appears
  // in requests().
  requests_.push_back({"nearest", latitude, longitude, ""});
  return answerLater([onResult = std::move(onResult), answer = nearest_] { onResult(answer); });
}

Subscription HeadlessGeocoder::search(const std::string& text, std::function<void(const AddressSearchResult&)> onResult) {
  requests_.push_back({"search", 0, 0, text});
  return answerLater([onResult = std::move(onResult), answer = search_] { onResult(answer); });
}

// Keeps the timer's subscription in pending_ under a fresh id. Cancelling the returned handle
// removes that entry, and so does the timer when it fires, which keeps pending() equal to the
// lookups still open.
Subscription HeadlessGeocoder::answerLater(std::function<void()> answer) {
  const std::uint64_t id = nextId_++;
  std::weak_ptr<int> alive = life_;
  auto [handle, token] = Subscription::make([this, alive, id] {
    // The caller may hold the handle longer than the geocoder lives; without this check a late
    // cancel would touch a destroyed map.
    if (!alive.expired()) pending_.erase(id);
  });
  if (!runtime_) return std::move(handle);  // not attached to a runtime: no answer ever comes
  pending_[id] = runtime_->after(kAnswerDelayMs, [this, id, token = token, answer = std::move(answer)] {
    // Removed before the answer is delivered, so a handler that reads pending() does not count its
    // own lookup.
    pending_.erase(id);
    if (!deliverable(token)) return;
    token->finished = true;
    runtime_->deliver(answer);
  });
  // A structured binding is not moved implicitly on return; without std::move this would ask for a
  // copy.
  return std::move(handle);
}

HeadlessMapView::HeadlessMapView(HeadlessMapViews& owner, const RectF& frame) : owner_(owner), frame_(frame) {
  owner_.views_.push_back(this);
}

HeadlessMapView::~HeadlessMapView() { std::erase(owner_.views_, this); }

void HeadlessMapView::centerOn(double latitude, double longitude) {
  centred_ = true;
  centerLatitude_ = latitude;
  centerLongitude_ = longitude;
}

MapView::MarkerResult HeadlessMapView::addMarker(double latitude, double longitude,
                                                 std::function<void(const MarkerEvent&)> onTap) {
  // A refusal returns the message without an id, and neither stores a marker nor uses up a number.
  if (owner_.refusal_) return {std::nullopt, *owner_.refusal_};
  // The counter belongs to the owner, so ids do not repeat across its map views.
  const int id = owner_.nextMarker_++;
  markers_.push_back({id, latitude, longitude, std::move(onTap)});
  return {id, ""};
}

bool HeadlessMapView::tapMarker(std::size_t n) {
  if (n < 1 || n > markers_.size()) return false;
  const Marker& marker = markers_[n - 1];
  MarkerEvent event;
  event.markerId = marker.id;
  event.latitude = marker.latitude;
  event.longitude = marker.longitude;
  // Callback and event are copied because a handler may add markers, which can reallocate markers_
  // and leave the `marker` reference dangling.
  auto run = [onTap = marker.onTap, event] {
    if (onTap) onTap(event);
  };
  if (owner_.sink_)
    owner_.sink_->deliver(run);
  else
    run();
  return true;
}

std::unique_ptr<MapView> HeadlessMapViews::create(const RectF& contentFrame) {
  if (!available_) return nullptr;
  // Only views really made are counted; a call refused above leaves the number as it was.
  ++created_;
  return std::make_unique<HeadlessMapView>(*this, contentFrame);
}

void HeadlessInput::releaseKeyboard() {
  // Counts every call, even when no item had the keyboard.
  ++keyboardReleases_;
  setKeyboardFocus(nullptr);
}

// ---- facts ---------------------------------------------------------------------------------

HeadlessFacts::HeadlessFacts(std::string platformName, std::string buildText) {
  auto text = [this](std::string_view property, std::string value) { table_[std::string(property)] = std::move(value); };
  // The double parameter fixes the stored type: the literal 320 reaches the table as a double, not
  // an int.
  auto number = [this](std::string_view property, double value) { table_[std::string(property)] = value; };
  text(fact::appName, "Veyrol");
  text(fact::appVersion, VEYROL_VERSION);
  text(fact::model, "Headless");
  text(fact::name, "headless");
  text(fact::manufacturer, "Veyrol");
  text(fact::densityClass, "xhdpi");
  number(fact::approximateDpi, 320);
  text(fact::platformName, std::move(platformName));
  text(fact::platformVersion, "1.0");
  text(fact::runtimeVersion, "1.0");
  text(fact::build, std::move(buildText));
  text(fact::environment, "simulator");
  text(fact::architecture, "x86_64");
  number(fact::displayWidthInches, 2);
  number(fact::displayHeightInches, 3.55);
  text(fact::targetStore, "none");
  text(fact::deviceId, std::string(32, '0'));
}

FactValue HeadlessFacts::fact(std::string_view property) const {
  // The map's transparent comparator lets a string_view be looked up without building a string. An
  // unknown property yields a default FactValue.
  auto it = table_.find(property);
  return it == table_.end() ? FactValue{} : it->second;
}

// ---- effects -------------------------------------------------------------------------------

HeadlessEmitter::HeadlessEmitter(HeadlessEffects& effects, std::string designerFile, display::EffectDesign design)
    : effects_(effects), designerFile_(std::move(designerFile)), design_(std::move(design)) {
  effects_.emitters_.push_back(this);
  ++effects_.made_;
}

HeadlessEmitter::~HeadlessEmitter() { std::erase(effects_.emitters_, this); }

std::unique_ptr<Emitter> HeadlessEffects::loadEmitter(const std::string& designerFile) {
  std::string why;
  // The asset directory is asked for on each load, and `why` carries the reason for the console
  // line when no design comes back.
  auto design = display::loadEffectDesign(files_.assetDirectory(), designerFile, why);
  if (!design) {
    console_.writeLine("Effects : cannot load " + plainText(designerFile) + " : " + plainText(why));
    return nullptr;
  }
  return std::make_unique<HeadlessEmitter>(*this, designerFile, std::move(*design));
}

// ---- the engine ----------------------------------------------------------------------------

HeadlessEngine::HeadlessEngine(HeadlessConfig config)
    : config_(std::move(config)), clock_(config_.clockAtLaunch), files_(config_.documentsDirectory, config_.assetDirectory),
      display_(config_.contentWidth, config_.contentHeight, config_.pixelsPerUnit), sms_(config_.smsAvailable),
      facts_(config_.platformName, config_.buildText), effects_(files_, console_),
      maps_(config_.mapAvailable) {
  // These pointers lead into this very object, so a copied engine would publish the services of
  // the original; the deleted copy operations prevent that.
  services_.clock = &clock_;
  services_.console = &console_;
  services_.files = &files_;
  services_.display = &display_;
  services_.alerts = &alerts_;
  services_.sms = &sms_;
  services_.input = &input_;
  services_.facts = &facts_;
  services_.lifecycle = &lifecycle_;
  services_.location = &location_;
  services_.geocoder = &geocoder_;
  services_.maps = &maps_;
  services_.effects = &effects_;
}

// Plain pointers are kept, so the runtime must stay alive while these services can still use it.
// Input and maps need it only as an event sink; the geocoder also starts timers on it.
void HeadlessEngine::attach(display::Runtime& runtime) {
  input_.attach(&runtime);
  geocoder_.attach(&runtime);
  maps_.attach(&runtime);
}

namespace {

// The frame after `frame` on the grid, or the first representable time after `now` when the
// interval is lost in rounding (waits of astronomic length).
double frameAfter(double frame, double now) {
  // The result has to lie after `now`, or advance() would draw at the same time forever. Near 1e18
  // ms neighbouring doubles are 128 apart, so adding one 60 Hz interval changes nothing and the
  // fallback takes over.
  double next = frame + display::kFrameIntervalMs;
  if (next > now) return next;
  return std::nextafter(now, std::numeric_limits<double>::infinity());
}

// The last frame on the grid from `frame` at or before `until`.
double lastFrameBefore(double frame, double until) {
  // Never steps back: a limit at or before `frame` returns `frame` itself. From 0 with a limit of
  // 90 ms, five 60 Hz intervals fit, giving about 83.3.
  if (!(until > frame)) return frame;
  double frames = std::floor((until - frame) / display::kFrameIntervalMs);
  return frames > 0 ? frame + frames * display::kFrameIntervalMs : frame;
}

}  // namespace

void HeadlessEngine::advance(display::Runtime& runtime, double ms) {
  // A negative wait counts as zero, but work already due still runs.
  const double target = clock_.nowMs() + std::max(0.0, ms);
  // Frames drawn since the last one-shot timer: past a thousand of them (some 17 s) nothing
  // settles any more (transitions last well under a second), so frames then only keep listeners
  // like a native item's anchor in place, and one before each timer does that as well.
  int framesSinceOneShot = 0;
  for (;;) {
    // Comes before the due times are read, since a handler may start a timer or create frame work
    // that changes the next step.
    input_.deliverPending();
    const double now = clock_.nowMs();
    const bool framesIdle =
        !runtime.hasFrameWork() || framesSinceOneShot >= static_cast<int>(display::Runtime::kCatchUpPeriods);
    if (framesIdle) {
      // Skips frames that would change nothing but keeps the last one before the next timer or the
      // end. With the next frame at 16.7 ms and a timer at 90, the frame moves to about 83.3.
      nextFrame_ = lastFrameBefore(nextFrame_, std::min(runtime.nextTimerDue(), target));
      // A repeating timer (a clock) that would tick more than a thousand times before the next
      // one-shot timer or the end of the wait: one jump, the timer catching up at once.
      double jumpTo = std::min(runtime.nextOneShotDue(), target);
      if (jumpTo > now && runtime.repeatingTimerFallsBehind(jumpTo)) {
        clock_.setNow(jumpTo);
        runtime.advanceTo(jumpTo);
        nextFrame_ = lastFrameBefore(nextFrame_, jumpTo);
        // Puts the next frame at or after the jump, so the frames jumped over are not drawn
        // afterwards.
        if (nextFrame_ < jumpTo) nextFrame_ = frameAfter(nextFrame_, jumpTo);
        continue;
      }
    }
    double next = std::min(nextFrame_, runtime.nextTimerDue());
    // Only times beyond the target stop the loop; a timer or frame exactly at the target still
    // runs.
    if (next > target) break;
    // An overdue timer can lie before `now`, and the clock must not run backwards for it.
    clock_.setNow(std::max(now, next));
    // Checked before advanceTo(), because once the timer has run, the next one-shot due time no
    // longer shows that one was due here.
    if (runtime.nextOneShotDue() <= clock_.nowMs()) framesSinceOneShot = 0;
    runtime.advanceTo(clock_.nowMs());
    // Timers run before a frame due at the same time, so the frame shows what they changed.
    if (nextFrame_ <= clock_.nowMs()) {
      runtime.frame();
      ++framesSinceOneShot;
      nextFrame_ = frameAfter(nextFrame_, clock_.nowMs());
    }
  }
  // The last step usually ends short of the target, so clock and runtime are both brought up to
  // it; a following call then starts from the full wait.
  clock_.setNow(target);
  runtime.advanceTo(target);
  input_.deliverPending();
}

}  // namespace veyrol::headless
