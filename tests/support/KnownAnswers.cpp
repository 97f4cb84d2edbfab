#include "tests/support/KnownAnswers.h"

#include <gtest/gtest.h>

#include <string>

#include "Foundation/files/Files.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::test {

Bytes readKnownAnswerBytes(const std::filesystem::path& relativePath) {
  auto bytes = readFile(sourceRoot() / relativePath);
  if (!bytes) {
    ADD_FAILURE() << relativePath.string() << ": " << bytes.error().description();
    return {};
  }
  return std::move(*bytes);
}

nlohmann::json readKnownAnswers(const std::filesystem::path& relativePath) {
  const Bytes bytes = readKnownAnswerBytes(relativePath);
  auto document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (document.is_discarded()) {
    ADD_FAILURE() << relativePath.string() << " is not JSON";
    return nullptr;
  }
  return document;
}

Bytes bytesOfHex(const nlohmann::json& hex) {
  const std::string* text = hex.get_ptr<const std::string*>();
  auto bytes = text ? fromHex(*text) : std::nullopt;
  if (!bytes) {
    ADD_FAILURE() << "not hexadecimal text: " << hex.dump();
    return {};
  }
  return std::move(*bytes);
}

}  // namespace lumaro::test
