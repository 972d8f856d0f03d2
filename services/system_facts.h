#pragma once
// Device and system facts, one query per property. A property the platform cannot tell
// answers no value.

#include <string>
#include <string_view>
#include <variant>

namespace veyrol::platform {

using FactValue = std::variant<std::monostate, std::string, double>;

// The properties every engine knows by these names. Numbers answer as numbers; a property the
// platform does not report answers no value.
namespace fact {
inline constexpr std::string_view appName = "appName";
inline constexpr std::string_view appVersion = "appVersion";
inline constexpr std::string_view model = "model";
inline constexpr std::string_view name = "name";                      // the device's name
inline constexpr std::string_view manufacturer = "manufacturer";
inline constexpr std::string_view densityClass = "densityClass";      // "mdpi", "xhdpi", ...
inline constexpr std::string_view approximateDpi = "approximateDpi";  // display pixels per inch
inline constexpr std::string_view textureMemoryUsed = "textureMemoryUsed";  // bytes
inline constexpr std::string_view platformName = "platformName";      // "Android", "Linux", ...
inline constexpr std::string_view platformVersion = "platformVersion";
inline constexpr std::string_view runtimeVersion = "runtimeVersion";  // the engine's version
inline constexpr std::string_view build = "build";                    // the engine's build text
inline constexpr std::string_view environment = "environment";        // "device", "simulator", "desktop"
inline constexpr std::string_view architecture = "architecture";      // "x86_64", "arm64", ...
inline constexpr std::string_view displayWidthInches = "displayWidthInches";
inline constexpr std::string_view displayHeightInches = "displayHeightInches";
inline constexpr std::string_view targetStore = "targetStore";        // "none" outside a store
inline constexpr std::string_view deviceId = "deviceId";              // stable, never the raw machine id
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
