#pragma once
// Which of Qt's window platforms to open the window on, from the environment it starts in, so a
// phone's Wayland session gets a Wayland window without QT_QPA_PLATFORM set by hand, and a start
// with no display at all ends with a line the owner can act on instead of Qt's abort.

#include <optional>
#include <string>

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

}  // namespace veyrol
