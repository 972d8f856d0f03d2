#pragma once
// The script driver: one command per line on its input, console lines and "@..." event lines
// on its output. Commands act as the owner would: taps land where the object is drawn. It
// talks to the core and to a ScriptHost, so the same script drives the headless engine and the
// real window.

#include <deque>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "driver/script_host.h"
#include "runtime/runtime.h"

namespace veyrol::display {
class TableView;
}

namespace veyrol::script {

class ScriptDriver {
 public:
  using Args = std::vector<std::string>;
  // A command answers "" when done, else why it could not be carried out.
  using Command = std::function<std::string(const Args& args)>;

  ScriptDriver(ScriptHost& host, display::Runtime& runtime);
  ~ScriptDriver();

  void addCommand(const std::string& name, Command command) { commands_[name] = std::move(command); }
  // Where console lines, event lines and errors go.
  void setOutput(std::function<void(const std::string&)> out) { out_ = std::move(out); }
  void output(const std::string& line);
  // A line the engine's console wrote itself, which `until` looks for as well.
  void heard(const std::string& line);

  // Runs commands until the input ends, `quit`, or the app asks to end. Answers the exit status.
  int run(std::istream& input);
  // One line; answers false when the script should stop.
  bool runLine(const std::string& line);
  bool hadErrors() const { return errors_ > 0; }

  // Splits a command line: bare words and double-quoted texts with \n, \" and \\ escapes.
  static bool parseLine(const std::string& line, Args& out, std::string& error);

  // The topmost visible object whose text (trimmed) is text, or with id "#ID"; tab bar excluded.
  display::Node* find(const std::string& textOrId) const;
  std::vector<std::string> dumpLines() const;
  // The topmost visible table, which `row` and `scroll` act on.
  display::TableView* topTable() const;

 private:
  void error(const std::string& why);
  std::string tap(const std::string& target, bool release);
  void touchAt(double x, double y);
  void builtins();

  ScriptHost& host_;
  display::Runtime& runtime_;
  std::map<std::string, Command> commands_;
  std::function<void(const std::string&)> out_;
  int errors_ = 0;
  bool quit_ = false;
  double pressX_ = 0, pressY_ = 0;
  bool pressing_ = false;
  // Lines written since the previous command began: those of the previous command and those of
  // the one under way, which `until` looks through.
  std::vector<std::string> previousLines_, currentLines_;
  // Every line written, with the clock when it was, which `clock "TEXT"` looks through (the
  // oldest dropped past a bound, so a long run keeps its memory flat).
  std::deque<std::pair<double, std::string>> stamped_;
};

}  // namespace veyrol::script
