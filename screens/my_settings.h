#pragma once
// The Settings screen: the three phone numbers in a table, edited through a numeric field and
// stored at once.

#include <any>
#include <string>

#include "runtime/scene_manager.h"
#include "screens/screen_context.h"
#include "toolkit/labelled_text_field.h"
#include "toolkit/navigation_bar.h"
#include "toolkit/table_view.h"

namespace veyrol::screens {

struct SettingsRowData {
  std::string settingsKey;
  std::string settingsValue;
  display::NodeRef<display::TextNode> settingsObject;
};

// The key padded to 60 minus its length; the value padded to 30, or one blank when unset.
std::string paddedSettingsKey(const std::string& key);
std::string settingsValueText(const nlohmann::json& settingValues, const std::string& key);
const std::string& settingsHelpText(const std::string& key);

class MySettings : public display::Scene {
 public:
  MySettings(display::Group& view, ScreenContext& context);
  void create(const display::SceneParams& params) override;
  void show(display::Phase phase) override;
  void hide(display::Phase phase) override;
  bool backKey(const display::KeyEvent& event) override;
  void finishEdits() override;
  std::any carryOver() override;
  void takeOver(const std::any& carried) override;

  void updateSettingsRow(const std::string& key, const std::string& value);
  int numberFieldFlag() const { return numberFieldFlag_; }
  const nlohmann::json& settingValues() const { return settingValues_; }

 private:
  void drawRow(const display::RowRenderEvent& event);
  void touchRow(const display::RowTouchEvent& event);
  void fieldHandler(const platform::TextFieldEvent& event);
  // Stores the field's text under the current key, as a submit does.
  void storeNumber(const std::string& text);
  std::string currentKey() const;
  void setStatus(const std::string& text);

  ScreenContext& context_;
  nlohmann::json settingValues_ = nlohmann::json::object();
  int numberFieldFlag_ = 1;
  widgets::NavigationBar* navigationBar_ = nullptr;
  display::TextNode* helpText_ = nullptr;
  display::TableView* table_ = nullptr;
  display::RectNode* panel_ = nullptr;
  display::TextNode* instruction_ = nullptr;
  widgets::LabelledTextField* numberField_ = nullptr;
  bool editsFinished_ = false;
};

}  // namespace veyrol::screens
