// Whole scripts against the headless app, as `veyrol --headless` runs them: whatever the
// commands, the app does not crash and settings.json, when there is one, still decodes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/startup.h"
#include "base/console.h"
#include "engines/headless/stack.h"

namespace {

namespace fs = std::filesystem;

// In memory when the machine has a tmpfs there: the store flushes every write to disk. Gone
// again when the fuzzer ends.
struct DataFolder {
  DataFolder() {
    std::error_code ec;
    fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "veyrol-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~DataFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

const fs::path& dataFolder() {
  static const DataFolder folder;
  return folder.path;
}

void emptyFolder(const fs::path& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) fs::remove_all(entry.path(), ec);
}

void checkSettingsDecode(const fs::path& dir) {
  std::ifstream in(dir / "settings.json", std::ios::binary);
  if (!in) return;
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!nlohmann::json::accept(bytes)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veyrol;
  // Long scripts add time, not new paths.
  if (size > 4096) return 0;
  const fs::path& dir = dataFolder();
  emptyFolder(dir);
  {
    headless::HeadlessConfig config;
    config.documentsDirectory = dir;
    config.assetDirectory = VEYROL_ASSET_DIR;
    config.clockAtLaunch = {9, 0, 0};
    headless::Stack stack(config);
    setConsoleSink([](std::string_view) {});
    stack.setOutput([](const std::string&) {});
    App app(stack.runtime);
    app.start();
    std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    while (std::getline(script, line))
      if (!stack.driver.runLine(line)) break;
    checkSettingsDecode(dir);
  }
  setConsoleSink({});
  return 0;
}
