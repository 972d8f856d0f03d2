#include "screens/my_settings.h"

#include <array>
#include <utility>

#include "base/console.h"
#include "base/text_chars.h"
#include "display/theme.h"
#include "screens/screens.h"
#include "state/myapp.h"
#include "store/json_values.h"

namespace veyrol::screens {

using namespace display;
using DisplayField = platform::NativeTextField;

namespace {
struct SettingsKey {
  std::string key;
  std::string help;
};
// The order here is the row order, since create() inserts rows by walking this array and
// currentKey() indexes it by row number. A further entry also needs a new upper bound in
// currentKey() and a new offset for the help text, both written for three rows.
const std::array<SettingsKey, 3>& settingsKeys() {
  static const std::array<SettingsKey, 3> keys{{
      {"iotSimNo",
       "iotSimNo : Mobile No. of Quenlix remote switch. Applicable only if the required hardware is installed. "},
      {"parkingUpdateNo", "parkingUpdateNo : Mobile No. of person for providing parking location info. "},
      {"locationSosNo", "locationSosNo : Mobile No. to send SoS message about your current location."},
  }};
  return keys;
}

constexpr double kRowHeight = 40;
}  // namespace

// A longer key gets a smaller target: iotSimNo has 8 characters and is padded to 52,
// parkingUpdateNo has 15 and is padded to 45. The test keeps the unsigned subtraction from
// wrapping round for keys of more than 60 characters.
std::string paddedSettingsKey(const std::string& key) {
  const std::size_t length = characterCount(key);
  return padToCharacters(key, length < 60 ? 60 - length : 0);
}

// A record that is not an object, a missing key and a null value all count as unset.
std::string settingsValueText(const nlohmann::json& settingValues, const std::string& key) {
  if (!settingValues.is_object()) return " ";
  auto it = settingValues.find(key);
  if (it == settingValues.end() || it->is_null()) return " ";
  return padToCharacters(store::valueText(*it), 30);
}

// Returns a reference, so an unknown key needs a static empty string to refer to; a local one
// would be gone on return.
const std::string& settingsHelpText(const std::string& key) {
  static const std::string none;
  for (auto& k : settingsKeys())
    if (k.key == key) return k.help;
  return none;
}

// The theme is set in the constructor so that it is in place before create() and show() build
// their widgets.
MySettings::MySettings(Group& view, ScreenContext& context) : Scene(view), context_(context) {
  context_.runtime.displayContext().setTheme(appState().theme);
}

void MySettings::create(const SceneParams&) {
  Runtime& runtime = context_.runtime;
  const double w = runtime.contentWidth(), h = runtime.contentHeight();

  auto& background = view().add<RectNode>(w, h);
  background.setPosition(w / 2, h / 2);
  background.setFillColor({0.95, 0.96, 0.96, 1});
  background.setTouchHandler([](const TouchEvent&) { return true; });

  widgets::NavigationBarOptions bar;
  bar.title = "Veyrol Settings";
  bar.titleColor = {1, 1, 1, 1};
  bar.backgroundColor = Color{94 / 255.0, 151 / 255.0, 161 / 255.0, 1};
  bar.font = "HelveticaNeue";
  navigationBar_ = &view().add<widgets::NavigationBar>(runtime, bar);
  // A damaged settings.json was kept as it is: the owner reads so here first.
  const std::string notice = context_.settings.fileStore().notice(context_.settings.fileName());
  if (!notice.empty()) setStatus(notice);
  const double top = navigationBar_->fullHeight();

  helpText_ = &view().add<TextNode>("", TextStyle{std::string(platform::kSystemFontBold), 12}, 0.8 * w);
  helpText_->setAlign(TextAlign::Left);
  helpText_->setAnchor(0, 0);
  helpText_->setPosition(0.1 * w, top + 3 * kRowHeight + 12);

  TableViewOptions table;
  table.id = "settingsTable";
  table.top = top;
  table.width = w;
  table.height = 0.5 * h;
  table.backgroundColor = Color{0, 0, 0, 0};
  table.onRowRender = [this](const RowRenderEvent& e) { drawRow(e); };
  table.onRowTouch = [this](const RowTouchEvent& e) { touchRow(e); };
  table_ = &view().add<TableView>(runtime, table);
  // The help text sits over the table's empty part, where the owner can read it.
  view().toFront(helpText_);

  settingValues_ = context_.settings.loadRecord().value_or(nlohmann::json::object());
  if (!settingValues_.is_object()) settingValues_ = nlohmann::json::object();
  if (diagnosticsOn(context_.settings.readValue("debugMode")))
    for (auto& [key, value] : settingValues_.items())
      if (key != "defaults") print("mySettings : " + plainText(key) + " = " + plainText(store::valueText(value)));

  for (auto& k : settingsKeys()) {
    TableRowOptions row;
    row.height = kRowHeight;
    // A number's key that holds no text reads as not set, as the messages read it.
    const auto member = settingValues_.find(k.key);
    const bool text = member == settingValues_.end() || member->is_string() || member->is_null();
    row.data = SettingsRowData{k.key, text ? settingsValueText(settingValues_, k.key) : " ", {}};
    table_->insertRow(std::move(row));
  }
}

void MySettings::drawRow(const RowRenderEvent& event) {
  // The pointer form of any_cast gives null for data of another type instead of throwing, and such
  // a row is left undrawn.
  auto* row = std::any_cast<SettingsRowData>(&event.data);
  if (!row) return;
  auto& text = event.rowGroup.add<TextNode>(paddedSettingsKey(row->settingsKey) + row->settingsValue,
                                            TextStyle{std::string(platform::kSystemFont), 14});
  text.setAlign(TextAlign::Left);
  text.setAnchor(0, 0.5);
  text.setPosition(10, event.rowHeight / 2);
  // Kept so that updateSettingsRow() can change the text in place.
  row->settingsObject = text.refAs<TextNode>();
  numberFieldFlag_ = event.row;
}

// Each phase of a touch selects the row and names it in the title bar, but the help text changes
// on release. The field is tested because it exists only between show() and hide().
void MySettings::touchRow(const RowTouchEvent& event) {
  numberFieldFlag_ = event.row;
  setStatus("Selected for editing : " + currentKey() + " ... ");
  if (numberField_) numberField_->setAccessibleName(currentKey());
  if (event.phase == RowTouchEvent::Phase::Release) helpText_->setText(settingsHelpText(currentKey()));
}

// Rows count from 1 and the array from 0, so row 2 gives parkingUpdateNo. The clamp keeps the
// index in range for any row number: 0 gives the first key and 7 the last.
std::string MySettings::currentKey() const {
  int i = std::clamp(numberFieldFlag_, 1, 3);
  return settingsKeys()[i - 1].key;
}

void MySettings::setStatus(const std::string& text) { navigationBar_->setLabel(text); }

void MySettings::updateSettingsRow(const std::string& key, const std::string& value) {
  print("Inside updateSettingsRow");
  table_->forEachRow([&](TableRow& row) {
    auto* data = row.dataAs<SettingsRowData>();
    if (!data || data->settingsKey != key) return;
    // The row's data changes even when no text node exists, because drawRow() composes the text
    // from it.
    data->settingsValue = value;
    if (auto* text = data->settingsObject.get()) text->setText(paddedSettingsKey(key) + value);
  });
}

void MySettings::show(Phase phase) {
  if (phase != Phase::Did) return;
  Runtime& runtime = context_.runtime;
  const double w = runtime.contentWidth(), h = runtime.contentHeight();
  const double panelTop = h - 50 - 0.4 * h;

  panel_ = &view().add<RectNode>(w, 0.4 * h);
  panel_->setAnchor(0, 0);
  panel_->setPosition(0, panelTop);
  panel_->setFillColor({0.86, 0.91, 0.92, 1});
  panel_->setTouchHandler([](const TouchEvent&) { return true; });

  widgets::LabelledTextFieldOptions field;
  field.id = "numberField";
  field.label = "Edit";
  field.labelWidth = 40;
  field.labelFont = "HelveticaNeue";
  field.labelFontSize = 14;
  field.text = "";
  // A phone number: digits, "+" and blanks, on the dial pad where the platform has one.
  field.inputType = platform::KeyboardType::Phone;
  field.font = "HelveticaNeue-Light";
  field.fontSize = 14;
  field.width = w - 100;
  field.height = 40;
  field.cornerRadius = 6;
  field.strokeWidth = 0;
  field.left = 50;
  field.top = panelTop + 20;
  field.listener = [this](const platform::TextFieldEvent& e) { fieldHandler(e); };
  numberField_ = &view().add<widgets::LabelledTextField>(runtime, field);
  // A reader hears the field by the setting it would change.
  numberField_->setAccessibleName(currentKey());

  instruction_ = &view().add<TextNode>("Select the row to update,\nkey in new value & tap Enter/Done\nto update a setting... ",
                                       TextStyle{std::string(platform::kSystemFont), 14});
  // Clear of the field and of its label, which the older look puts under the field.
  instruction_->setPosition(w / 2, panelTop + 130);
}

void MySettings::hide(Phase phase) {
  if (phase != Phase::Will || !numberField_) return;
  finishEdits();
  numberField_->removeSelf();
  numberField_ = nullptr;
}

void MySettings::finishEdits() {
  // Left while a number is being typed (a tab, a Home shortcut, the back key, a rebuild, the
  // app ending): the field goes without an ended event, and what was typed is stored as its
  // submit stores it, so the next message goes to the number the owner saw.
  if (std::exchange(editsFinished_, true) || !numberField_) return;
  DisplayField* field = numberField_->textField();
  FieldRouter& fields = context_.runtime.fields();
  if (field && fields.editing() == field && fields.changedSinceBegan(*field)) storeNumber(field->text());
}

bool MySettings::backKey(const KeyEvent& event) { return backToHome(event); }

void MySettings::fieldHandler(const platform::TextFieldEvent& event) {
  using Phase = platform::TextFieldEvent::Phase;
  const std::string key = currentKey();
  auto* field = dynamic_cast<platform::NativeTextField*>(event.target);
  switch (event.phase) {
    case Phase::Began:
      setStatus("Updating " + key + " ... ");
      // An edit carried over a rebuild keeps its cursor where the text put it.
      if (field && !context_.runtime.fields().resuming(*field)) field->setSelection(0, 0);
      break;
    case Phase::Ended:
    case Phase::Submitted: {
      // The keyboard only passed through (a Tab, a tap elsewhere): nothing was typed, and the
      // stored number stays. Enter/Done stores what the field holds, as the owner asked.
      const bool typed = !field || event.phase == Phase::Submitted || context_.runtime.fields().changedSinceBegan(*field);
      if (typed) storeNumber(field ? field->text() : event.text);
      context_.runtime.input().setKeyboardFocus(nullptr);
      break;
    }
    case Phase::Editing:
      break;
  }
}

void MySettings::storeNumber(const std::string& text) {
  const std::string key = currentKey();
  settingValues_[key] = text;
  updateSettingsRow(key, text);
  // The owner must learn when the number did not reach the file: the messages read it there.
  if (const store::SaveResult saved = context_.settings.writeValue(key, text)) {
    setStatus("Updated " + key + " to : " + text);
  } else {
    reallyPrint(store::notSavedLine(context_.settings.fileName(), key, saved));
    setStatus("Could not save " + key + " : " + saved.reason);
  }
}

namespace {
struct SettingsCarry {
  int row = 1;
  std::string status, help;
  FieldRouter::CarriedEdit number;
};
}  // namespace

std::any MySettings::carryOver() {
  SettingsCarry carry{numberFieldFlag_, navigationBar_->getLabel(), helpText_->text(), {}};
  if (numberField_ && numberField_->textField()) carry.number = context_.runtime.fields().carry(*numberField_->textField());
  return carry;
}

void MySettings::takeOver(const std::any& carried) {
  const auto* carry = std::any_cast<SettingsCarry>(&carried);
  if (!carry) return;
  numberFieldFlag_ = carry->row;
  helpText_->setText(carry->help);
  if (numberField_) {
    numberField_->setAccessibleName(currentKey());
    if (auto* field = numberField_->textField()) context_.runtime.fields().resume(*field, carry->number);
  }
  // The status the owner last read, not the one a resumed edit would set.
  setStatus(carry->status);
}

}  // namespace veyrol::screens
