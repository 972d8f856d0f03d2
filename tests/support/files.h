#pragma once
// Whole files as bytes or JSON, for tests that look at what the app wrote.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace veyrol::test {

std::string fileBytes(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// The file's JSON, or a discarded value when it does not decode.
nlohmann::json fileJson(const std::filesystem::path& path);

}  // namespace veyrol::test
