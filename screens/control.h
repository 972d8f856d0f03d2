#pragma once
// The Control screen: the parking level, the four relay switches and the Start switch, each
// sending its message, and the explanations behind More..

#include <array>
#include <memory>
#include <string>

#include "messaging/live_clock.h"
#include "runtime/scene_manager.h"
#include "screens/screen_context.h"
#include "toolkit/button.h"
#include "toolkit/segmented_control.h"
#include "toolkit/switch.h"

namespace veyrol::screens {

// The six explanation texts for the numbers in use.
std::array<std::string, 6> controlExplanations(const std::string& parkingUpdateNo, const std::string& iotSimNo);

class Control : public display::Scene {
 public:
  Control(display::Group& view, ScreenContext& context);
  void create(const display::SceneParams& params) override;
  void show(display::Phase phase) override;
  void hide(display::Phase phase) override;
  bool backKey(const display::KeyEvent& event) override;

  const messaging::LiveClock& clock() const { return *clock_; }

 private:
  void levelHandler(const display::SegmentEvent& event);
  void onOffSwitchListener(int relay, const display::SwitchEvent& event);
  void onOffSwitchSListener(const display::SwitchEvent& event);
  bool moreHandler();
  bool lessHandler();
  void showDetails(display::TextNode& text);
  void hideDetails(display::TextNode& text);
  static void showHide(display::TextNode& text, bool visible);
  void scrollDetails(const display::TouchEvent& event);
  // Moves the unfolded explanations to a scroll position, kept within their panel.
  bool scrollDetailsTo(double y);

  ScreenContext& context_;
  std::string iotSimNo_, parkingUpdateNo_, locationSosNo_;
  std::string latitude_, longitude_;
  std::array<std::string, 6> explanations_;
  display::Group* clockRow_ = nullptr;
  std::unique_ptr<messaging::LiveClock> clock_;
  display::Group* details_ = nullptr;
  double detailsTop_ = 0, detailsHeight_ = 0, scrollStart_ = 0;
  std::array<display::TextNode*, 6> detailTexts_{};
  display::Button* more_ = nullptr;
  display::Button* less_ = nullptr;
};

}  // namespace veyrol::screens
