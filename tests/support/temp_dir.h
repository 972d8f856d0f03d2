#pragma once
// A private temporary directory, removed with everything in it when the object goes.

#include <filesystem>
#include <string>

namespace veyrol::test {

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "veyrol-test");
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Empties the directory, as a fresh install finds it.
  void clear() const;

 private:
  std::filesystem::path path_;
};

}  // namespace veyrol::test
