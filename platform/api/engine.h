#pragma once
// What the core asks of an engine. Two engines implement it: the in-memory headless engine
// (tests, the --headless driver) and the Qt window. No engine type crosses this line.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace veyrol::platform {

struct Color {
  double r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
};

struct Size {
  double width = 0, height = 0;
};

struct RectF {
  double x = 0, y = 0, width = 0, height = 0;
  bool contains(double px, double py) const {
    return px >= x && px <= x + width && py >= y && py <= y + height;
  }
};

// Font names the screens use: family names such as "HelveticaNeue", or the system fonts.
inline constexpr std::string_view kSystemFont = "system";
inline constexpr std::string_view kSystemFontBold = "system-bold";

struct TextStyle {
  std::string font = std::string(kSystemFont);
  double size = 14;
};

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
};

struct DisplayMetrics {
  double contentWidth = 320, contentHeight = 568;  // content units (logical pixels)
  double pixelWidth = 640, pixelHeight = 1136;     // device pixels
  double statusBarHeight = 20;                     // content units
  double pixelsPerUnit() const { return contentWidth > 0 ? pixelWidth / contentWidth : 1; }
};

struct SystemInfo {
  std::string platformName;  // "Android", "iPhone OS", "Linux", ...
  std::string buildText;     // the platform's own build text
  std::string model;
  std::string manufacturer;
  std::string osVersion;
};

struct AlertRequest {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;
  std::function<void(int buttonIndex)> onComplete;  // may be empty
};

struct SmsMessage {
  std::vector<std::string> recipients;
  std::string body;
};

enum class StatusBarStyle { Default, Dark, Light, Hidden };

enum class KeyboardType { Default, Number, Phone, Decimal, Email, Url };

class NativeTextField;

struct TextFieldEvent {
  enum class Phase { Began, Editing, Ended, Submitted };
  Phase phase = Phase::Began;
  NativeTextField* target = nullptr;
  std::string text;  // the field's text when the event happened
};

const char* phaseName(TextFieldEvent::Phase phase);

// A native single-line field (or multi-line box) laid above the display list. Its frame is in
// content units; font sizes are native sizes (points of a two-pixels-per-point phone).
class NativeTextField {
 public:
  using Listener = std::function<void(const TextFieldEvent&)>;
  virtual ~NativeTextField() = default;

  virtual void setFrame(const RectF& contentRect) = 0;
  virtual RectF frame() const = 0;
  virtual void setText(const std::string& text) = 0;
  virtual std::string text() const = 0;
  virtual void setPlaceholder(const std::string& text) = 0;
  virtual void setKeyboardType(KeyboardType type) = 0;
  virtual void setSecure(bool secure) = 0;
  virtual void setFont(const std::string& font, double nativeSize) = 0;
  virtual void setSelection(int start, int end) = 0;
  virtual void setListener(Listener listener) = 0;
  virtual bool multiline() const = 0;
};

class Engine {
 public:
  virtual ~Engine() = default;

  // Console: one line per call, reaching the console at once.
  virtual void writeConsole(std::string_view line) = 0;

  virtual std::filesystem::path documentsDirectory() const = 0;
  // Where the app's images live (the folder holding images/, drawable-xhdpi/, Splash.jpg).
  virtual std::filesystem::path assetDirectory() const = 0;

  // Milliseconds on the engine's monotonic clock (virtual in the headless engine).
  virtual double nowMs() const = 0;
  virtual TimeOfDay localTimeOfDay() const = 0;

  virtual DisplayMetrics displayMetrics() const = 0;
  virtual SystemInfo systemInfo() const = 0;
  virtual void setStatusBarStyle(StatusBarStyle style) = 0;

  virtual Size measureText(const TextStyle& style, std::string_view text, double wrapWidth) const = 0;

  virtual void showAlert(AlertRequest request) = 0;
  // Hands the message to the SMS compose sheet; answers whether the sheet was shown.
  virtual bool showSmsComposer(const SmsMessage& message) = 0;

  // id names the field for scripts and accessibility ("numberField", "addressField", ...).
  virtual std::unique_ptr<NativeTextField> createTextField(const std::string& id, bool multiline) = 0;
  // nullptr releases the keyboard focus.
  virtual void setKeyboardFocus(NativeTextField* field) = 0;

  virtual void requestExit() = 0;
};

}  // namespace veyrol::platform
