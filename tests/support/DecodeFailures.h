#pragma once

// A table of JSON texts that must not decode: each case says what is wrong with its text, and
// the kind of error and the coding path that the refusal must carry.

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "Foundation/json/JsonText.h"

namespace lumaro::test {

struct DecodeFailure {
  std::string name;  // what is wrong with the text
  std::string text;
  json::DecodeErrorKind kind;
  std::string codingPath;  // where the error points: "" for the top, "[1].button", ...
};

// Decodes each case's text as a T and checks that it fails as the case says.
template <class T>
void expectDecodeFailures(std::span<const DecodeFailure> cases) {
  for (const DecodeFailure& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = json::decodeText<T>(c.text);
    if (decoded) {
      ADD_FAILURE() << "decoded: " << c.text;
      continue;
    }
    EXPECT_EQ(decoded.error().kind, c.kind) << decoded.error().description();
    EXPECT_EQ(decoded.error().codingPath, c.codingPath) << decoded.error().description();
  }
}

}  // namespace lumaro::test
