/*
 * Fills a property table at construction, two of its values coming from the caller, and answers
 * lookups from it.
 */
#include "engines/headless/headless_facts.h"

namespace veyrol::headless {

using namespace veyrol::platform;

HeadlessFacts::HeadlessFacts(std::string platformName, std::string buildText) {
  // Both helpers assign by key, so a second entry for the same property would replace the first.
  auto text = [this](std::string_view property, std::string value) { table_[std::string(property)] = std::move(value); };
  auto number = [this](std::string_view property, double value) { table_[std::string(property)] = value; };
  text(fact::appName, "Veyrol");
  text(fact::appVersion, VEYROL_VERSION);
  text(fact::model, "Headless");
  text(fact::name, "headless");
  text(fact::manufacturer, "Veyrol");
  text(fact::densityClass, "xhdpi");
  number(fact::approximateDpi, 320);
  text(fact::platformName, std::move(platformName));
  text(fact::platformVersion, "1.0");
  text(fact::runtimeVersion, "1.0");
  text(fact::build, std::move(buildText));
  text(fact::environment, "simulator");
  text(fact::architecture, "x86_64");
  number(fact::displayWidthInches, 2);
  number(fact::displayHeightInches, 3.55);
  text(fact::targetStore, "none");
  text(fact::deviceId, std::string(32, '0'));
}

FactValue HeadlessFacts::fact(std::string_view property) const {
  // The map's transparent comparator lets the view be looked up without building a string.
  auto it = table_.find(property);
  // An unknown property gives a default-constructed value and adds no entry to the table.
  return it == table_.end() ? FactValue{} : it->second;
}

}  // namespace veyrol::headless
