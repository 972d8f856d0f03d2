#pragma once
// The About screen: a small scrolling table of facts about the app, the device and the
// platform, and an icon button that plays a particle effect and reveals a paragraph about the
// app, then hides both again.

#include <string>
#include <vector>

#include "runtime/scene_manager.h"
#include "screens/screen_context.h"
#include "services/system_facts.h"
#include "toolkit/button.h"
#include "toolkit/effect_node.h"
#include "toolkit/table_view.h"

namespace veyrol::screens {

// One row of the table: its key and the value as the platform gave it.
struct AboutRow {
  std::string key;
  platform::FactValue value;
};

// What a platform does not report shows as this.
inline constexpr const char* kAbsentValue = "(not reported)";
inline constexpr const char* kAboutDesignerFile = "electrons.json";

// The 24 rows in their order, read now.
std::vector<AboutRow> aboutRows(display::Runtime& runtime);
// "<key> : <value>": a number in the text form of numbers, no value as kAbsentValue, trimmed.
std::string aboutRowText(const AboutRow& row);
// The ownership notice under the icon button.
std::string aboutCreditLine();
// "<name>  Version <version>" and the paragraph about the app.
std::string aboutParagraph(const std::string& appName, const std::string& appVersion);

class Help : public display::Scene {
 public:
  Help(display::Group& view, ScreenContext& context);
  void create(const display::SceneParams& params) override;
  void show(display::Phase phase) override;
  bool backKey(const display::KeyEvent& event) override;

  bool effectShown() const { return effectShown_; }
  display::EffectNode* emitter() const { return emitter_.get(); }
  display::TextNode* paragraph() const { return paragraph_.get(); }
  display::Button* iconButton() const { return iconButton_.get(); }
  display::TableView* table() const { return table_.get(); }

 private:
  void iconButtonHandler();

  ScreenContext& context_;
  std::string paragraphText_;
  bool effectShown_ = false;
  display::NodeRef<display::TableView> table_;
  display::NodeRef<display::TextNode> paragraph_;
  display::NodeRef<display::Button> iconButton_;
  display::NodeRef<display::EffectNode> emitter_;
};

}  // namespace veyrol::screens
