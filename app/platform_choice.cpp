#include "app/platform_choice.h"

#include <algorithm>
#include <sstream>

namespace veyrol {

namespace {
// Set but empty counts as unset.
bool present(const std::optional<std::string>& v) { return v && !v->empty(); }
}  // namespace

PlatformChoice choosePlatform(const PlatformEnvironment& env) {
  // The owner's own choice stands, offscreen included.
  if (present(env.qtPlatform)) return {};
  // Wayland is tried before X11, so a session offering both gets xcb only where the plugin is
  // missing.
  if (present(env.waylandDisplay) && env.waylandPluginInstalled) return {"wayland", {}};
  if (present(env.x11Display)) return {"xcb", {}};
  if (present(env.waylandDisplay))
    return {{},
            "veyrol: WAYLAND_DISPLAY is set but Qt's Wayland plugin is missing (install qtwayland5); "
            "to run without a window: veyrol --headless"};
  return {{},
          "veyrol: no display to open the window on (neither WAYLAND_DISPLAY nor DISPLAY is set); "
          "to run without a window: veyrol --headless"};
}

bool isPhoneShell(const std::string& compositor, const std::string& currentDesktop) {
  // Phosh's compositor, or a Phosh session whose compositor was not found.
  if (compositor == "phoc") return true;
  std::istringstream desktops(currentDesktop);
  for (std::string name; std::getline(desktops, name, ':');)
    if (name == "Phosh") return true;
  return false;
}

bool wantsShellKeyboard(const InputMethodEnvironment& env) {
  // rfind at position 0 is a prefix test, so "wayland-egl" passes too.
  if (env.qtPlatform.rfind("wayland", 0) != 0) return false;
  if (present(env.imModule)) return false;
  const auto offers = [&env](const char* name) {
    return std::find(env.waylandGlobals.begin(), env.waylandGlobals.end(), name) != env.waylandGlobals.end();
  };
  // Qt 6.8 speaks text-input-v3 too, which phoc offers, yet under phoc 0.46 squeekboard 1.43
  // does not come up for it (checked with a focused field, by touch too): the call stays on
  // Qt 6 as well.
  return !offers("zwp_text_input_manager_v2") && !offers("qt_text_input_method_manager_v1");
}

}  // namespace veyrol
