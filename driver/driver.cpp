/*
 * Runs a text script against the app: each line becomes words, the first word picks a command, and
 * the rest are its arguments. Commands look up objects in the runtime's display tree, turn them
 * into content coordinates and act through the host, then answer with an empty string or the
 * reason they failed. Trace events, dump lines and errors all leave through one output path, which
 * also records them so that later commands can search what was written. Those records are split by
 * command, so the order in which a line is looked up, run, settled and reported matters.
 */
#include "driver/driver.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "base/number_text.h"
#include "driver/event_lines.h"
#include "runtime/accessibility.h"
#include "runtime/focus_ring.h"
#include "toolkit/switch.h"
#include "toolkit/tab_bar.h"
#include "toolkit/table_view.h"

namespace veyrol::script {

namespace {
constexpr double kClockEndMs = 1e306;
constexpr double kUntilDefaultMs = 10000;
// The headless engine looks a frame at a time: a longer wait for a line is a `wait`.
constexpr double kUntilMaxMs = 60000;

std::string frameText(const platform::RectF& f) {
  return "x=" + numberText(f.x) + " y=" + numberText(f.y) + " width=" + numberText(f.width) +
         " height=" + numberText(f.height);
}
}  // namespace

// Answers false and leaves `line` untouched for a hidden item or one wholly above the top edge. A
// frame with y=-20 and height=20 ends at 0 and is left out; with y=-19 it ends at 1 and is listed.
bool fieldDumpLine(const platform::NativeItem& item, const std::string& text, std::string& line) {
  platform::RectF f = item.frame();
  if (!item.visible() || f.y + f.height <= 0) return false;
  line = "field " + item.id() + " " + frameText(f) + " text=" + quoteText(text);
  return true;
}

// Unlike the field line, this is written whatever the map's visibility or position.
std::string mapDumpLine(const platform::NativeItem& map, platform::MapType type, std::size_t markers) {
  return "map " + map.id() + " " + frameText(map.frame()) + " type=" + platform::mapTypeName(type) +
         " markers=" + std::to_string(markers);
}

using namespace display;

namespace {
// "\r" is not stripped here; parseLine treats it as a separator instead.
std::string trim(const std::string& s) {
  auto first = s.find_first_not_of(" \t\n");
  if (first == std::string::npos) return "";
  auto last = s.find_last_not_of(" \t\n");
  return s.substr(first, last - first + 1);
}

// The whole text must be the number: "12px", " 5" and "+5" are refused, "1e3" is taken. from_chars
// also accepts "inf" and "nan", so callers that need a finite value must test for it. After a
// false answer `out` may still have changed.
bool toNumber(const std::string& s, double& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && end == s.data() + s.size();
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of `digits` hex digits at line[at], or -1.
long hexValue(const std::string& line, std::size_t at, std::size_t digits) {
  // Checked up front so that the loop can index without passing the end of the line.
  if (at + digits > line.size()) return -1;
  long value = 0;
  for (std::size_t k = 0; k < digits; ++k) {
    int d = hexDigit(line[at + k]);
    if (d < 0) return -1;
    // For example "4F" gives 4, then 4 * 16 + 15 = 79.
    value = value * 16 + d;
  }
  return value;
}

// Three bytes are the longest form needed, since the caller reads four hex digits and so passes at
// most 0xFFFF. For example 0xE9 becomes C3 A9, and 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, long c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One escape after its backslash, as event lines write them: \n \r \t, \xNN for a byte,
// \uNNNN for a character; any other escaped character stands for itself.
void unescape(const std::string& line, std::size_t& i, std::string& word) {
  // Needs i inside the line, which parseLine checks before calling. On return i stands after
  // everything the escape used up.
  char e = line[i++];
  long value = -1;
  switch (e) {
    case 'n': word += '\n'; return;
    case 'r': word += '\r'; return;
    case 't': word += '\t'; return;
    case 'x':
      if ((value = hexValue(line, i, 2)) >= 0) {
        word += static_cast<char>(value);
        i += 2;
        return;
      }
      // Without enough hex digits the letter stands for itself and i stays just after it, so
      // "\xZ1" reads as "xZ1".
      break;
    case 'u':
      if ((value = hexValue(line, i, 4)) >= 0) {
        appendUtf8(word, value);
        i += 4;
        return;
      }
      break;
    default: break;
  }
  word += e;
}

bool isTabBar(const Node& node) { return dynamic_cast<const TabBar*>(&node) != nullptr; }

// Visible objects of the display in drawing order, the tab bar left out.
void visibleObjects(const Group& group, std::vector<const Node*>& out) {
  // A group that is hidden or fully transparent contributes none of its children, though a
  // transparent one has already been listed by its parent's call.
  if (!group.visible() || group.alpha() <= 0) return;
  for (auto& child : group.children()) {
    if (!child->visible() || isTabBar(*child)) continue;
    // A parent goes in before its children, and later siblings after both. The searches that walk
    // the list backwards and the subtree skipping in dumpLines depend on this order. Leaves with
    // zero alpha are listed too.
    out.push_back(child.get());
    if (child->kind() == Node::Kind::Group) visibleObjects(static_cast<const Group&>(*child), out);
  }
}
}  // namespace

// The listener holds a pointer to this driver, and the destructor reaches into the runtime to
// remove it, so the runtime must outlive the driver.
ScriptDriver::ScriptDriver(ScriptHost& host, Runtime& runtime) : host_(host), runtime_(runtime) {
  builtins();
  runtime_.events().setListener([this](const TraceEvent& e) { output(eventLine(e)); });
}

ScriptDriver::~ScriptDriver() { runtime_.events().setListener({}); }

// Leaves pressing_ alone, so these taps do not count as a press that `release` could end.
void ScriptDriver::touchAt(double x, double y) {
  host_.touch(TouchEvent::Phase::Began, x, y);
  host_.touch(TouchEvent::Phase::Ended, x, y);
}

// The line is recorded before it is passed on, so `until` and `clock` find it even when no output
// function is set.
void ScriptDriver::output(const std::string& line) {
  heard(line);
  if (out_) out_(line);
}

// Keeps two records: currentLines_ holds the running command's lines for `until`, and stamped_
// holds lines with their clock time for `clock`. The second spans commands and drops its oldest
// entry once it holds 10000.
void ScriptDriver::heard(const std::string& line) {
  currentLines_.push_back(line);
  constexpr std::size_t kStampedMost = 10000;
  if (stamped_.size() == kStampedMost) stamped_.pop_front();
  stamped_.emplace_back(runtime_.now(), line);
}

// The count decides the exit code in run(). The error line takes the normal output path, so a
// following `until` can match it.
void ScriptDriver::error(const std::string& why) {
  ++errors_;
  output("@error " + quoteText(why));
}

// Splits a line into words, with escapes read only inside quotes. A quote that opens a word also
// ends it, so `"a b"c` gives two words, while `c"a b"` gives the single word `ca b`. On failure
// `out` keeps the words read so far.
bool ScriptDriver::parseLine(const std::string& line, Args& out, std::string& err) {
  out.clear();
  std::size_t i = 0;
  // Reads a quoted text after its opening quote onto word; false when it never closes.
  auto quoted = [&](std::string& word) {
    while (i < line.size()) {
      char d = line[i++];
      if (d == '"') return true;
      // A backslash as the very last character has nothing to escape, so it is added as it is and
      // the text then counts as unterminated.
      if (d == '\\' && i < line.size()) {
        unescape(line, i, word);
      } else {
        word += d;
      }
    }
    return false;
  };
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (i < line.size()) {
    if (separator(line[i])) {
      ++i;
      continue;
    }
    std::string word;
    bool closed = true;
    if (line[i] == '"') {
      ++i;
      closed = quoted(word);
    } else {
      // A quoted part inside a word (name="a text") belongs to the word, quotes dropped.
      while (closed && i < line.size() && !separator(line[i])) {
        char d = line[i++];
        if (d == '"')
          closed = quoted(word);
        else
          word += d;
      }
    }
    if (!closed) {
      err = "unterminated text";
      return false;
    }
    // Empty words are kept: `""` yields an argument of length zero, which a command can tell from
    // a missing one.
    out.push_back(word);
  }
  return true;
}

// Looks up "#name" by id and anything else as the text of a text object, trimmed on both sides. A
// lone "#" is too short to be an id and is searched as text. Answers null when nothing matches.
Node* ScriptDriver::find(const std::string& textOrId) const {
  std::vector<const Node*> objects;
  visibleObjects(runtime_.stage(), objects);
  const bool byId = textOrId.size() > 1 && textOrId[0] == '#';
  const std::string wanted = byId ? textOrId.substr(1) : trim(textOrId);
  // Backwards through drawing order, so of several matches the one drawn last, on top, is taken.
  for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
    const Node* node = *it;
    if (byId ? node->id() == wanted
             : node->kind() == Node::Kind::Text && trim(static_cast<const TextNode*>(node)->text()) == wanted)
      return const_cast<Node*>(node);
  }
  return nullptr;
}

// Touches the object and returns an empty string, or the reason it could not. With `release` false
// the touch stays down, and the stored point and pressing_ let `release` or `release-outside` end
// it later.
std::string ScriptDriver::tap(const std::string& target, bool release) {
  Node* node = find(target);
  if (!node) return "no object " + quoteText(target) + " on the screen";
  RectF b = node->contentBounds();
  // Aim at the middle of the part of the object inside the content area.
  double x0 = std::max(b.x, 0.0), x1 = std::min(b.x + b.width, runtime_.contentWidth());
  double y0 = std::max(b.y, 0.0), y1 = std::min(b.y + b.height, runtime_.contentHeight());
  // An object that only meets the edge still passes. With a content width of 320, a box at x=300
  // of width 100 is cut to 300..320 and touched at 310.
  if (x1 < x0 || y1 < y0) return quoteText(target) + " is off the screen";
  pressX_ = (x0 + x1) / 2;
  pressY_ = (y0 + y1) / 2;
  host_.touch(TouchEvent::Phase::Began, pressX_, pressY_);
  pressing_ = true;
  if (release) {
    host_.touch(TouchEvent::Phase::Ended, pressX_, pressY_);
    pressing_ = false;
  }
  return "";
}

// The last table in drawing order, nested ones included, or null.
TableView* ScriptDriver::topTable() const {
  std::vector<const Node*> objects;
  visibleObjects(runtime_.stage(), objects);
  for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    if (auto* table = dynamic_cast<const TableView*>(*it)) return const_cast<TableView*>(table);
  return nullptr;
}

// Describes the screen in drawing order, then the host's native items, then the focus. An object
// for which widgetLine gives a line stands for its whole subtree, so its inner texts are not
// listed again.
std::vector<std::string> ScriptDriver::dumpLines() const {
  std::vector<const Node*> objects;
  visibleObjects(runtime_.stage(), objects);
  std::vector<std::string> lines;
  const Node* skipUnder = nullptr;
  for (const Node* node : objects) {
    if (skipUnder) {
      bool inside = false;
      // Climbs all the ancestors, because the object may lie several groups below the widget.
      for (const Node* p = node->parent(); p; p = p->parent())
        if (p == skipUnder) inside = true;
      if (inside) continue;
      // The list is depth first, so the first object outside the widget means that its subtree is
      // finished.
      skipUnder = nullptr;
    }
    std::string state = widgetLine(*node);
    if (!state.empty()) {
      lines.push_back(state);
      skipUnder = node;
      continue;
    }
    // The alpha test is needed here because visibleObjects also lists fully transparent leaves.
    if (node->kind() == Node::Kind::Text && node->alpha() > 0 && !static_cast<const TextNode*>(node)->text().empty())
      lines.push_back("text " + quoteText(static_cast<const TextNode*>(node)->text()));
  }
  for (auto& line : host_.nativeItemLines()) lines.push_back(line);
  if (auto focused = runtime_.focus().current())
    lines.push_back(std::string("focus ") + display::accessibleRoleName(focused->role) + " " + quoteText(focused->name));
  return lines;
}

// Registers the commands by name. Each handler returns an empty string for success or a message,
// which runLine reports as an error. Argument counts are tested first in each condition, so a[0]
// is not read when it is absent.
void ScriptDriver::builtins() {
  addCommand("wait", [this](const Args& a) -> std::string {
    double ms;
    if (a.size() != 1 || !toNumber(a[0], ms) || !std::isfinite(ms) || ms < 0) return "wait needs a number of milliseconds";
    // Far enough that no script meets it, near enough that sums with the clock stay finite: a
    // clock at infinity would never reach its target.
    if (!(runtime_.now() + ms <= kClockEndMs))
      return "wait " + a[0] + " would run the clock past its end (1e306 ms)";
    host_.wait(ms);
    return "";
  });
  // Waits for the line that marks a condition, not for a guess at how long it takes.
  addCommand("until", [this](const Args& a) -> std::string {
    double ms = kUntilDefaultMs;
    // An empty text is refused because it would be found in any line.
    if (a.empty() || a.size() > 2 || a[0].empty() ||
        (a.size() == 2 && (!toNumber(a[1], ms) || !std::isfinite(ms) || ms < 0)))
      return "until needs a text and at most a number of milliseconds";
    if (ms > kUntilMaxMs) return "until waits at most " + numberText(kUntilMaxMs) + " ms for a line";
    const std::string& text = a[0];
    auto written = [&](const std::vector<std::string>& lines) {
      return std::any_of(lines.begin(), lines.end(),
                         [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    // The line may have come with the previous command or may come now; each look goes only
    // through the lines it has not seen yet.
    if (written(previousLines_)) return "";
    // runLine empties currentLines_ before the command starts, so counting from zero covers
    // everything written during this one.
    std::size_t seen = 0;
    auto met = [&] {
      bool found = std::any_of(currentLines_.begin() + static_cast<std::ptrdiff_t>(seen), currentLines_.end(),
                               [&](const std::string& line) { return line.find(text) != std::string::npos; });
      // Moved on even when nothing matched, since the host may call this many times during one
      // wait.
      seen = currentLines_.size();
      return found;
    };
    if (host_.waitUntil(met, ms)) return "";
    return "no line with " + quoteText(text) + " came within " + numberText(ms) + " ms";
  });
  // The app's own clock, now or when a line was written: a check of how long something took in
  // the app does not depend on how fast the script's side reads and answers.
  addCommand("clock", [this](const Args& a) -> std::string {
    if (a.size() > 1 || (a.size() == 1 && a[0].empty())) return "clock needs at most a text";
    double at = runtime_.now();
    if (a.size() == 1) {
      // Searches from the newest line back, so a text written several times gives its latest time.
      auto it = std::find_if(stamped_.rbegin(), stamped_.rend(),
                             [&](const auto& s) { return s.second.find(a[0]) != std::string::npos; });
      if (it == stamped_.rend()) return "no line with " + quoteText(a[0]) + " was written";
      at = it->first;
    }
    output("clock " + numberText(at));
    return "";
  });
  addCommand("tab", [this](const Args& a) -> std::string {
    double n;
    if (a.size() != 1 || !toNumber(a[0], n)) return "tab needs a tab number";
    TabBar* bar = nullptr;
    // Looks only at direct children of the stage's top-level groups; when there are several tab
    // bars, the last one is used.
    for (auto& layer : runtime_.stage().children())
      if (layer->kind() == Node::Kind::Group)
        for (auto& child : static_cast<Group&>(*layer).children())
          if (auto* t = dynamic_cast<TabBar*>(child.get())) bar = t;
    if (!bar) return "no tab bar";
    // The comparison with floor turns away fractions such as 2.5 and also NaN, which passes both
    // range tests. After this the cast to int is exact.
    if (n < 1 || n > bar->tabCount() || n != std::floor(n)) return "no tab " + a[0];
    auto [x, y] = bar->tabCentre(static_cast<int>(n));
    touchAt(x, y);
    return "";
  });
  addCommand("tap", [this](const Args& a) { return a.size() == 1 ? tap(a[0], true) : "tap needs one text or #id"; });
  addCommand("press", [this](const Args& a) { return a.size() == 1 ? tap(a[0], false) : "press needs one text or #id"; });
  addCommand("release", [this](const Args&) -> std::string {
    if (!pressing_) return "nothing is pressed";
    pressing_ = false;
    // The object holding the touch may have moved since the press, so the touch ends at its
    // present middle. Without an owner, the point stored by tap() is used.
    Node* owner = runtime_.touchOwner();
    if (owner) {
      RectF b = owner->contentBounds();
      pressX_ = b.x + b.width / 2;
      pressY_ = b.y + b.height / 2;
    }
    host_.touch(TouchEvent::Phase::Ended, pressX_, pressY_);
    return "";
  });
  addCommand("release-outside", [this](const Args&) -> std::string {
    if (!pressing_) return "nothing is pressed";
    pressing_ = false;
    Node* owner = runtime_.touchOwner();
    // Used when no object owns the touch. Otherwise a box with x=10 and width=100 gives x = 10 +
    // 100 + 40 = 150.
    double x = -1, y = -1;
    if (owner) {
      RectF b = owner->contentBounds();
      // Just past the object's bottom right corner, or off the content area.
      x = b.x + b.width + 40;
      y = b.y + b.height + 40;
    }
    // The move comes first, so that the touch is already outside when it ends.
    host_.touch(TouchEvent::Phase::Moved, x, y);
    host_.touch(TouchEvent::Phase::Ended, x, y);
    return "";
  });
  addCommand("tapat", [this](const Args& a) -> std::string {
    double x, y;
    if (a.size() != 2 || !toNumber(a[0], x) || !toNumber(a[1], y)) return "tapat needs X and Y";
    touchAt(x, y);
    return "";
  });
  addCommand("alert", [this](const Args& a) -> std::string {
    if (a.size() != 1) return "alert needs a button label";
    const platform::AlertContent* top = runtime_.alerts().top();
    if (!top) return "no alert is open";
    // Checked against the open alert before the host is asked, so a wrong label gets its own
    // message.
    if (std::find(top->buttons.begin(), top->buttons.end(), a[0]) == top->buttons.end())
      return noAlertButton(a[0]);
    return host_.pressAlertButton(a[0]);
  });
  addCommand("compose", [this](const Args& a) -> std::string {
    if (a.size() != 1) return "compose needs the message's new text";
    const platform::AlertContent* top = runtime_.alerts().top();
    if (!top || !top->sheet) return "no compose sheet is open";
    if (!top->editable) return "the compose sheet's text cannot be changed now";
    return host_.editSheet(a[0]);
  });
  addCommand("back", [this](const Args&) -> std::string {
    host_.key("back");
    return "";
  });
  // The keyboard: Tab, Shift+Tab, the arrows, and Space or Return on what has the focus.
  addCommand("key", [this](const Args& a) -> std::string {
    static const std::map<std::string, std::string> keys = {
        {"tab", "focusNext"},   {"backtab", "focusPrevious"}, {"space", "press"},    {"return", "press"},
        {"escape", "back"},     {"left", "focusLeft"},        {"right", "focusRight"}, {"up", "focusUp"},
        {"down", "focusDown"},  {"pageup", "focusPageUp"},    {"pagedown", "focusPageDown"},
        {"home", "focusHome"},  {"end", "focusEnd"}};
    // A wrong number of arguments is sent the same way as an unknown key, so one message serves
    // both.
    auto it = a.size() == 1 ? keys.find(a[0]) : keys.end();
    if (it == keys.end())
      return "key needs tab, backtab, space, return, escape, left, right, up, down, pageup, pagedown, home or end";
    host_.key(it->second);
    return "";
  });
  addCommand("dump", [this](const Args&) -> std::string {
    // The lines are gathered before the first is written. They are recorded like any other output,
    // so an `until` right after a dump can match what was on the screen.
    for (auto& line : dumpLines()) output(line);
    return "";
  });
  addCommand("screenshot", [this](const Args& a) -> std::string {
    if (a.size() != 1) return "screenshot needs a file name";
    return host_.screenshot(a[0]) ? "" : "could not write " + a[0];
  });
  addCommand("switch", [this](const Args& a) -> std::string {
    if (a.size() != 2 || (a[1] != "on" && a[1] != "off")) return "switch needs a key (r1-r4, S) and on or off";
    // "r1" becomes "onOffSwitchR1", and "S" becomes "onOffSwitchS".
    std::string id = a[0].size() == 2 && a[0][0] == 'r' ? "onOffSwitchR" + a[0].substr(1) : "onOffSwitch" + a[0];
    // The cast gives null both when nothing was found and when the object is not a switch, so the
    // next test covers both.
    auto* sw = dynamic_cast<Switch*>(find("#" + id));
    if (!sw) return "no switch " + a[0] + " on the screen";
    // A switch already in the wanted state is an error and is not touched.
    if (sw->isOn() == (a[1] == "on")) return "switch " + a[0] + " is already " + a[1];
    RectF b = sw->contentBounds();
    touchAt(b.x + b.width / 2, b.y + b.height / 2);
    return "";
  });
  addCommand("row", [this](const Args& a) -> std::string {
    double n;
    if (a.size() != 1 || !toNumber(a[0], n)) return "row needs a row number";
    TableView* table = topTable();
    if (!table) return "no table on the screen";
    if (n < 1 || n > table->rowCount() || n != std::floor(n)) return "no row " + a[0];
    int k = static_cast<int>(n);
    // Must come before the position is worked out, because it changes the scrollY used below.
    table->scrollToIndex(k);
    TableRow* row = table->row(k);
    // The table is a group whose origin is its top left corner.
    double x = table->contentX() + table->width() / 2;
    // Row tops count from the start of the table's content, so the scroll offset is taken off.
    // With the table at 64, a row top of 440, a scroll of 300 and a height of 44, the touch lands
    // at 64 + 440 - 300 + 22 = 226.
    double y = table->contentY() + row->top() - table->scrollY() + row->height() / 2;
    touchAt(x, y);
    return "";
  });
  addCommand("scroll", [this](const Args& a) -> std::string {
    double dy;
    if (a.size() != 1 || !toNumber(a[0], dy) || !std::isfinite(dy)) return "scroll needs a distance in content units";
    TableView* table = topTable();
    if (!table) return "no table on the screen";
    // As a flick that has come to rest: the table stops at its ends.
    table->scrollToY(table->scrollY() + dy);
    return "";
  });
  addCommand("edit", [this](const Args& a) -> std::string {
    if (a.size() != 1) return "edit needs a field name";
    return host_.beginEditing(a[0]);
  });
  addCommand("type", [this](const Args& a) -> std::string {
    if (a.size() != 1) return "type needs one text";
    return host_.type(a[0]);
  });
  addCommand("marker", [this](const Args& a) -> std::string {
    double n;
    // The upper bound keeps the number within int for the cast below; NaN fails the floor
    // comparison.
    if (a.size() != 1 || !toNumber(a[0], n) || n < 1 || n != std::floor(n) || n > 1e6)
      return "marker needs a marker number from 1";
    return host_.tapMarker(static_cast<int>(n));
  });
  addCommand("submit", [this](const Args&) -> std::string { return host_.submit(); });
  addCommand("endedit", [this](const Args&) -> std::string { return host_.endEditing(); });
  addCommand("quit", [this](const Args&) -> std::string {
    // Only sets the flag: runLine still lets the host settle and then answers false.
    quit_ = true;
    return "";
  });
}

// Runs one script line and answers whether to go on. Blank lines and lines starting with '#' do
// nothing, and errors are reported without stopping the script.
bool ScriptDriver::runLine(const std::string& raw) {
  std::string line = trim(raw);
  if (line.empty() || line[0] == '#') return true;
  Args words;
  std::string why;
  if (!parseLine(line, words, why)) {
    error(why + ": " + line);
    return true;
  }
  if (words.empty()) return true;  // only separators, such as the "\r" of a blank CRLF line
  std::string name = words.front();
  words.erase(words.begin());
  auto it = commands_.find(name);
  if (it == commands_.end()) {
    error("unknown command " + name);
    return true;
  }
  // Done only once the command is known, so comments, malformed lines and unknown names do not
  // push out the lines that the next `until` may look for.
  previousLines_ = std::move(currentLines_);
  // A moved-from vector has unspecified contents, so it is emptied explicitly.
  currentLines_.clear();
  std::string result = it->second(words);
  // Settling comes before the error is reported, so lines the app writes meanwhile precede the
  // error and still belong to this command.
  host_.settle();
  if (!result.empty()) error(result);
  return !quit_ && !host_.exitRequested();
}

// Reads until the input ends or a line asks to stop. The result is 1 if any error was counted
// along the way, otherwise 0.
int ScriptDriver::run(std::istream& input) {
  std::string line;
  while (std::getline(input, line))
    if (!runLine(line)) break;
  return errors_ > 0 ? 1 : 0;
}

}  // namespace veyrol::script
