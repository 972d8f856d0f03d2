#include "platform/headless/headless_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veyrol::headless {

// ---- clock, console, display ---------------------------------------------------------------

TimeOfDay HeadlessClock::localTimeOfDay() const {
  ++reads_;
  long long start = atLaunch_.hour * 3600LL + atLaunch_.minute * 60LL + atLaunch_.second;
  // The seconds run within the day before any integer sees them: a wait of any size stays in range.
  double elapsed = std::fmod(std::floor(std::max(0.0, now_) / 1000), 86400.0);
  long long seconds = (start + static_cast<long long>(elapsed)) % 86400;
  return {static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

void HeadlessConsole::writeLine(std::string_view line) {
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

Size HeadlessDisplay::measureText(const TextStyle& style, std::string_view text, double wrapWidth) const {
  // Wrapping breaks at blanks where it can, as a real text box does.
  const double em = style.size;
  auto advance = [em](std::string_view word) {
    double w = 0;
    for (char c : word) {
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
        std::size_t wordEnd = blank == std::string_view::npos ? line.size() : blank + 1;
        double w = advance(line.substr(pos, wordEnd - pos));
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

bool HeadlessAlerts::press(const std::string& label) {
  if (shown_.empty() || !listener_) return false;
  const Shown& top = shown_.back();
  auto it = std::find(top.content.buttons.begin(), top.content.buttons.end(), label);
  if (it == top.content.buttons.end()) return false;
  auto listener = listener_;
  listener(top.id, static_cast<int>(it - top.content.buttons.begin()));
  return true;
}

bool HeadlessSms::compose(const SmsMessage& message) {
  if (observer_) observer_(message);
  requests_.push_back({message, available_});
  return available_;
}

// ---- native input --------------------------------------------------------------------------

HeadlessTextItem::HeadlessTextItem(HeadlessInput& input, std::string id, bool multiline)
    : input_(input), id_(std::move(id)), multiline_(multiline) {
  input_.items_.push_back(this);
}

HeadlessTextItem::~HeadlessTextItem() {
  std::erase(input_.items_, this);
  if (input_.focus_ == this) input_.focus_ = nullptr;
}

void HeadlessTextItem::notify(TextFieldEvent::Phase phase) {
  TextFieldEvent event{phase, &item(), text_};
  auto run = [listener = listener_, event] {
    if (listener) listener(event);
  };
  // Through the runtime, which finishes the event as a touch does.
  if (input_.sink_)
    input_.sink_->deliver(run);
  else
    run();
}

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
  selectionStart_ = selectionEnd_ = length;
  notify(TextFieldEvent::Phase::Editing);
}

void HeadlessTextItem::submit() { notify(TextFieldEvent::Phase::Submitted); }

void HeadlessTextItem::endEditing() {
  if (input_.focus_ == this) input_.focus_ = nullptr;
  notify(TextFieldEvent::Phase::Ended);
}

std::unique_ptr<NativeTextField> HeadlessInput::createField(const std::string& id) {
  return std::make_unique<HeadlessTextField>(*this, id);
}

std::unique_ptr<NativeTextBox> HeadlessInput::createBox(const std::string& id) {
  return std::make_unique<HeadlessTextBox>(*this, id);
}

void HeadlessInput::setKeyboardFocus(NativeItem* native) {
  HeadlessTextItem* to = nullptr;
  for (auto* i : items_)
    if (&i->item() == native) to = i;
  if (to == focus_) return;
  moveFocus(to);
  if (to) to->notify(TextFieldEvent::Phase::Began);
}

void HeadlessInput::moveFocus(HeadlessTextItem* to) {
  HeadlessTextItem* had = std::exchange(focus_, to);
  if (had && had != to) had->notify(TextFieldEvent::Phase::Ended);
}

HeadlessTextItem* HeadlessInput::item(const std::string& id) const {
  for (auto* i : items_)
    if (i->itemId() == id) return i;
  return nullptr;
}

HeadlessTextField* HeadlessInput::textField(const std::string& id) const {
  for (auto* i : items_)
    if (i->itemId() == id && !i->multiline()) return static_cast<HeadlessTextField*>(i);
  return nullptr;
}


// ---- facts ---------------------------------------------------------------------------------

HeadlessFacts::HeadlessFacts(std::string platformName, std::string buildText) {
  table_[std::string(fact::platformName)] = std::move(platformName);
  table_[std::string(fact::build)] = std::move(buildText);
  table_[std::string(fact::platformVersion)] = std::string("1.0");
  table_[std::string(fact::model)] = std::string("Headless");
  table_[std::string(fact::manufacturer)] = std::string("Veyrol");
  table_[std::string(fact::name)] = std::string("headless");
  table_[std::string(fact::appName)] = std::string("Veyrol");
}

FactValue HeadlessFacts::fact(std::string_view property) const {
  auto it = table_.find(property);
  return it == table_.end() ? FactValue{} : it->second;
}

// ---- the engine ----------------------------------------------------------------------------

HeadlessEngine::HeadlessEngine(HeadlessConfig config)
    : config_(std::move(config)), clock_(config_.clockAtLaunch), files_(config_.documentsDirectory, config_.assetDirectory),
      display_(config_.contentWidth, config_.contentHeight, config_.pixelsPerUnit), sms_(config_.smsAvailable),
      facts_(config_.platformName, config_.buildText) {
  services_.clock = &clock_;
  services_.console = &console_;
  services_.files = &files_;
  services_.display = &display_;
  services_.alerts = &alerts_;
  services_.sms = &sms_;
  services_.input = &input_;
  services_.facts = &facts_;
  services_.lifecycle = &lifecycle_;
}

void HeadlessEngine::attach(display::Runtime& runtime) { input_.attach(&runtime); }

namespace {

// The frame after `frame` on the grid, or the first representable time after `now` when the
// interval is lost in rounding (waits of astronomic length).
double frameAfter(double frame, double now) {
  double next = frame + display::kFrameIntervalMs;
  if (next > now) return next;
  return std::nextafter(now, std::numeric_limits<double>::infinity());
}

// The last frame on the grid from `frame` at or before `until`.
double lastFrameBefore(double frame, double until) {
  if (!(until > frame)) return frame;
  double frames = std::floor((until - frame) / display::kFrameIntervalMs);
  return frames > 0 ? frame + frames * display::kFrameIntervalMs : frame;
}

}  // namespace

void HeadlessEngine::advance(display::Runtime& runtime, double ms) {
  const double target = clock_.nowMs() + std::max(0.0, ms);
  // Frames drawn since the last one-shot timer: past a thousand of them (some 17 s) nothing
  // settles any more (transitions last well under a second), so frames then only keep listeners
  // like a native item's anchor in place, and one before each timer does that as well.
  int framesSinceOneShot = 0;
  for (;;) {
    const double now = clock_.nowMs();
    const bool framesIdle =
        !runtime.hasFrameWork() || framesSinceOneShot >= static_cast<int>(display::Runtime::kCatchUpPeriods);
    if (framesIdle) {
      nextFrame_ = lastFrameBefore(nextFrame_, std::min(runtime.nextTimerDue(), target));
      // A repeating timer (a clock) that would tick more than a thousand times before the next
      // one-shot timer or the end of the wait: one jump, the timer catching up at once.
      double jumpTo = std::min(runtime.nextOneShotDue(), target);
      if (jumpTo > now && runtime.repeatingTimerFallsBehind(jumpTo)) {
        clock_.setNow(jumpTo);
        runtime.advanceTo(jumpTo);
        nextFrame_ = lastFrameBefore(nextFrame_, jumpTo);
        if (nextFrame_ < jumpTo) nextFrame_ = frameAfter(nextFrame_, jumpTo);
        continue;
      }
    }
    double next = std::min(nextFrame_, runtime.nextTimerDue());
    if (next > target) break;
    clock_.setNow(std::max(now, next));
    if (runtime.nextOneShotDue() <= clock_.nowMs()) framesSinceOneShot = 0;
    runtime.advanceTo(clock_.nowMs());
    if (nextFrame_ <= clock_.nowMs()) {
      runtime.frame();
      ++framesSinceOneShot;
      nextFrame_ = frameAfter(nextFrame_, clock_.nowMs());
    }
  }
  clock_.setNow(target);
  runtime.advanceTo(target);
}

}  // namespace veyrol::headless
