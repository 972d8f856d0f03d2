#include "engines/headless/stack.h"

#include "base/console.h"
#include "state/common.h"

namespace veyrol::headless {

using namespace veyrol::platform;

void resetProcessRecords() {
  setConsoleSink({});
  setDiagnosticOutput(true);
  locationRecord() = {};
}

namespace {
platform::Services adjusted(const HeadlessEngine& engine, const std::function<void(platform::Services&)>& adjust) {
  platform::Services services = engine.services();
  if (adjust) adjust(services);
  return services;
}
}  // namespace

Stack::Stack(HeadlessConfig config, const std::function<void(platform::Services&)>& adjust)
    : engine(std::move(config)), runtime((services_ = adjusted(engine, adjust))), host(engine, runtime),
      driver(host, runtime) {
  engine.attach(runtime);
  host.addSteeringCommands(driver);
  // The driver hears console lines too, whether or not they go anywhere, for `until`.
  engine.setOutput([this](const std::string& line) {
    driver.heard(line);
    if (out_) out_(line);
  });
}

Stack::~Stack() {
  // The driver goes before the engine, whose console may still write as the runtime goes.
  engine.setOutput({});
  resetProcessRecords();
}

void Stack::setOutput(const OutputLine& out) {
  driver.setOutput(out);
  out_ = out;
}

}  // namespace veyrol::headless
