/*
 * Builds the home screen and answers its back key. A static table of five rows drives the layout:
 * create() gives each row a shortcut button and an info button. A shortcut runs the opener that
 * the app state holds for the row's tab, while an info button hands its row to showInfo(), which
 * puts the row's text in an alert. The back key leads to a question, and the app is asked to exit
 * on OK alone.
 */
#include "screens/menu.h"

#include "base/console.h"
#include "screens/screens.h"
#include "state/myapp.h"
#include "toolkit/button.h"
#include "toolkit/navigation_bar.h"

namespace veyrol::screens {

using namespace display;

// The array is static, so references to its rows stay good after create() has returned; the info
// buttons' handlers rely on that. The array size of 5 is part of the return type and is repeated
// as the loop bound in create().
const HomeRow (&homeRows())[5] {
  static const HomeRow rows[5] = {
      {"    Control", "drawable-xhdpi/control-grey.png", "drawable-xhdpi/control-black.png", 2, "controlInfo",
       "Control Info",
       "Provides the following controls :\n"
       "      Parking level + location + SMS on single tap \n"
       "      Switch on/off gadgets remotely over SMS\n"
       "      Start time info and SMS in Single tap.\n"
       "For more info tap +More.. in Control tab"},
      {"     Settings", "drawable-xhdpi/settings-grey.png", "drawable-xhdpi/settings-black.png", 3, "settingsInfo",
       "Settings Info",
       "Use this to set : \n"
       "      Mobile no. to update parking location on single tap\n"
       "      Mobile no. to send SOS message with GPS coordinates\n"
       "      Mobile no. of Quenlix remote switch\n"
       "For more info tap +More.. in Control tab"},
      {"Map", "drawable-xhdpi/map-grey.png", "drawable-xhdpi/map-black.png", 4, "mapInfo", "Map Info",
       "Map gives you :\n"
       "\n"
       "      GPS coordinates and nearby address.\n"
       "      SOS Button to inform your current location to\n"
       "      a pre-set mobile no - locationSosNo "},
      {"Data", "drawable-xhdpi/database_64px-grey.png", "drawable-xhdpi/database_64px-black.png", 5, "dataInfo",
       "Data Info",
       "\n"
       "Use this to store any data as Key-Value pairs\n"},
      {"About", "drawable-xhdpi/info_94px-grey.png", "drawable-xhdpi/info_94px-black.png", 6, "aboutInfo",
       "About Info",
       "\n"
       "Gives more info on Veyrol app,\n"
       "specific info about your handset\n"
       "in particular the display."},
  };
  return rows;
}

Menu::Menu(Group& view, ScreenContext& context) : Scene(view), context_(context) {}

void Menu::create(const SceneParams&) {
  print("\nInside Menu : create ");
  Runtime& runtime = context_.runtime;
  const double w = runtime.contentWidth(), h = runtime.contentHeight();

  auto& background = view().add<RectNode>(w, h);
  background.setPosition(w / 2, h / 2);
  background.setFillColor({1, 1, 1, 1});
  background.setTouchHandler([](const TouchEvent&) { return true; });

  widgets::NavigationBarOptions bar;
  bar.title = "Veyrol Home";
  bar.titleColor = {1, 1, 1, 1};
  bar.backgroundColor = Color{0.2, 0.3, 0.7, 1};
  bar.font = "HelveticaNeue";
  bar.fontSize = 18;
  auto& navigationBar = view().add<widgets::NavigationBar>(runtime, bar);

  auto& icon = view().add<ImageNode>("Icon-mdpi.png", 48, 48);
  icon.setAnchor(0, 0);
  // The anchor is the icon's top left corner, so this leaves 8 units to the screen's edge and 8
  // below the bar.
  icon.setPosition(8, navigationBar.fullHeight() + 8);

  constexpr double kRowSpacing = 72;
  const Color red{1, 0, 0, 1};
  const Color lighterBrown{0.78, 0.55, 0.36, 1};
  for (int i = 0; i < 5; ++i) {
    const HomeRow& row = homeRows()[i];
    // Centres the rows on the screen: i = 2 lands on h / 2, and the first and last lie 144 units
    // above and below it.
    const double y = h / 2 + (i - 2) * kRowSpacing;

    ButtonOptions shortcut;
    shortcut.width = 60;
    shortcut.height = 60;
    shortcut.defaultFile = row.image;
    shortcut.overFile = row.pressedImage;
    // Blanks inside the table's label add to these 35: Control brings 4 of its own and starts
    // after 39, Map starts after 35.
    shortcut.label = std::string(35, ' ') + row.label;
    shortcut.labelStyle = {appState().font, 20};
    shortcut.labelColor = red;
    shortcut.labelOverColor = lighterBrown;
    const int tab = row.tab;
    // The opener is looked up at the tap, not while the screen is built, so one set later is still
    // found. A null pointer or an empty function gives false instead of a call.
    shortcut.onRelease = [tab](const ButtonEvent&) {
      auto* show = appState().showScreen(tab);
      return show && *show && (*show)();
    };
    view().add<Button>(shortcut).setPosition(w / 2 - 60, y);

    ButtonOptions info;
    info.id = row.infoId;
    info.width = 30;
    info.height = 30;
    info.defaultFile = "drawable-xhdpi/Info-96-dark-blue.png";
    info.overFile = "drawable-xhdpi/Info-96-light-blue.png";
    // Capturing row by reference is sound because it names an element of the static table, not a
    // copy local to the loop.
    info.onPress = [this, &row](const ButtonEvent&) {
      showInfo(row);
      return true;
    };
    auto& infoButton = view().add<Button>(info);
    infoButton.setPosition(w - 30, y);
    // The picture says "information" to the eye; a screen reader says what it opens.
    infoButton.setAccessibleName(row.alertTitle);
  }
}

void Menu::showInfo(const HomeRow& row) {
  context_.runtime.alerts().show({row.alertTitle, row.alertMessage, {"Cancel"}, {}});
}

void Menu::hide(Phase) { print("\nAbout to exit Menu "); }

// Returns false on every path, even when it has just asked the question.
bool Menu::backKey(const KeyEvent& event) {
  logKey(event);
  // One confirmation per press: the key's press asks, and only while none is open.
  if (event.keyName != "back" || event.phase != KeyEvent::Phase::Down || *exitAlertOpen_) return false;
  *exitAlertOpen_ = true;
  platform::Lifecycle* lifecycle = context_.runtime.services().lifecycle;
  // The completion holds its own share of the flag and a copy of the lifecycle pointer, so it
  // needs nothing from the Menu object. Either button clears the flag, which lets the next press
  // ask again; index 0 is OK, the first in the list.
  exitAnswer_ = context_.runtime.alerts().show({"Exit Veyrol ?", "", {"OK", "Cancel"}, [open = exitAlertOpen_, lifecycle](int button) {
                                                  *open = false;
                                                  if (button == 0) lifecycle->requestExit();
                                                }});
  return false;
}

}  // namespace veyrol::screens
