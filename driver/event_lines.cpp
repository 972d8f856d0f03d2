/*
 * Turns the core's typed events and the state of some widgets into single transcript lines. An
 * event goes through std::visit to the overload of Line for its type, which writes a keyword and
 * then the event's fields; map events pass on to a switch over their kind. Titles, messages and
 * labels are escaped and quoted on the way, and a list is joined first and then quoted as one
 * text.
 */
#include "driver/event_lines.h"

#include "base/line_text.h"
#include "base/number_text.h"
#include "toolkit/effect_node.h"
#include "toolkit/segmented_control.h"
#include "toolkit/switch.h"

namespace veyrol::script {

namespace {

std::string joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  // The separator goes before each part but the first: "Yes" and "No" with "|" give Yes|No, one
  // part stands alone, and an empty list gives an empty text.
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? separator : "") + parts[i];
  return out;
}

std::string position(double latitude, double longitude) {
  return "lat=" + numberText(latitude) + " lng=" + numberText(longitude);
}

std::string mapLine(const display::MapEvent& e) {
  using Kind = display::MapEvent::Kind;
  // There is no default case, so a compiler that checks enum switches can report a new kind left
  // out here.
  switch (e.kind) {
    case Kind::Shown: return "@map shown";
    case Kind::Removed: return "@map removed";
    case Kind::TypeSet: return std::string("@map type=") + platform::mapTypeName(e.type);
    case Kind::Centred: return "@map center " + position(e.latitude, e.longitude);
    case Kind::MarkerAdded: return "@marker " + position(e.latitude, e.longitude);
  }
  return "@map";
}

// std::visit needs a matching call for every alternative of the event, so a new event type does
// not compile until it has an overload here.
struct Line {
  std::string operator()(const display::SceneShown& e) const { return "@scene " + quoteText(e.name); }
  std::string operator()(const display::TabSelected& e) const { return "@tab " + std::to_string(e.tab); }
  std::string operator()(const display::TitleShown& e) const { return "@title " + quoteText(e.title); }
  std::string operator()(const display::AlertShown& e) const {
    return "@alert title=" + quoteText(e.title) + " message=" + quoteText(e.message) +
           " buttons=" + quoteText(joined(e.buttons, "|"));
  }
  std::string operator()(const display::SmsHandedOver& e) const {
    // The sum starts from a std::string because two plain C strings cannot be added with +.
    return std::string("@sms shown=") + (e.shown ? "yes" : "no") + " to=" + quoteText(joined(e.recipients, ",")) +
           " body=" + quoteText(e.body);
  }
  std::string operator()(const display::SheetShown& e) const {
    return "@sheet to=" + quoteText(e.recipient) + " body=" + quoteText(e.body) + " status=" + quoteText(e.status) +
           " buttons=" + quoteText(joined(e.buttons, "|"));
  }
  std::string operator()(const display::SheetClosed&) const { return "@sheet closed"; }
  std::string operator()(const display::SmsSending& e) const {
    return "@send to=" + quoteText(joined(e.recipients, ",")) + " body=" + quoteText(e.body);
  }
  std::string operator()(const display::MapEvent& e) const { return mapLine(e); }
  std::string operator()(const display::LookupRequested& e) const {
    // A kind other than Search is written as nearest, with the coordinates and without the text.
    if (e.kind == display::LookupRequested::Kind::Search) return "@lookup kind=search text=" + quoteText(e.text);
    return "@lookup kind=nearest " + position(e.latitude, e.longitude);
  }
  std::string operator()(const display::KeyboardReleased&) const { return "@keyboard released"; }
};

}  // namespace

// Escaping comes before the outer quotes are added, so those two stay bare and mark where the text
// ends.
std::string quoteText(const std::string& text) { return "\"" + escapedText(text) + "\""; }

std::string noAlertButton(const std::string& label) { return "the alert has no button " + quoteText(label); }

std::string eventLine(const display::TraceEvent& event) { return std::visit(Line{}, event); }

std::string widgetLine(const display::Node& node) {
  // The casts are tried in order and the first match decides the line.
  if (auto* s = dynamic_cast<const display::Switch*>(&node)) return "switch " + s->id() + (s->isOn() ? " on" : " off");
  if (auto* c = dynamic_cast<const display::SegmentedControl*>(&node)) {
    std::vector<std::string> labels;
    // Segments count from 1, so the loop includes the count itself: three segments read labels 1,
    // 2 and 3.
    for (int k = 1; k <= c->segmentCount(); ++k) labels.push_back(c->segmentLabel(k));
    return "segments " + quoteText(joined(labels, "|")) + " selected=" + std::to_string(c->selected());
  }
  if (auto* e = dynamic_cast<const display::EffectNode*>(&node)) return "emitter " + quoteText(e->designerFile());
  return {};
}

}  // namespace veyrol::script
