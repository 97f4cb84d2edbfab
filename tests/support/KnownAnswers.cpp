#include "tests/support/KnownAnswers.h"

#include <gtest/gtest.h>

#include <string>

#include "Foundation/files/Files.h"
#include "Foundation/json/Json.h"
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
  auto document = json::parse(stringOf(bytes));
  if (!document) {
    ADD_FAILURE() << relativePath.string() << " is not JSON: " << document.error().description();
    return nullptr;
  }
  return nlohmann::json(*document);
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
