#pragma once
// The app's two folders. Both engines hand the core the same plain type: where the folders are
// is decided when the engine starts, and nothing about them differs between engines.

#include <filesystem>
#include <utility>

namespace veyrol::platform {

class Files {
 public:
  Files(std::filesystem::path documents, std::filesystem::path assets)
      : documents_(std::move(documents)), assets_(std::move(assets)) {}
  // Where settings.json and data.json live.
  const std::filesystem::path& documentsDirectory() const { return documents_; }
  // Where the app's images live (the folder holding images/, drawable-xhdpi/, Splash.jpg).
  const std::filesystem::path& assetDirectory() const { return assets_; }

 private:
  std::filesystem::path documents_, assets_;
};

}  // namespace veyrol::platform
