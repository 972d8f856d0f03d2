#include "screens/database.h"

#include <string_view>
#include <utility>

#include "base/console.h"
#include "base/text_chars.h"
#include "display/accessible_role.h"
#include "screens/screens.h"
#include "state/myapp.h"
#include "store/user_data_store.h"

namespace veyrol::screens {

using namespace display;
using Phase = display::Phase;
using FieldPhase = platform::TextFieldEvent::Phase;

namespace {
const char* const kHelpTexts[4] = {
    "To add a new key : ",
    "Type the key word in the single line Edit field \nafter Add Key: and tap Enter/Done. ",
    "To add or update a Value : ",
    ("Select the row in the table by touching and update the Value \nin the multi line Edit field. Save the value by "
     "tapping the Save button."),
};
const double kHelpSizes[4] = {14, 12, 14, 12};

bool isStoreName(const std::string& key) { return store::UserDataStore::isReservedName(key); }
// Rows whose touch neither reports nor fills the value box.
bool isSilentRow(const std::string& key) { return isStoreName(key) || key == "filePath"; }

constexpr std::size_t kStatusValueLines = 4, kStatusValueCharacters = 500;

std::string rowText(const std::string& key, const std::string& value) { return key + " : " + value; }
// Whether shown is rowText(key, value), without building it: a value can be megabytes.
bool showsRow(const std::string& shown, const std::string& key, const std::string& value) {
  constexpr std::string_view kBetween = " : ";
  return shown.size() == key.size() + kBetween.size() + value.size() && shown.compare(0, key.size(), key) == 0 &&
         shown.compare(key.size(), kBetween.size(), kBetween) == 0 &&
         shown.compare(key.size() + kBetween.size(), value.size(), value) == 0;
}

widgets::NavigationBarOptions dataBarOptions() {
  widgets::NavigationBarOptions o;
  o.title = "Veyrol Data";
  o.titleColor = {1, 1, 1, 1};
  o.backgroundColor = Color{94 / 255.0, 151 / 255.0, 161 / 255.0, 1};
  o.font = std::string(platform::kSystemFont);
  o.fitTitle = true;
  return o;
}

// The panel's layout, from its centre: the pull buttons at its top right, the Add Key field
// above the value box, Save right of the box. The older look puts the field's label under the
// field, so the field goes higher there and the box a little lower, to keep the label clear.
constexpr double kPullOffsetY = -57;
constexpr double kBoxHeight = 80;
struct PanelLayout {
  double keyFieldTop, boxY;
};
PanelLayout panelLayout(bool flat) { return flat ? PanelLayout{-42, 30} : PanelLayout{-66, 34}; }
}  // namespace

Database::Database(Group& view, ScreenContext& context) : Scene(view), context_(context) {
  context_.runtime.displayContext().setTheme(appState().theme);
}

Database::~Database() {
  valueBoxAnchor_.reset();
  valueBox_.reset();
}

void Database::create(const SceneParams&) {
  Runtime& runtime = context_.runtime;
  const double w = runtime.contentWidth(), h = runtime.contentHeight();

  // Background and title bar.
  auto& background = view().add<RectNode>(w, h);
  background.setPosition(w / 2, h / 2);
  background.setFillColor({0.96, 0.96, 0.96, 1});
  // A tap outside the fields puts the keyboard away, and the edit ends as its ended event says.
  background.setTouchHandler([this](const TouchEvent& e) {
    if (e.phase == TouchEvent::Phase::Began) endEditing();
    return true;
  });
  navigationBar_ = &view().add<widgets::NavigationBar>(runtime, dataBarOptions());
  // A damaged data.json was kept as it is: the owner reads so here first.
  if (const std::string notice = context_.store.notice(store::kUserDataFileName); !notice.empty()) setStatus(notice);

  // The table under the title bar.
  TableViewOptions table;
  table.id = "dataTable";
  table.top = navigationBar_->fullHeight();
  table.width = w;
  table.height = 0.25 * h;
  table.onRowRender = [this](const RowRenderEvent& e) { drawRow(e); };
  table.onRowTouch = [this](const RowTouchEvent& e) { touchRow(e); };
  table_ = &view().add<TableView>(runtime, table);

  // Every cached name also stands in the key list under its own name; then one row per
  // cache entry, the key list's own entry included. A long notebook would hold up the screen's
  // first frame: the rows that fill the table's box are made now, the rest and the gathering
  // (memory only, nothing the owner can see) once that frame is out: at the next frame, not
  // after a frame's time, which may come before a slow first frame has been drawn.
  AppState& app = appState();
  const double firstRows = table_->height() + kRowHeight;
  const store::NotebookCache& cache = app.userSettings();
  auto entry = cache.begin();
  for (; entry != cache.end() && table_->rowsHeight() < firstRows; ++entry) addCachedRow(entry.id());
  if (entry == cache.end()) {
    completeRows();
  } else {
    rowsFrom_ = std::string(cache.name(entry.id()));
    completion_ = runtime.onFrame([this] {
      if (++framesBeforeCompletion_ == 2) completeRows();
    });
  }
}

void Database::addCachedRow(store::NotebookCache::Id entry) {
  rows_.push_back(entry);
  table_->insertRow(TableRowOptions(kRowHeight, rows_.size() - 1));
}

void Database::completeRows() {
  if (complete_ || !table_) return;
  complete_ = true;
  completion_.cancel();
  AppState& app = appState();
  store::UserDataStore(context_.store, app).gatherNames();
  if (rowsFrom_) {
    const store::NotebookCache& cache = app.userSettings();
    rows_.reserve(cache.size());
    for (auto entry = cache.lower_bound(*rowsFrom_); entry != cache.end(); ++entry) addCachedRow(entry.id());
    rowsFrom_.reset();
  }
  print("Inside database : create, rows :", table_->rowCount());
}

DataRowData* Database::rowData(const std::any& data) {
  const auto* index = std::any_cast<std::size_t>(&data);
  return index ? rowData(*index) : nullptr;
}

DataRowData* Database::rowData(std::size_t index) {
  if (index >= rows_.size()) return nullptr;
  const auto held = held_.find(index);
  if (held != held_.end()) return &held->second.data;
  const store::NotebookCache::Id entry = rows_[index];
  if (entry == kNoEntry) return nullptr;
  const AppState& app = appState();
  const store::NotebookCache& cache = app.userSettings();
  DataRowData& row = held_[index].data;
  row.tableRowKey = cache.name(entry);
  if (cache.isKeyListLink(entry))
    row.valueIsKeyList = true;
  else
    row.tableRowValue = app.entryText(entry);
  return &row;
}

std::string_view Database::rowKey(std::size_t index) const {
  if (rows_[index] != kNoEntry) return appState().userSettings().name(rows_[index]);
  return held_.at(index).data.tableRowKey;
}

void Database::releaseHeldRows() {
  // Scrolling through a long table holds each row it draws; what is held stays near what is
  // drawn, and rows in view (which a touch may be working on) are kept.
  if (!table_ || held_.size() <= 2 * (static_cast<std::size_t>(table_->drawnRowCount()) + changedRows_) + 64) return;
  std::erase_if(held_, [this](const auto& entry) {
    const TableRow* row = table_->row(static_cast<int>(entry.first) + 1);
    return !entry.second.changed && rows_[entry.first] != kNoEntry && !(row && row->isDrawn());
  });
}

DataRowData* Database::rowData(TableRow& row) { return rowData(row.data()); }

std::string Database::rowValue(const DataRowData& row) const {
  return row.valueIsKeyList ? appState().valueText(store::KeyListLink{}) : row.tableRowValue;
}

void Database::drawRow(const RowRenderEvent& event) {
  releaseHeldRows();
  DataRowData* row = rowData(event.data);
  // The store's own entries keep their rows blank.
  if (!row || isStoreName(row->tableRowKey)) return;
  // The first line stands centred in the row, and only it shows: the lines of a value with line
  // breaks follow below it, out of view (the value box shows them all).
  const TextStyle style{std::string(platform::kSystemFont), 14};
  const double lineHeight = context_.runtime.displayContext().measureText(style, "X", 0).height;
  const double lineTop = (event.rowHeight - lineHeight) / 2;
  Group& firstLine = event.rowGroup.add<Group>();
  firstLine.setClip(RectF{0, lineTop, event.width, lineHeight});
  auto& text = firstLine.add<TextNode>(rowText(row->tableRowKey, row->tableRowValue), style);
  text.setAlign(TextAlign::Left);
  text.setAnchor(0, 0);
  text.setPosition(10, lineTop);
  row->text = text.refAs<TextNode>();
}

void Database::touchRow(const RowTouchEvent& event) {
  DataRowData* row = rowData(event.data);
  if (!row) return;
  selectedRowIndex_ = event.row;
  currentKey_ = row->tableRowKey;
  rowTouchedSinceKeyEdit_ = true;
  if (!isSilentRow(row->tableRowKey)) {
    setStatus("Selected Item : " + row->tableRowKey + " ... ");
    if (valueBox_) valueBox_->setText(row->tableRowValue);
    if (valueBoxBackground_) valueBoxBackground_->setAccessibleName(valueBoxName());
  }
  if (event.phase == RowTouchEvent::Phase::Release && valueBox_)
    context_.runtime.input().setKeyboardFocus(valueBox_.get());
}

void Database::releaseRows() {
  if (!table_) return;
  table_->removeSelf();
  table_ = nullptr;
  std::vector<store::NotebookCache::Id>().swap(rows_);
  std::unordered_map<std::size_t, HeldRow>().swap(held_);
  changedRows_ = 0;
}

void Database::updateSettingsRow(const std::string& key, const std::string& value, bool modified) {
  if (!table_) return;
  completeRows();
  print("Inside updateSettingsRow");
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rowKey(i) != key) continue;
    DataRowData* data = rowData(i);
    if (!data) continue;
    if (data->tableRowValue != value) data->tableRowValue = value;
    data->valueIsKeyList = false;
    if (!std::exchange(held_.at(i).changed, true)) ++changedRows_;
    const TableRow* row = table_->row(static_cast<int>(i) + 1);
    TextNode* text = row && row->isDrawn() ? data->text.get() : nullptr;
    if (!text) continue;
    if (!showsRow(text->text(), key, value)) text->setText(rowText(key, value));
    // The bar shows a line or two of it: a long value is not copied whole into the status.
    if (modified) setStatus("Modified " + key + " to : " + leadingText(value, kStatusValueLines, kStatusValueCharacters));
  }
}

