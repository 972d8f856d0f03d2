#pragma once
// The transcript's words: how the core's typed events and widget states become the driver's
// lines. The one place that quotes and escapes outside text for a line.

#include <string>

#include "display/node.h"
#include "runtime/event_trace.h"

namespace veyrol::script {

// A text as event and dump lines write it: in double quotes, escaped by escapedText, so that
// the driver's parser reads it back as it was.
std::string quoteText(const std::string& text);

// Why the alert on top cannot be answered with that button.
std::string noAlertButton(const std::string& label);

// The "@..." line of an event: @scene "Control", @tab 2, @alert title="..." message="..."
// buttons="A|B", @sms shown=yes to="..." body="..." (a message asked for: whether the compose
// sheet was shown), @sheet to="..." body="..." status="..." buttons="..." and @sheet closed (the
// sheet as it opens and changes), @send to="..." body="..." (Send pressed), @map ..., @marker ..., @lookup ...
std::string eventLine(const display::TraceEvent& event);

// A widget's state in one dump line ("switch onOffSwitchR1 on"); empty for other objects.
std::string widgetLine(const display::Node& node);

}  // namespace veyrol::script
