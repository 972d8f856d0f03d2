#include "screens/help.h"

#include <algorithm>

#include "base/console.h"
#include "base/number_text.h"
#include "screens/screens.h"
#include "services/effects.h"
#include "toolkit/navigation_bar.h"

namespace veyrol::screens {

using namespace display;

namespace {
constexpr double kRowHeight = 25;
constexpr double kButtonSize = 50;
const Color kPanelColor{0.13, 0.14, 0.2, 1};
const Color kLightText{0.9, 0.91, 0.95, 1};

// The early return covers empty and all-blank text: substr() would throw if handed npos as its
// start. For "  ab " first is 2 and the last kept character is at 3, so 3 - 2 + 1 = 2 characters
// remain.
std::string trimmed(const std::string& text) {
  const char* space = " \t\r\n";
  auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// get_if gives null when the value holds another alternative, so whatever is neither text nor a
// number falls through to the absent text.
std::string valueText(const platform::FactValue& value) {
  if (auto* text = std::get_if<std::string>(&value)) return *text;
  if (auto* number = std::get_if<double>(&value)) return numberText(*number);
  return kAbsentValue;
}
}  // namespace

// The order of the pushes is the order in the table: 17 queried facts, 6 display measures, then
// the documents path. Adding a row changes the total of 24 that the header states.
std::vector<AboutRow> aboutRows(Runtime& runtime) {
  namespace fact = platform::fact;
  const platform::SystemFacts& facts = runtime.facts();
  std::vector<AboutRow> rows;
  const std::pair<const char*, std::string_view> queried[] = {
      {"appName", fact::appName},
      {"appVersion", fact::appVersion},
      {"model", fact::model},
      {"deviceName", fact::name},
      {"densityClass", fact::densityClass},
      {"approxDpi", fact::approximateDpi},
      {"textureMemory", fact::textureMemoryUsed},
      {"osName", fact::platformName},
      {"osVersion", fact::platformVersion},
      {"runtimeVersion", fact::runtimeVersion},
      {"runtimeBuild", fact::build},
      {"environment", fact::environment},
      {"architecture", fact::architecture},
      {"widthInches", fact::displayWidthInches},
      {"heightInches", fact::displayHeightInches},
      {"targetStore", fact::targetStore},
      {"deviceId", fact::deviceId},
  };
  for (const auto& [key, property] : queried) rows.push_back({key, facts.fact(property)});
  // The content area is letterboxed on neither engine: all of it is on the screen.
  const platform::DisplayMetrics& m = runtime.metrics();
  const std::pair<const char*, double> metrics[] = {
      {"contentWidth", m.contentWidth}, {"contentHeight", m.contentHeight}, {"pixelWidth", m.pixelWidth},
      {"pixelHeight", m.pixelHeight},   {"visibleWidth", m.contentWidth},   {"visibleHeight", m.contentHeight},
  };
  for (const auto& [key, value] : metrics) rows.push_back({key, value});
  rows.push_back({"documents", runtime.services().files->documentsDirectory().string()});
  return rows;
}

// Trims the value alone, so the separator stays whole: key "model" with value " X1 " gives "model
// : X1".
std::string aboutRowText(const AboutRow& row) { return row.key + " : " + trimmed(valueText(row.value)); }

std::string aboutCreditLine() { return "\u00a9 2026 veyrol.example"; }

std::string aboutParagraph(const std::string& appName, const std::string& appVersion) {
  return appName + "  Version " + appVersion +
         "\nveyrol.example, 2026. Veyrol acts on your behalf and automates mundane tasks: it switches "
         "gadgets at home on and off remotely by SMS (with Quenlix remote switches), remembers where you "
         "parked, gives the coordinates or the nearby address of where you are, and texts an emergency "
         "contact where you parked or where you are. The Data tab keeps quick notes or key/value pairs. "
         "Get started with More.. on the Control tab.";
}

Help::Help(Group& view, ScreenContext& context) : Scene(view), context_(context) {
  const platform::SystemFacts& facts = context_.runtime.facts();
  paragraphText_ = aboutParagraph(trimmed(valueText(facts.fact(platform::fact::appName))),
                                  trimmed(valueText(facts.fact(platform::fact::appVersion))));
}

void Help::create(const SceneParams&) {
  Runtime& runtime = context_.runtime;
  const double w = runtime.contentWidth(), h = runtime.contentHeight();
  auto& background = view().add<RectNode>(w, h);
  background.setPosition(w / 2, h / 2);
  background.setFillColor({0.96, 0.96, 0.97, 1});
  background.setTouchHandler([](const TouchEvent&) { return true; });

  widgets::NavigationBarOptions bar;
  bar.title = "About Veyrol";
  bar.titleColor = {1, 1, 1, 1};
  bar.backgroundColor = Color{0.45, 0.45, 0.95, 1};
  bar.font = "HelveticaNeue";
  auto& navigationBar = view().add<widgets::NavigationBar>(runtime, bar);

  TableViewOptions options;
  options.id = "aboutTable";
  options.top = navigationBar.fullHeight();
  options.width = w;
  // On a screen 480 high this is 105.6, a little over four rows of 25; the 24 rows need 600, so
  // the rest is reached by scrolling.
  options.height = 0.22 * h;
  options.onRowRender = [](const RowRenderEvent& e) {
    // The cast has to name the exact type handed to insertRow() below; with any other it yields
    // null and the row stays blank.
    const auto* row = std::any_cast<AboutRow>(&e.data);
    if (!row) return;
    const std::string text = aboutRowText(*row);
    auto& title = e.rowGroup.add<TextNode>(text, TextStyle{std::string(platform::kSystemFont), 14});
    title.setAlign(TextAlign::Left);
    title.setAnchor(0, 0.5);
    title.setPosition(10, e.rowHeight / 2);
    print("Row No.        :", e.row);
    print("rowTitle.text  :", plainText(text));
  };
  // No row touch handler: the rows only scroll.
  auto& table = view().add<TableView>(runtime, options);
  table_ = table.refAs<TableView>();
  // The loop keeps the returned vector alive while it runs, and the non-const reference lets each
  // row be moved into the table instead of copied.
  for (AboutRow& row : aboutRows(runtime)) table.insertRow({kRowHeight, std::move(row)});
}

void Help::show(Phase phase) {
  if (phase != Phase::Did) return;
  Runtime& runtime = context_.runtime;
  const double w = runtime.contentWidth(), h = runtime.contentHeight();
  const double tableBottom = table_ ? table_->contentY() + table_->height() : 0;
  const double buttonY = h / 2 - 30;

  const double panelTop = std::max(tableBottom, buttonY - kButtonSize / 2 - 15);
  auto& panel = view().add<RectNode>(w, std::max(0.0, h - panelTop));
  panel.setAnchor(0, 0);
  panel.setPosition(0, panelTop);
  panel.setFillColor(kPanelColor);

  auto& paragraph = view().add<TextNode>(paragraphText_, TextStyle{std::string(platform::kSystemFont), 14}, 0.9 * w);
  paragraph.setId("aboutParagraph");
  paragraph.setAlign(TextAlign::Left);
  paragraph.setColor(kLightText);
  paragraph.setAnchor(0, 0);
  paragraph.setPosition(0.05 * w, buttonY + kButtonSize / 2 + 26);
  paragraph.setVisible(false);
  paragraph_ = paragraph.refAs<TextNode>();

  ButtonOptions button;
  button.id = "iconButton";
  button.width = kButtonSize;
  button.height = kButtonSize;
  button.defaultFile = "drawable-xhdpi/icon-xhdpi.png";
  button.overFile = "drawable-xhdpi/Ruze-96-blue.png";
  button.label = aboutCreditLine() + ". Tap for more info... ";
  button.labelStyle = {std::string(platform::kSystemFont), 12};
  button.labelColor = kLightText;
  button.labelOverColor = {0.6, 0.62, 0.75, 1};
  button.labelOffsetY = kButtonSize / 2 + 10;
  button.onRelease = [this](const ButtonEvent&) {
    iconButtonHandler();
    return true;
  };
  auto& icon = view().add<Button>(button);
  icon.setPosition(w / 2, buttonY);
  iconButton_ = icon.refAs<Button>();
  icon.setToggled(false);
}

void Help::iconButtonHandler() {
  Button* button = iconButton_.get();
  TextNode* paragraph = paragraph_.get();
  if (!button || !paragraph) return;
  if (emitter_ && effectShown_) {
    emitter_->removeSelf();
    emitter_ = {};
    paragraph->setVisible(false);
    button->setLabel(aboutCreditLine() + ". Tap for more info... ");
    effectShown_ = false;
    button->setToggled(false);
    return;
  }
  effectShown_ = true;
  button->setToggled(true);
  platform::Effects* effects = context_.runtime.services().effects;
  std::unique_ptr<platform::Emitter> emitter = effects ? effects->loadEmitter(kAboutDesignerFile) : nullptr;
  if (!effects) reallyPrint("iconButtonHandler : this platform plays no particle effects");
  paragraph->setVisible(true);
  button->setLabel(aboutCreditLine() + " ");
  if (!emitter) return;
  // Over the icon button, and above everything else on the screen.
  auto& node = view().add<EffectNode>(context_.runtime, std::move(emitter), kAboutDesignerFile, kButtonSize, kButtonSize);
  node.setPosition(button->x(), button->y());
  node.follow();
  emitter_ = node.refAs<EffectNode>();
}

bool Help::backKey(const KeyEvent& event) { return backToHome(event); }

}  // namespace veyrol::screens
