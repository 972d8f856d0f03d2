#pragma once
// The painted screens for Qt's accessibility (and so for AT-SPI on Linux): the window lists the
// stage beside the Quick Controls items (fields, alerts), and the stage lists what the core's
// display list describes (display/accessibility.h) as tabs, buttons, check boxes, radio
// buttons, rows, texts and the title, each with its frame on screen and a press action that
// acts as a touch.

class QAccessibleInterface;

namespace veyrol::qt {

class StageItem;

// Installs the factory for the window and its stage; once per process, before the first query.
void installAccessibility();

// Tells an assistive technology that the keyboard's focus moved to the stage's focused object.
void announceFocus(StageItem& stage);

}  // namespace veyrol::qt
