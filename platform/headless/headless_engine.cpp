#include "platform/headless/headless_engine.h"

#include <algorithm>
#include <cmath>

#include "platform/display/render.h"

namespace veyrol::headless {

HeadlessTextField::HeadlessTextField(HeadlessEngine& engine, std::string id, bool multiline)
    : engine_(engine), id_(std::move(id)), multiline_(multiline) {
  engine_.fields_.push_back(this);
}

HeadlessTextField::~HeadlessTextField() {
  std::erase(engine_.fields_, this);
  if (engine_.focus_ == this) engine_.focus_ = nullptr;
}

void HeadlessTextField::notifyListener(TextFieldEvent::Phase phase) {
  if (!listener_) return;
  TextFieldEvent event{phase, this, text_};
  auto listener = listener_;
  listener(event);
}

void HeadlessTextField::beginEditing() {
  engine_.focus_ = this;
  notifyListener(TextFieldEvent::Phase::Began);
}

void HeadlessTextField::type(const std::string& text) {
  text_ = text;
  // The cursor ends after what was typed, in characters.
  int length = 0;
  for (unsigned char c : text_)
    if ((c & 0xC0) != 0x80) ++length;
  selectionStart_ = selectionEnd_ = length;
  notifyListener(TextFieldEvent::Phase::Editing);
}

void HeadlessTextField::submit() { notifyListener(TextFieldEvent::Phase::Submitted); }

void HeadlessTextField::endEditing() {
  if (engine_.focus_ == this) engine_.focus_ = nullptr;
  notifyListener(TextFieldEvent::Phase::Ended);
}

HeadlessEngine::HeadlessEngine(HeadlessConfig config) : config_(std::move(config)) {}

void HeadlessEngine::writeConsole(std::string_view line) {
  console_.emplace_back(line);
  if (output_) output_(std::string(line));
}

TimeOfDay HeadlessEngine::localTimeOfDay() const {
  long long start = config_.clockAtLaunch.hour * 3600LL + config_.clockAtLaunch.minute * 60LL +
                    config_.clockAtLaunch.second;
  long long seconds = (start + static_cast<long long>(std::floor(now_ / 1000))) % 86400;
  return {static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60)};
}

DisplayMetrics HeadlessEngine::displayMetrics() const {
  DisplayMetrics m;
  m.contentWidth = config_.contentWidth;
  m.contentHeight = config_.contentHeight;
  m.pixelWidth = config_.contentWidth * config_.pixelsPerUnit;
  m.pixelHeight = config_.contentHeight * config_.pixelsPerUnit;
  m.statusBarHeight = 20;
  return m;
}

void HeadlessEngine::setContentSize(double width, double height) {
  config_.contentWidth = width;
  config_.contentHeight = height;
}

SystemInfo HeadlessEngine::systemInfo() const {
  SystemInfo info;
  info.platformName = config_.platformName;
  info.buildText = config_.buildText;
  info.model = "Headless";
  info.manufacturer = "Veyrol";
  info.osVersion = "1.0";
  return info;
}

Size HeadlessEngine::measureText(const TextStyle& style, std::string_view text, double wrapWidth) const {
  // A fixed-advance font: every character 0.5 em wide, a blank 0.25 em, lines 1.2 em high.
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

void HeadlessEngine::showAlert(AlertRequest request) {
  std::string buttons;
  for (std::size_t i = 0; i < request.buttons.size(); ++i) buttons += (i ? "|" : "") + request.buttons[i];
  emitEvent("@alert title=" + quoteText(request.title) + " message=" + quoteText(request.message) +
            " buttons=" + quoteText(buttons));
  alertHistory_.push_back(request);
  alerts_.push_back(std::move(request));
}

bool HeadlessEngine::pressAlertButton(const std::string& label) {
  if (alerts_.empty()) return false;
  AlertRequest& top = alerts_.back();
  auto it = std::find(top.buttons.begin(), top.buttons.end(), label);
  if (it == top.buttons.end()) return false;
  int index = static_cast<int>(it - top.buttons.begin());
  AlertRequest closed = std::move(top);
  alerts_.pop_back();
  if (closed.onComplete) closed.onComplete(index);
  return true;
}

bool HeadlessEngine::showSmsComposer(const SmsMessage& message) {
  bool shown = config_.smsAvailable;
  std::string to;
  for (std::size_t i = 0; i < message.recipients.size(); ++i) to += (i ? "," : "") + message.recipients[i];
  emitEvent(std::string("@sms shown=") + (shown ? "yes" : "no") + " to=" + quoteText(to) + " body=" + quoteText(message.body));
  sms_.push_back({message, shown});
  return shown;
}

std::unique_ptr<NativeTextField> HeadlessEngine::createTextField(const std::string& id, bool multiline) {
  return std::make_unique<HeadlessTextField>(*this, id, multiline);
}

HeadlessTextField* HeadlessEngine::textField(const std::string& id) const {
  for (auto* f : fields_)
    if (f->id() == id) return f;
  return nullptr;
}

void HeadlessEngine::advance(display::Runtime& runtime, double ms) {
  const double target = now_ + std::max(0.0, ms);
  for (;;) {
    double next = std::min(nextFrame_, runtime.nextTimerDue());
    if (next > target) break;
    now_ = std::max(now_, next);
    runtime.advanceTo(now_);
    if (nextFrame_ <= now_) {
      runtime.frame();
      nextFrame_ += display::kFrameIntervalMs;
    }
  }
  now_ = target;
  runtime.advanceTo(now_);
}

}  // namespace veyrol::headless
