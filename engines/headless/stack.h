#pragma once
// The headless app's machinery, assembled once: the engine, a runtime on its services, the
// script host and the driver, wired to each other. The process-wide records are put back as a
// launch finds them when a stack starts and when it goes, so stacks one after another in one
// process (tests, the fuzzer, benchmarks) start alike.

#include <functional>

#include "driver/driver.h"
#include "engines/headless/headless_engine.h"
#include "engines/headless/headless_host.h"
#include "runtime/runtime.h"
#include "services/services.h"

namespace veyrol::headless {

// Console lines to standard output, diagnostics on, no position recorded.
void resetProcessRecords();

class Stack {
 public:
  // adjust may replace services of the engine before the runtime takes them.
  explicit Stack(HeadlessConfig config, const std::function<void(platform::Services&)>& adjust = {});
  ~Stack();
  Stack(const Stack&) = delete;
  Stack& operator=(const Stack&) = delete;

  // The driver's lines and the console's, in the order they happen.
  void setOutput(const OutputLine& out);
  void advance(double ms) { engine.advance(runtime, ms); }

 private:
  struct Reset {
    Reset() { resetProcessRecords(); }
  } reset_;
  platform::Services services_;
  OutputLine out_;

 public:
  HeadlessEngine engine;
  display::Runtime runtime;
  HeadlessHost host;
  script::ScriptDriver driver;
};

}  // namespace veyrol::headless
