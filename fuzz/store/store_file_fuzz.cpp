// The store on whatever bytes settings.json may hold. Decoding agrees with the JSON library's own
// parse wherever a record is allowed at all; reads answer what the decoded record says; a change
// leaves a file that decodes and holds exactly the old record plus the change, and content that
// did not decode, or held bytes that are not UTF-8, is kept byte for byte beside it; no temp file
// stays behind.

#include "fuzz/store/fuzz_support.h"
#include "store/file_replacement.h"
#include "store/json_values.h"
#include "store/key_value_file_store.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

using nlohmann::json;
using veyrol::fuzz::require;
namespace store = veyrol::store;

constexpr const char* kFile = "settings.json";

// One folder for the whole run, on a RAM disk where there is one: every change flushes to disk.
const std::filesystem::path& workDirectory() {
  static const std::filesystem::path directory = [] {
    std::error_code ignored;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", ignored) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "veyrol-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(workDirectory(), ignored);
    });
    return std::filesystem::path(pattern);
  }();
  return directory;
}

void emptyDirectory(const std::filesystem::path& directory) {
  for (const auto& entry : std::filesystem::directory_iterator(directory)) std::filesystem::remove_all(entry.path());
}

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void checkDecoding(std::string_view bytes, const store::DecodedRecord& decoded) {
  using Outcome = store::DecodedRecord::Outcome;
  const json library = json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (decoded.outcome == Outcome::Decoded && decoded.repaired) {
    // Bytes that are not UTF-8 read as U+FFFD: the library refuses them, the record holds only
    // text that encodes as it is.
    require(decoded.record.is_object(), "a decoded record is an object");
    require(library.is_discarded(), "only text the library refuses is repaired");
    require(json::parse(store::encodeRecord(decoded.record)) == decoded.record, "a repaired record is UTF-8");
  } else if (decoded.outcome == Outcome::Decoded) {
    require(decoded.record.is_object(), "a decoded record is an object");
    require(library == decoded.record, "the decoded record is the library's");
  } else if (decoded.outcome == Outcome::Malformed && library.is_object()) {
    require(bytes.find('\0') != std::string_view::npos || !store::nestingWithin(library, store::kMaxNesting),
            "a record refused only for a NUL or its depth");
  }
  // A tighter bound refuses or decodes the same record, never another one.
  const store::DecodedRecord tight = store::decodeRecordBounded(bytes, 8);
  if (tight.outcome == Outcome::Decoded) {
    require(decoded.outcome == Outcome::Decoded && tight.record == decoded.record, "a bound changes no record");
  }
  if (decoded.outcome == Outcome::Malformed) require(tight.outcome != Outcome::Decoded, "a bound decodes no more");
}

// A value to write, picked by the input: a text of its bytes (perhaps not UTF-8), a number, a
// boolean, nothing, or one of the old record's own values.
json valueFor(std::string_view bytes, const std::optional<json>& record, std::size_t pick) {
  switch (pick % 5) {
    case 0:
      return std::string(bytes.substr(0, 12));
    case 1: {
      double number = 0;
      std::memcpy(&number, bytes.data(), std::min(bytes.size(), sizeof number));
      return std::isfinite(number) ? number : 0.5;
    }
    case 2:
      return bytes.size() % 2 == 0;
    case 3:
      return nullptr;
    default:
      if (record && !record->empty()) return record->begin().value();
      return json::array({"sample Key", 1});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const store::DecodedRecord decoded = store::decodeRecordBounded(bytes);
  checkDecoding(bytes, decoded);
  std::optional<json> record;
  if (decoded.outcome == store::DecodedRecord::Outcome::Decoded) record = decoded.record;

  const std::filesystem::path& directory = workDirectory();
  emptyDirectory(directory);
  std::ofstream(directory / kFile, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  veyrol::store::KeyValueFileStore files(directory);

  // Reads.
  require(files.loadRecord(kFile) == record, "loadRecord answers the decoded record");
  if (record) {
    int checked = 0;
    for (const auto& [key, value] : record->items()) {
      if (++checked > 8) break;
      require(files.readValue(kFile, key) == store::valueWithDefault(*record, key), "readValue as decoded");
    }
  } else {
    require(files.readValue(kFile, "iotSimNo").is_null(), "nothing read from what does not decode");
  }

  // A change, under a key the input picks.
  const std::size_t pick = std::hash<std::string_view>{}(bytes);
  std::string key = "fuzz";
  if (pick / 5 % 3 == 1) key = std::string(store::kDefaultsMember);
  if (pick / 5 % 3 == 2 && record && !record->empty()) key = record->begin().key();
  const json value = valueFor(bytes, record, pick);
  files.writeValue(kFile, key, value);

  if (key == store::kDefaultsMember && !value.is_object()) {
    require(readBytes(directory / kFile) == bytes, "the defaults record stays a record: nothing written");
  } else {
    json expected = record.value_or(store::emptyRecord());
    if (store::defaultsOf(expected) == nullptr) expected[std::string(store::kDefaultsMember)] = json::object();
    if (value.is_null()) {
      expected.erase(key);
    } else {
      json stored = value;
      store::normaliseNumbers(stored);
      expected[key] = std::move(stored);
    }
    // As the file can hold it: text that is not UTF-8 is written with replacement characters.
    expected = json::parse(store::encodeRecord(expected));
    const std::optional<json> after = files.loadRecord(kFile);
    require(after.has_value(), "the file decodes after a change");
    require(*after == expected, "the file holds the old record and the change");
    if (!value.is_null()) require(files.readValue(kFile, key) == expected.at(key), "the value reads back");
  }

  // Registration answers what the file then holds.
  const auto registered = files.registerDefaults(kFile, veyrol::store::DefaultList{{"r1", "false"}, {"fuzz default", value}});
  require(registered.has_value() && registered == files.loadRecord(kFile), "registration answers the file");

  // What the old file held is kept: in the file itself when it decoded, else set aside.
  int setAside = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    require(!name.starts_with(store::tempFilePrefix(kFile)), "no temp file stays behind");
    if (name.starts_with(store::setAsidePrefix(kFile))) {
      ++setAside;
      require(readBytes(entry.path()) == bytes, "the set-aside copy keeps every byte");
    }
  }
  if (decoded.repaired)
    require(setAside == (readBytes(directory / kFile) == bytes ? 0 : 1), "repaired content is set aside once replaced");
  else
    require(setAside == (record || bytes.empty() ? 0 : 1), "undecodable content is set aside once");
  return 0;
}