void Database::show(Phase phase) {
  if (phase != Phase::Did) return;
  completeRows();
  Runtime& runtime = context_.runtime;
  const double w = runtime.contentWidth(), h = runtime.contentHeight();
  const double centreY = 0.5 * h;
  const double panelHeight = 0.25 * h;
  const double densityFactor = runtime.metrics().contentWidth > 0
                                   ? runtime.metrics().pixelWidth / runtime.metrics().contentWidth * 0.5
                                   : 1;
  const double fieldWidth = 0.7 * w;
  const double fieldLeft = 0.05 * w;
  const double fieldCentreX = fieldLeft + fieldWidth / 2;
  const PanelLayout layout = panelLayout(runtime.displayContext().isFlatTheme());

  // The editing panel.
  panel_ = &view().add<RectNode>(0.98 * w, panelHeight);
  panel_->setId("editPanelBackground");
  panel_->setPosition(w / 2, centreY);
  panelHomeY_ = centreY;
  panel_->setFillColor({0.42, 0.6, 0.64, 1});
  panel_->setTouchHandler([this](const TouchEvent& e) {
    if (e.phase == TouchEvent::Phase::Began) endEditing();
    return true;
  });

  // The value box, over a white backdrop of its own size that it follows.
  valueBoxBackground_ = &view().add<RectNode>(fieldWidth, kBoxHeight, 2);
  valueBoxBackground_->setId("valueBoxBackground");
  valueBoxBackground_->setPosition(fieldCentreX, centreY + layout.boxY);
  valueBoxBackground_->setFillColor({1, 1, 1, 1});
  valueBox_ = runtime.input().createBox("valueBox");
  valueBox_->setFont(std::string(platform::kSystemFont), 12 * densityFactor);
  valueBox_->setEditable(true);
  valueBox_->setText(kValueBoxPrompt);
  valueBox_->setListener([this](const platform::TextFieldEvent& e) { valueFieldHandler(e); });
  valueBoxAnchor_ = std::make_unique<NativeAnchor>(runtime.scheduler(), *valueBoxBackground_, *valueBox_);
  valueBoxAnchor_->coverLaterPainting();
  // Read as the box: its first text is a prompt, not a value.
  AccessibleField described;
  described.fieldId = "valueBox";
  described.prompt = kValueBoxPrompt;
  described.hint = kValueBoxPrompt;
  described.multiline = true;
  described.text = [box = valueBox_.get(), life = valueBox_->lifetime()] {
    return life.expired() ? std::string() : box->text();
  };
  valueBoxBackground_->setAccessibleField(std::move(described));
  valueBoxBackground_->setAccessibleName(valueBoxName());

  // The Add Key field.
  widgets::LabelledTextFieldOptions field;
  field.id = "keyField";
  field.label = "Add Key : ";
  field.labelWidth = 60;
  field.labelFont = "HelveticaNeue";
  field.labelFontSize = 12;
  field.labelFontColor = Color{0, 0, 1, 1};
  field.text = "Type here...";
  field.font = "HelveticaNeue-Light";
  field.fontSize = 12;
  field.width = fieldWidth;
  field.height = 30;
  field.cornerRadius = 2;
  field.strokeWidth = 0;
  field.backgroundColor = Color{0.9, 0.9, 0.9, 1};
  field.left = fieldLeft;
  field.top = centreY + layout.keyFieldTop;
  field.listener = [this](const platform::TextFieldEvent& e) { keyEditFieldListener(e); };
  keyField_ = &view().add<widgets::LabelledTextField>(runtime, field);

  // The help texts, stacked under the panel's first place; they never move.
  double y = centreY + panelHeight / 2 + 8;
  for (int i = 0; i < 4; ++i) {
    auto& text = view().add<TextNode>(kHelpTexts[i], TextStyle{std::string(platform::kSystemFont), kHelpSizes[i]},
                                      0.9 * w);
    text.setAlign(TextAlign::Left);
    text.setAnchor(0.5, 0);
    text.setPosition(w / 2, y);
    y += text.textSize().height + 4;
    helpTexts_.push_back(&text);
  }

  auto imageButton = [&](const char* id, double size, const char* normal, const char* over, double x, double y,
                         void (Database::*handler)()) -> Button& {
    ButtonOptions o;
    o.id = id;
    o.width = size;
    o.height = size;
    o.defaultFile = normal;
    o.overFile = over;
    o.onRelease = [this, handler](const ButtonEvent&) {
      (this->*handler)();
      return true;
    };
    auto& button = view().add<Button>(o);
    button.setPosition(x, y);
    return button;
  };
  const double panelRight = w / 2 + 0.49 * w;
  pullDown_ = &imageButton("pullDown", 25, "drawable-xhdpi/down_94px-black.png", "drawable-xhdpi/down_94px-grey.png",
                           panelRight - 52, centreY + kPullOffsetY, &Database::pullBackEditPanel);
  pullUp_ = &imageButton("pullUp", 25, "drawable-xhdpi/up_94px-black.png", "drawable-xhdpi/up_94px-grey.png",
                         panelRight - 20, centreY + kPullOffsetY, &Database::pullUpEditPanel);
  // Bare arrows: a reader says what they do.
  pullDown_->setAccessibleName(kPullDownName);
  pullUp_->setAccessibleName(kPullUpName);

  ButtonOptions save;
  save.id = "saveValButton";
  save.width = 30;
  save.height = 30;
  save.defaultFile = "drawable-xhdpi/save_64px-black.png";
  save.overFile = "drawable-xhdpi/save_64px-grey.png";
  save.label = "Save           ";
  save.labelStyle = {std::string(platform::kSystemFont), 14};
  save.labelColor = {1, 1, 1, 1};
  save.labelOverColor = {1, 1, 1, 0.6};
  save.labelLeftOfImage = true;
  save.onRelease = [this](const ButtonEvent&) {
    saveValButton();
    return true;
  };
  saveButton_ = &view().add<Button>(save);
  saveButton_->setPosition(fieldLeft + fieldWidth + (panelRight - fieldLeft - fieldWidth) / 2 + 10,
                           centreY + layout.boxY);
}

