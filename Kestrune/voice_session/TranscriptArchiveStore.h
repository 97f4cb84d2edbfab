#pragma once

// The transcript archive: one JSON day file per application and local calendar day, in a
// folder named by the application's key. These are its pure naming rules, shared with the
// recording store; any thread.

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrune {

class TranscriptArchiveStore final {
 public:
  // The folder name of an application: the bundle identifier when it is not empty, else the
  // name, with every scalar other than a letter, mark or digit (of any script) or "-", "." and
  // "_" made "_", "_" trimmed from both ends, "unknown" when nothing is left, else cut to 80
  // user-perceived characters; then "-" and the stable hash of the unmapped text in upper-case
  // hexadecimal without leading zeros. Always passes isSafePathComponent.
  static std::string applicationKey(std::string_view bundleIdentifier,
                                    std::string_view applicationName);

  // 64-bit FNV-1a over the text's UTF-8 bytes; the empty text hashes to the offset basis.
  static std::uint64_t stableHash(std::string_view text);

  // Not empty, neither "." nor "..", and every scalar a letter, mark or digit (categories L, M,
  // N) or one of "-", "." and "_".
  static bool isSafePathComponent(std::string_view name);
};

}  // namespace kestrune
