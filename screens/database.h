#pragma once
// The Data screen: every notebook entry in a table as "<key> : <value>", an editing panel with
// a multi-line value box, the Add Key field and a Save button, and two buttons that move the
// panel up and down. The title bar is the screen's status line.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/native_anchor.h"
#include "runtime/scene_manager.h"
#include "screens/screen_context.h"
#include "services/native_input.h"
#include "store/notebook.h"
#include "toolkit/button.h"
#include "toolkit/labelled_text_field.h"
#include "toolkit/navigation_bar.h"
#include "toolkit/table_view.h"

namespace veyrol::screens {

// What the screen holds about a row while it is drawn, touched or changed: its key and its
// value as text.
struct DataRowData {
  std::string tableRowKey;
  // The value as text. The key list's own row leaves it empty until asked for (see
  // Database::rowValue): the row is never drawn with it, and a long list would cost its whole
  // text form on every visit.
  std::string tableRowValue;
  bool valueIsKeyList = false;
  display::NodeRef<display::TextNode> text;  // once drawn
};

class Database : public display::Scene {
 public:
  static constexpr double kRowHeight = 30;
  static constexpr double kStep = 100;
  static constexpr const char* kValueBoxPrompt = "Select row to Edit Value for existing Key...";
  // What a reader calls the two arrow buttons.
  static constexpr const char* kPullDownName = "Move the editing panel down";
  static constexpr const char* kPullUpName = "Move the editing panel up";

  Database(display::Group& view, ScreenContext& context);
  ~Database() override;
  void create(const display::SceneParams& params) override;
  void show(display::Phase phase) override;
  void hide(display::Phase phase) override;
  bool backKey(const display::KeyEvent& event) override;
  void finishEdits() override;
  std::any carryOver() override;
  void takeOver(const std::any& carried) override;

  // Refreshes the stored texts of every row of key, and the drawn ones on screen.
  // `modified` false: the row shows the value, but the status is left for the caller to set (a
  // value that was not saved is never reported as modified).
  void updateSettingsRow(const std::string& key, const std::string& value, bool modified = true);
  // Finishes the build now: the rows below the first screenful, and the gathering of names.
  // It runs by itself once the screen's first frame is out.
  void completeRows();

  const std::optional<std::string>& currentKey() const { return currentKey_; }
  std::optional<int> selectedRowIndex() const { return selectedRowIndex_; }
  display::TableView& table() { return *table_; }
  // What the screen keeps about a table row.
  DataRowData* rowData(display::TableRow& row);
  // The row's value as text (the key list's text form for its row).
  std::string rowValue(const DataRowData& row) const;
  // The panel's centre below the top of the screen; nothing before the screen is on display.
  std::optional<double> panelCentreY() const;
  platform::NativeTextBox* valueBox() const { return valueBox_.get(); }
  widgets::LabelledTextField* keyField() const { return keyField_; }

 private:
  void drawRow(const display::RowRenderEvent& event);
  void touchRow(const display::RowTouchEvent& event);
  void valueFieldHandler(const platform::TextFieldEvent& event);
  // What the box's editing saves when it ends: the box's text, cached and written.
  void saveValueBox();
  void keyEditFieldListener(const platform::TextFieldEvent& event);
  // What the Add Key field's editing does when it ends with a name: the add, and the key.
  void addTypedKey(const std::string& name);
  // Ends an edit of the box or the Add Key field: a tap outside them, Save.
  void endEditing();
  void saveValButton();
  void pullUpEditPanel();
  void pullBackEditPanel();
  // Moves the panel and what sits on it; the table, the title bar and the help texts stay.
  void moveEditPanel(double dy);
  void addRow(const std::string& key);
  // Drops the table and its rows, once the screen is off display for good.
  void releaseRows();
  void addCachedRow(store::NotebookCache::Id entry);
  DataRowData* rowData(const std::any& data);
  DataRowData* rowData(std::size_t index);
  std::string_view rowKey(std::size_t index) const;
  // Lets go of what is held for rows out of view that show the cache's own value again.
  void releaseHeldRows();
  // The key the value box and Save may act on: set, and not one of the store's own names.
  bool editableKey() const;
  void setStatus(const std::string& text);
  // What a reader calls the value box: by the key it edits.
  std::string valueBoxName() const;
  // A save that did not reach data.json: said on the console and in the status.
  void reportIfNotSaved(const std::string& key, const store::SaveResult& saved);

  ScreenContext& context_;
  std::optional<std::string> currentKey_;
  std::optional<int> selectedRowIndex_;
  // A row was touched since the Add Key field's edit began: the touched row's key is the one
  // the box edits, whatever the field reports after it.
  bool rowTouchedSinceKeyEdit_ = false;
  widgets::NavigationBar* navigationBar_ = nullptr;
  display::TableView* table_ = nullptr;
  display::RectNode* panel_ = nullptr;
  double panelHomeY_ = 0;
  bool editsFinished_ = false;  // where the panel's centre stood when it was made
  display::RectNode* valueBoxBackground_ = nullptr;
  widgets::LabelledTextField* keyField_ = nullptr;
  display::Button* saveButton_ = nullptr;
  display::Button* pullDown_ = nullptr;
  display::Button* pullUp_ = nullptr;
  std::vector<display::TextNode*> helpTexts_;
  // One per table row, in the table's order; a table row holds its index here. A row shows the
  // cache entry it names: a long notebook's rows cost a handle each, not a copy of every key and
  // value. A row without one (a key added here) is always held.
  static constexpr store::NotebookCache::Id kNoEntry = UINT32_MAX;
  std::vector<store::NotebookCache::Id> rows_;
  struct HeldRow {
    DataRowData data;
    // What the row shows is no longer the cache entry's value as it was when the row was made:
    // only this copy has it.
    bool changed = false;
  };
  // The rows the screen holds data for, by index.
  std::unordered_map<std::size_t, HeldRow> held_;
  std::size_t changedRows_ = 0;
  // The build left for after the first frame: rows from this cache name on, and the gathering.
  std::optional<std::string> rowsFrom_;
  bool complete_ = false;
  display::Subscription completion_;
  int framesBeforeCompletion_ = 0;
  display::Subscription release_;
  std::unique_ptr<platform::NativeTextBox> valueBox_;
  std::unique_ptr<display::NativeAnchor> valueBoxAnchor_;
};

}  // namespace veyrol::screens
