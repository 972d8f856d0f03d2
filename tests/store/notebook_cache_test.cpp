// The notebook's cache: values replaced in place or moved between its kinds of room, and the
// entries read the same as a plain sorted map of the same values.

#include "store/notebook_cache.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace veyrol::store {
namespace {

using nlohmann::json;
using Expected = std::map<std::string, CachedValue, std::less<>>;

std::string longText(char fill) { return std::string(1000, fill); }

// What the cache reads, as a plain map.
Expected readBack(const NotebookCache& cache) {
  Expected read;
  for (const auto& [name, value] : cache) read.emplace(name, value);
  return read;
}

TEST(NotebookCacheTest, ReplacedValuesReadAsTheLastOneSet) {
  struct Case {
    const char* name;
    std::vector<CachedValue> values;  // set one after the other under one name
  };
  const std::vector<Case> cases = {
      {"a shorter text", {json("a longer text"), json("short")}},
      {"a longer text", {json("short"), json("a longer text")}},
      {"an empty text", {json("text"), json("")}},
      {"a long text, then a short one", {json(longText('x')), json("short")}},
      {"a short text, then a long one", {json("short"), json(longText('y'))}},
      {"one long text for another", {json(longText('x')), json(longText('z'))}},
      {"a text, then a number", {json("text"), json(12.5)}},
      {"a record, then a text", {json::object({{"a", 1}}), json("text")}},
      {"the key list's link, then a text", {KeyListLink{}, json("text")}},
      {"a text, then the key list's link", {json("text"), KeyListLink{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NotebookCache cache;
    cache.insert_or_assign("before", json("b"));
    cache.insert_or_assign("name", json("first"));
    cache.insert_or_assign("next", json("n"));
    for (const CachedValue& value : c.values) cache.insert_or_assign("name", value);
    const Expected expected = {{"before", json("b")}, {"name", c.values.back()}, {"next", json("n")}};
    EXPECT_EQ(readBack(cache), expected);
    EXPECT_EQ(cache.at("name"), c.values.back());
  }
}

// Names come in any order; each entry keeps its handle while others join before it, and the
// texts left behind by many replacements are dropped without changing what any entry reads.
TEST(NotebookCacheTest, EntriesKeepTheirHandlesAndValuesThroughManyChanges) {
  NotebookCache cache;
  Expected expected;
  std::map<std::string, NotebookCache::Id> handles;
  for (const char* name : {"m", "c", "x", "a", "mm", ""}) {
    handles[name] = cache.insert_or_assign(name, json(std::string("value of ") + name));
    expected[name] = json(std::string("value of ") + name);
  }
  for (int i = 0; i < 20000; ++i) {
    const std::string name = i % 2 ? "m" : "x";
    const std::string value = "replacement number " + std::to_string(i) + (i % 7 ? "" : " and a little more");
    cache.insert_or_assign(name, json(value));
    expected[name] = json(value);
  }
  EXPECT_EQ(readBack(cache), expected);
  for (const auto& [name, id] : handles) {
    SCOPED_TRACE(name);
    EXPECT_EQ(cache.name(id), name);
    EXPECT_EQ(cache.value(id), expected.at(name));
  }
  EXPECT_EQ(cache.find("b"), cache.end());
  EXPECT_EQ(cache.lower_bound("b").id(), handles.at("c"));
  EXPECT_THROW(cache.at("b"), std::out_of_range);
}

}  // namespace
}  // namespace veyrol::store
