#pragma once

// A small string table for display-name tests: texts by key, the key itself for any other key,
// as the localisation store answers.

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "Kestrune/localization/TextLookup.h"

namespace kestrune::test {

class TestTextTable final : public TextLookup {
 public:
  TestTextTable() = default;
  TestTextTable(std::initializer_list<std::pair<const std::string, std::string>> texts)
      : texts_(texts) {}

  std::string text(std::string_view key) const override {
    if (auto found = texts_.find(key); found != texts_.end()) {
      return found->second;
    }
    return std::string(key);
  }

 private:
  std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace kestrune::test
