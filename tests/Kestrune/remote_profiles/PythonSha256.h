#pragma once

// An independent SHA-256: Python's hashlib, run as a separate process, over the UTF-8 bytes of
// a text. The text travels as hexadecimal so that any bytes pass the shell unchanged.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "Foundation/Bytes.h"

namespace kestrune::test {

inline std::string pythonSha256Hex(std::string_view text) {
  const std::string hex =
      lumaro::toHex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  const std::string command =
      "/usr/bin/python3 -c 'import hashlib, sys; "
      "print(hashlib.sha256(bytes.fromhex(sys.argv[1])).hexdigest())' '" +
      hex + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run python3";
    return {};
  }
  std::string output;
  char buffer[128];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    output += buffer;
  }
  EXPECT_EQ(pclose(pipe), 0) << "python3 failed";
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
    output.pop_back();
  }
  return output;
}

}  // namespace kestrune::test