void Database::hide(Phase phase) {
  if (phase == Phase::Did) {
    // Gone from display, this screen is never shown again (the next visit builds a new one).
    // Its rows go once the last frame of the fade is out: left to the next tab press, freeing
    // a long notebook's rows would hold up that press's first frame.
    release_ = context_.runtime.after(2 * kFrameIntervalMs, [this] { releaseRows(); });
    return;
  }
  if (phase != Phase::Will) return;
  finishEdits();
  valueBoxAnchor_.reset();
  valueBox_.reset();
  if (keyField_) {
    keyField_->removeSelf();
    keyField_ = nullptr;
  }
}

void Database::finishEdits() {
  // Left while the box is being edited (a tab, the back key, a rebuild, the app ending): the
  // editing ends with the box, and what was typed is saved as its ended event saves it, so what
  // the screen showed is what the next start shows.
  if (std::exchange(editsFinished_, true)) return;
  FieldRouter& fields = context_.runtime.fields();
  if (valueBox_ && fields.editing() == valueBox_.get() && editableKey() && fields.changedSinceBegan(*valueBox_))
    saveValueBox();
  // A name typed into Add Key and left so is added, as its ended event adds it.
  if (platform::NativeTextField* key = keyField_ ? keyField_->textField() : nullptr;
      key && fields.editing() == key && fields.changedSinceBegan(*key))
    addTypedKey(key->text());
}

