#pragma once

// Reading the diagnostic log's plain-text file in tests: the message of each record.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumaro::test {

// The messages of a plain-text log, oldest first: each record without its
// "<date> pid=… seq=<n> " prefix. Empty when there is no such file.
inline std::vector<std::string> plainTextLogMessages(const std::filesystem::path& log) {
  std::vector<std::string> messages;
  std::ifstream file(log);
  std::string line;
  while (std::getline(file, line)) {
    const auto seq = line.find(" seq=");
    messages.push_back(seq == std::string::npos ? line : line.substr(line.find(' ', seq + 1) + 1));
  }
  return messages;
}

}  // namespace lumaro::test
