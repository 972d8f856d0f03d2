/*
 * Helpers for looking at stored files directly, past the store's own reading and its handling of
 * damage.
 */
#pragma once
// A private documents directory per test, and byte-level access to the files in it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include <cstdlib>
#include <sys/stat.h>

#include "tests/support/temp_dir.h"

namespace veyrol::test {

// The store tests' private documents directory.
using TempDirectory = TempDir;

inline std::string readBytes(const std::filesystem::path& path) {
  // Binary mode keeps the bytes exact. A file that cannot be opened gives an empty string, the
  // same as an empty file.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::set<std::string> fileNames(const std::filesystem::path& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    // Names only, without the directory, so leftover files show up in a set comparison.
    names.insert(entry.path().filename().string());
  }
  return names;
}

inline unsigned permissionBits(const std::filesystem::path& path) {
  struct stat info {};
  // A failed stat gives 0, which no file with permissions has.
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

}  // namespace veyrol::test