bool Database::backKey(const KeyEvent& event) { return backToHome(event); }

bool Database::editableKey() const { return currentKey_ && !isStoreName(*currentKey_); }

void Database::valueFieldHandler(const platform::TextFieldEvent& event) {
  // Nothing to work on, or one of the store's own names, which never take a value.
  if (!editableKey() || !valueBox_) return;
  const std::string key = *currentKey_;
  AppState& app = appState();
  switch (event.phase) {
    case FieldPhase::Began: {
      setStatus(" Updating " + key + " ... ");
      const store::NotebookCache& cache = app.userSettings();
      const auto cached = cache.find(key);
      const std::string value = cached == cache.end() ? std::string() : app.entryText(cached.id());
      updateSettingsRow(key, value);
      valueBox_->setText(value);
      break;
    }
    case FieldPhase::Editing:
      // Kept in memory only; Save or leaving the box writes it.
      app.userSettings().insert_or_assign(key, nlohmann::json(valueBox_->text()));
      break;
    case FieldPhase::Ended:
    case FieldPhase::Submitted:
      // The keyboard only passed through: nothing was typed, and nothing is written.
      if (event.phase == FieldPhase::Submitted || context_.runtime.fields().changedSinceBegan(*valueBox_))
        saveValueBox();
      context_.runtime.input().setKeyboardFocus(nullptr);
      break;
  }
}

