#pragma once

// SHA-256 digests computed by an independent implementation: Python's hashlib over the UTF-8
// bytes of each text these tests hash, committed in sha256.vectors.json by sha256_oracle.py
// beside this file. A text without a vector fails the test: add it to the oracle's inputs and
// run the oracle with --write.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>

#include "tests/support/KnownAnswers.h"

namespace kestrune::test {

inline std::string knownSha256Hex(std::string_view text) {
  static const std::map<std::string, std::string, std::less<>> digests = [] {
    std::map<std::string, std::string, std::less<>> byText;
    const auto document =
        lumaro::test::readKnownAnswers("tests/Kestrune/remote_profiles/sha256.vectors.json");
    for (const auto& vector : document.value("vectors", nlohmann::json::array())) {
      byText[vector.at("text").get<std::string>()] = vector.at("sha256").get<std::string>();
    }
    return byText;
  }();
  const auto found = digests.find(text);
  if (found == digests.end()) {
    ADD_FAILURE() << "no known SHA-256 of \"" << text
                  << "\": add the text to sha256_oracle.py and run it with --write";
    return {};
  }
  return found->second;
}

}  // namespace kestrune::test
