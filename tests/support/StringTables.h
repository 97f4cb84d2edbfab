#pragma once

// The application's string tables as the tests read them, and a lookup that records every key
// asked of it: for the tests that hold the keys the code uses against both tables.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "Foundation/files/Files.h"
#include "Kestrune/localization/TextLookup.h"
#include "Platform/defaults/PropertyListXml.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune::test {

using StringTable = std::map<std::string, std::string>;

inline std::filesystem::path resourcesFolder() {
  return lumaro::test::sourceRoot() / "Kestrune/resources";
}

// A table file's texts by key; what cannot be read fails the test and is left out.
inline StringTable readStringTable(const std::filesystem::path& file) {
  StringTable table;
  auto bytes = lumaro::readFile(file);
  EXPECT_TRUE(bytes.has_value()) << file;
  if (!bytes) {
    return table;
  }
  auto list = lumaro::platform::parsePropertyListXml(*bytes);
  EXPECT_TRUE(list.has_value()) << file;
  const auto* dictionary = list ? list->dictionaryIfAny() : nullptr;
  EXPECT_NE(dictionary, nullptr) << file;
  if (dictionary == nullptr) {
    return table;
  }
  for (const auto& [key, value] : *dictionary) {
    EXPECT_TRUE(value.isString()) << file << ": " << key;
    table[key] = value.asString().value_or("");
  }
  return table;
}

// The English and the Simplified Chinese table.
inline StringTable englishStringTable() {
  return readStringTable(resourcesFolder() / "en.lproj/Localizable.strings");
}
inline StringTable chineseStringTable() {
  return readStringTable(resourcesFolder() / "zh-Hans.lproj/Localizable.strings");
}

// Records every key asked for; answers with the key, as a table without it would.
class RecordingTextLookup final : public TextLookup {
 public:
  std::string text(std::string_view key) const override {
    keys.emplace(key);
    return std::string(key);
  }
  mutable std::set<std::string> keys;
};

}  // namespace kestrune::test
