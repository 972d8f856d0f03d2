/*
 * Makes and removes the private directories the tests work in, and reads, writes and inspects
 * files with a plain result, such as an empty string, a discarded value or 0, where a file cannot
 * be read.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tests/support/files.h"
#include "tests/support/temp_dir.h"

namespace veyrol::test {

TempDir::TempDir(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X's in place as it creates the directory, so it needs a writable
  // buffer, which afterwards holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have made the directory read-only.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  // A destructor must not throw, so what cannot be removed stays behind without a report.
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::clear() const {
  std::error_code ignored;
  for (auto& entry : std::filesystem::directory_iterator(path_, ignored)) std::filesystem::remove_all(entry.path(), ignored);
}

std::string fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

nlohmann::json fileJson(const std::filesystem::path& path) {
  // A missing file reads as an empty string, which is no JSON, so it too comes back discarded
  // instead of throwing.
  return nlohmann::json::parse(fileBytes(path), nullptr, /*allow_exceptions=*/false);
}

std::set<std::string> fileNames(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) names.insert(entry.path().filename().string());
  return names;
}

unsigned permissionBits(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

}  // namespace veyrol::test
