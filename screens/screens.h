#pragma once
// The six screens by scene name, and what they share.

#include <string>
#include <utility>
#include <vector>

#include "runtime/scene_manager.h"
#include "screens/screen_context.h"

namespace veyrol::screens {

std::vector<std::pair<std::string, display::SceneFactory>> sceneFactories(ScreenContext& context);

// The back key on every screen but Home: back to Home through its tab. Answers true.
bool backToHome(const display::KeyEvent& event);
// Writes "Key '<key>' was pressed <phase>".
void logKey(const display::KeyEvent& event);

}  // namespace veyrol::screens
