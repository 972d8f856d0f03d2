// The window platform picked from the environment: Wayland where its display and Qt's plugin
// are there, X where only DISPLAY is, the owner's QT_QPA_PLATFORM always; no display at all
// is one line that names the headless way.

#include <gtest/gtest.h>

#include "app/platform_choice.h"

namespace veyrol {
namespace {

// Each row's environment gives QT_QPA_PLATFORM, WAYLAND_DISPLAY, DISPLAY and whether the Wayland
// plugin is there. S{} is an unset variable and S{""} one set to nothing; the rows require both to
// count the same.
TEST(PlatformChoiceTest, PicksFromTheEnvironment) {
  using S = std::optional<std::string>;
  const struct {
    const char* name;
    PlatformEnvironment env;
    // Empty both when the owner's own setting stands and when nothing can be chosen; the error
    // text tells the two apart.
    const char* platform;
    const char* errorPart;  // empty: no error
  } cases[] = {
      {"wayland with the plugin", {S{}, S{"wayland-0"}, S{}, true}, "wayland", ""},
      {"wayland before X where both are", {S{}, S{"wayland-0"}, S{":0"}, true}, "wayland", ""},
      {"X where Wayland has no plugin", {S{}, S{"wayland-0"}, S{":0"}, false}, "xcb", ""},
      {"only X", {S{}, S{}, S{":1"}, true}, "xcb", ""},
      {"empty WAYLAND_DISPLAY is none", {S{}, S{""}, S{":1"}, true}, "xcb", ""},
      {"the owner's platform stands", {S{"offscreen"}, S{}, S{}, false}, "", ""},
      {"the owner's xcb under Wayland", {S{"xcb"}, S{"wayland-0"}, S{":0"}, true}, "", ""},
      {"empty QT_QPA_PLATFORM is unset", {S{""}, S{}, S{":0"}, true}, "xcb", ""},
      {"no display at all", {S{}, S{}, S{}, true}, "", "veyrol --headless"},
      {"empty displays", {S{}, S{""}, S{""}, true}, "", "neither WAYLAND_DISPLAY nor DISPLAY"},
      {"Wayland without its plugin", {S{}, S{"wayland-0"}, S{}, false}, "", "install qtwayland5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const PlatformChoice choice = choosePlatform(c.env);
    EXPECT_EQ(choice.platform, c.platform);
    // Each failing row must also give its message on one line and name the headless way, whatever
    // part the row itself looks for.
    if (*c.errorPart) {
      EXPECT_NE(choice.error.find(c.errorPart), std::string::npos) << choice.error;
      EXPECT_EQ(choice.error.find('\n'), std::string::npos) << "one line";
      EXPECT_NE(choice.error.find("veyrol --headless"), std::string::npos) << choice.error;
    } else {
      EXPECT_EQ(choice.error, "");
    }
  }
}

// Either the compositor's name or an entry of the colon-separated desktop list is enough. Entries
// are matched whole, so "GNOME:Phosh" counts and "NotPhosh" does not.
TEST(PlatformChoiceTest, PhoneShellsByCompositorOrSession) {
  const struct {
    const char* name;
    const char* compositor;
    const char* desktop;
    bool phone;
  } cases[] = {
      {"phoc", "phoc", "", true},
      {"Phosh's session", "", "Phosh:GNOME", true},
      {"Phosh later in the list", "", "GNOME:Phosh", true},
      {"KDE", "kwin_wayland", "KDE", false},
      {"weston", "weston", "", false},
      {"GNOME", "gnome-shell", "GNOME", false},
      {"a name inside another", "", "NotPhosh", false},
      {"nothing known", "", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isPhoneShell(c.compositor, c.desktop), c.phone);
  }
}

TEST(PlatformChoiceTest, ShellKeyboardWhereNoInputMethodOfQtsAnswers) {
  using S = std::optional<std::string>;
  using G = std::vector<std::string>;
  // Both lists offer text-input-v3, which is not enough to settle the answer. They differ in the
  // third entry: phoc has the input-method manager, KWin has text-input-v2, which Qt can use
  // itself.
  const G phoc = {"wl_compositor", "xdg_wm_base", "zwp_input_method_manager_v2", "zwp_text_input_manager_v3"};
  const G kwin = {"wl_compositor", "xdg_wm_base", "zwp_text_input_manager_v2", "zwp_text_input_manager_v3"};
  const struct {
    const char* name;
    // The Qt platform name, the interfaces the compositor offers, and QT_IM_MODULE. All three
    // matter: the phoc list gives true only under a Wayland platform name and with the module
    // unset or empty.
    InputMethodEnvironment env;
    bool shell;
  } cases[] = {
      {"phoc: text-input-v3 only", {"wayland", phoc, S{}}, true},
      {"phoc with an empty QT_IM_MODULE", {"wayland", phoc, S{""}}, true},
      {"wayland-egl is Wayland too", {"wayland-egl", phoc, S{}}, true},
      {"KWin: Qt's text-input-v2", {"wayland", kwin, S{}}, false},
      {"Qt's own input-method protocol", {"wayland", G{"qt_text_input_method_manager_v1"}, S{}}, false},
      {"a module of the owner's", {"wayland", phoc, S{"ibus"}}, false},
      {"X", {"xcb", G{}, S{}}, false},
      {"offscreen", {"offscreen", G{}, S{}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wantsShellKeyboard(c.env), c.shell);
  }
}

}  // namespace
}  // namespace veyrol