void Database::saveValueBox() {
  const std::string key = *currentKey_;
  const std::string text = valueBox_->text();
  AppState& app = appState();
  app.userSettings().insert_or_assign(key, nlohmann::json(text));
  const store::SaveResult saved = store::UserDataStore(context_.store, app).saveValue(key, text);
  updateSettingsRow(key, text, saved.saved);
  reportIfNotSaved(key, saved);
}

void Database::keyEditFieldListener(const platform::TextFieldEvent& event) {
  auto* field = dynamic_cast<platform::NativeTextField*>(event.target);
  switch (event.phase) {
    case FieldPhase::Began:
      rowTouchedSinceKeyEdit_ = false;
      setStatus(" Adding new Key... ");
      // A name carried over a rebuild stays.
      if (field && !context_.runtime.fields().resuming(*field)) {
        field->setText("");
        field->setSelection(0, 0);
      }
      break;
    case FieldPhase::Ended:
    case FieldPhase::Submitted:
      // The keyboard only passed through (a Tab, a row's touch): no name was typed, and no key
      // is added. Enter/Done adds what the field holds.
      if (event.phase == FieldPhase::Ended && field && !context_.runtime.fields().changedSinceBegan(*field)) break;
      addTypedKey(field ? field->text() : event.text);
      break;
    case FieldPhase::Editing:
      break;
  }
}

void Database::addTypedKey(const std::string& name) {
  completeRows();  // the add goes after the gathering, and its row after every other
  if (!rowTouchedSinceKeyEdit_) currentKey_ = name;
  setStatus(" Adding new Key : " + name);
  reportIfNotSaved(name, store::UserDataStore(context_.store, appState()).addSettingsRow(name, [this, &name] { addRow(name); }));
}

void Database::endEditing() {
  FieldRouter& fields = context_.runtime.fields();
  platform::NativeTextInput* editing = fields.editing();
  if (editing && (editing == valueBox_.get() || (keyField_ && editing == keyField_->textField())))
    context_.runtime.input().setKeyboardFocus(nullptr);
}

