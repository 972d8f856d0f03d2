#pragma once
// Whole files as bytes or JSON, the names in a folder and a file's mode, for tests that look at
// what the app wrote.

#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace veyrol::test {

std::string fileBytes(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// The file's JSON, or a discarded value when it does not decode.
nlohmann::json fileJson(const std::filesystem::path& path);
// The names of what the directory holds.
std::set<std::string> fileNames(const std::filesystem::path& directory);
// The file's permission bits (07777), or 0 when it cannot be looked at.
unsigned permissionBits(const std::filesystem::path& path);

}  // namespace veyrol::test
