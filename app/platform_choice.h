#pragma once
// Which of Qt's window platforms to open the window on, from the environment it starts in, so a
// phone's Wayland session gets a Wayland window without QT_QPA_PLATFORM set by hand, and a start
// with no display at all ends with a line the owner can act on instead of Qt's abort.

#include <optional>
#include <string>
#include <vector>

namespace veyrol {

struct PlatformEnvironment {
  std::optional<std::string> qtPlatform;      // QT_QPA_PLATFORM
  std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
  std::optional<std::string> x11Display;      // DISPLAY
  bool waylandPluginInstalled = false;
};

struct PlatformChoice {
  // The platform to set before Qt starts; empty: leave Qt's own choice (or the one set) alone.
  std::string platform;
  // Non-empty: no window can open; say this one line and end with status 2.
  std::string error;
};

PlatformChoice choosePlatform(const PlatformEnvironment& env);

// A phone shell maximises every window and draws no title bars, so Qt's own title bar there
// only takes screen from the app. compositor: the Wayland compositor's process name (empty where
// unknown); currentDesktop: XDG_CURRENT_DESKTOP, a colon-separated list.
bool isPhoneShell(const std::string& compositor, const std::string& currentDesktop);

// Who raises the on-screen keyboard when a field takes the keyboard. Qt's own input method does
// where one answers: the compositor's text-input-v2 (KWin) or Qt's input-method protocol, which
// Qt's Wayland client speaks, or a module named in QT_IM_MODULE. Phosh's compositor offers apps
// only text-input-v3, which Qt 5.15 does not speak; there the shell's keyboard is asked over
// D-Bus instead. Only on Wayland: an X session's keyboard is the input method's business.
struct InputMethodEnvironment {
  std::string qtPlatform;                   // QT_QPA_PLATFORM as Qt will start with it
  std::vector<std::string> waylandGlobals;  // the interfaces the compositor offers
  std::optional<std::string> imModule;      // QT_IM_MODULE
};

bool wantsShellKeyboard(const InputMethodEnvironment& env);

}  // namespace veyrol