void Database::addRow(const std::string& key) {
  if (!table_) return;
  if (!rowTouchedSinceKeyEdit_) currentKey_ = key;
  rows_.push_back(kNoEntry);
  HeldRow& held = held_[rows_.size() - 1];
  held.data.tableRowKey = key;
  held.changed = true;
  ++changedRows_;
  table_->insertRow(TableRowOptions(kRowHeight, rows_.size() - 1));
  updateSettingsRow(key, "");
}

void Database::saveValButton() {
  // Save ends the edit too, and the keyboard goes (what its ended event writes is the same text).
  endEditing();
  if (!editableKey() || !selectedRowIndex_) return;
  const std::string key = *currentKey_;
  const std::string text = valueBox_ ? valueBox_->text() : std::string();
  AppState& app = appState();
  app.userSettings().insert_or_assign(key, nlohmann::json(text));
  const store::SaveResult saved = store::UserDataStore(context_.store, app).saveValue(key, text);
  updateSettingsRow(key, text, saved.saved);
  reportIfNotSaved(key, saved);
}

void Database::reportIfNotSaved(const std::string& key, const store::SaveResult& saved) {
  // The value stays in the cache and in the box, so the owner can try again; but it is gone at
  // the next start unless a later save lands, and the owner must know that.
  if (saved) return;
  reallyPrint(store::notSavedLine(store::kUserDataFileName, key, saved));
  setStatus("Could not save " + key + " : " + saved.reason);
}

std::optional<double> Database::panelCentreY() const {
  if (!panel_) return std::nullopt;
  return panel_->y();
}

void Database::pullUpEditPanel() {
  if (panel_ && panel_->y() > 200) moveEditPanel(-kStep);
}

void Database::pullBackEditPanel() {
  if (panel_ && panel_->y() < 400) moveEditPanel(kStep);
}

void Database::moveEditPanel(double dy) {
  for (Node* node : std::initializer_list<Node*>{panel_, valueBoxBackground_, keyField_, saveButton_, pullDown_, pullUp_})
    if (node) node->setY(node->y() + dy);
  // The box goes with its backdrop now, not at the next frame.
  if (valueBoxAnchor_) valueBoxAnchor_->follow();
}

std::string Database::valueBoxName() const {
  return editableKey() ? "Value of " + *currentKey_ : std::string("Value");
}

namespace {
struct DataCarry {
  std::optional<std::string> currentKey;
  std::optional<int> selectedRowIndex;
  bool rowTouchedSinceKeyEdit = false;
  std::string status;
  double panelOffset = 0, scrollY = 0;
  std::optional<FieldRouter::CarriedEdit> box, keyField;
};
}  // namespace

std::any Database::carryOver() {
  FieldRouter& fields = context_.runtime.fields();
  DataCarry carry;
  carry.currentKey = currentKey_;
  carry.selectedRowIndex = selectedRowIndex_;
  carry.rowTouchedSinceKeyEdit = rowTouchedSinceKeyEdit_;
  carry.status = navigationBar_ ? navigationBar_->getLabel() : std::string();
  carry.panelOffset = panel_ ? panel_->y() - panelHomeY_ : 0;
  carry.scrollY = table_ ? table_->scrollY() : 0;
  if (valueBox_) carry.box = fields.carry(*valueBox_);
  if (platform::NativeTextField* key = keyField_ ? keyField_->textField() : nullptr) carry.keyField = fields.carry(*key);
  return carry;
}

void Database::takeOver(const std::any& carried) {
  const auto* carry = std::any_cast<DataCarry>(&carried);
  if (!carry) return;
  FieldRouter& fields = context_.runtime.fields();
  currentKey_ = carry->currentKey;
  selectedRowIndex_ = carry->selectedRowIndex;
  rowTouchedSinceKeyEdit_ = carry->rowTouchedSinceKeyEdit;
  if (table_) table_->scrollToY(carry->scrollY);
  // The panel in its place on the new layout, moved as the owner had moved it.
  if (carry->panelOffset != 0) moveEditPanel(carry->panelOffset);
  if (valueBoxBackground_) valueBoxBackground_->setAccessibleName(valueBoxName());
  if (valueBox_ && carry->box) fields.resume(*valueBox_, *carry->box);
  if (platform::NativeTextField* key = keyField_ ? keyField_->textField() : nullptr; key && carry->keyField)
    fields.resume(*key, *carry->keyField);
  setStatus(carry->status);
}

void Database::setStatus(const std::string& text) {
  if (navigationBar_) navigationBar_->setLabel(text);
}

}  // namespace veyrol::screens
