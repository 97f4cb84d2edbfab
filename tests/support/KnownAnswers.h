#pragma once

// Known-answer vectors: what an independent implementation computed once from a test's inputs,
// committed beside the test as data so that the test compares with it without starting that
// implementation. The oracle script that wrote a vector file sits beside it; it rewrites the file
// with --write and, run without it (CTest's "oracle" label), checks that the committed answers
// are still its own.

#include <filesystem>
#include <nlohmann/json.hpp>

#include "Foundation/Bytes.h"

namespace lumaro::test {

// The JSON document of a vector file, `relativePath` being relative to the source root; fails
// the test and gives null when the file cannot be read or is not JSON.
nlohmann::json readKnownAnswers(const std::filesystem::path& relativePath);

// The bytes of a binary vector file; fails the test and gives nothing when it cannot be read.
Bytes readKnownAnswerBytes(const std::filesystem::path& relativePath);

// The bytes a vector writes as hexadecimal text; fails the test on anything else.
Bytes bytesOfHex(const nlohmann::json& hex);

}  // namespace lumaro::test
