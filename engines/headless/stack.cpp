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
}

Stack::~Stack() { resetProcessRecords(); }

void Stack::setOutput(const OutputLine& out) {
  driver.setOutput(out);
  engine.setOutput(out);
}

}  // namespace veyrol::headless
