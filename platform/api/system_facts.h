#pragma once
// Device and system facts, one query per property. A property the platform cannot tell
// answers no value.

#include <string>
#include <string_view>
#include <variant>

namespace veyrol::platform {

using FactValue = std::variant<std::monostate, std::string, double>;

// The properties every engine knows by these names.
namespace fact {
inline constexpr std::string_view platformName = "platformName";      // "Android", "Linux", ...
inline constexpr std::string_view platformVersion = "platformVersion";
inline constexpr std::string_view build = "build";                    // the platform's build text
inline constexpr std::string_view model = "model";
inline constexpr std::string_view name = "name";                      // the device's name
inline constexpr std::string_view manufacturer = "manufacturer";
inline constexpr std::string_view appName = "appName";
inline constexpr std::string_view appVersion = "appVersion";
}  // namespace fact

// A text fact as it is; "" for a number or no value.
inline std::string textFact(const FactValue& value) {
  const std::string* text = std::get_if<std::string>(&value);
  return text ? *text : std::string();
}

class SystemFacts {
 public:
  virtual ~SystemFacts() = default;
  virtual FactValue fact(std::string_view property) const = 0;
};

}  // namespace veyrol::platform
