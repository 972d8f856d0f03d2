#pragma once
// The system facts as a fixed table.

#include <map>
#include <string>

#include "services/system_facts.h"

namespace veyrol::headless {

// A fixed table, the same on every machine, so transcripts and tests read the same:
//   appName "Veyrol", appVersion the app's version, model "Headless", name "headless",
//   manufacturer "Veyrol", densityClass "xhdpi", approximateDpi 320, textureMemoryUsed no value,
//   platformName and build as configured (--platform, --build; "Linux" and "2026.3001"),
//   platformVersion "1.0", runtimeVersion "1.0", environment "simulator", architecture "x86_64",
//   displayWidthInches 2, displayHeightInches 3.55, targetStore "none",
//   deviceId "00000000000000000000000000000000". Every other property: no value.
class HeadlessFacts : public platform::SystemFacts {
 public:
  HeadlessFacts(std::string platformName, std::string buildText);
  platform::FactValue fact(std::string_view property) const override;
  void set(std::string property, platform::FactValue value) { table_[std::move(property)] = std::move(value); }

 private:
  std::map<std::string, platform::FactValue, std::less<>> table_;
};

}  // namespace veyrol::headless
