#include "Kestrune/voice_session/TranscriptArchiveStore.h"

#include <cstdio>
#include <vector>

#include "Platform/text/TextServices.h"
#include "Platform/text/Unicode.h"

namespace kestrune {

namespace text = lumaro::platform::text;

namespace {

constexpr std::size_t kApplicationKeyNameCharacters = 80;

bool isPathScalar(char32_t scalar) {
  return text::isLetter(scalar) || text::isMark(scalar) || text::isNumber(scalar) ||
         scalar == U'-' || scalar == U'.' || scalar == U'_';
}

}  // namespace

std::string TranscriptArchiveStore::applicationKey(std::string_view bundleIdentifier,
                                                   std::string_view applicationName) {
  const std::string_view source = bundleIdentifier.empty() ? applicationName : bundleIdentifier;
  std::u32string mapped = text::scalars(source);
  for (char32_t& scalar : mapped) {
    if (!isPathScalar(scalar)) {
      scalar = U'_';
    }
  }
  const auto first = mapped.find_first_not_of(U'_');
  std::string name;
  if (first != std::u32string::npos) {
    const auto last = mapped.find_last_not_of(U'_');
    name = text::utf8(std::u32string_view(mapped).substr(first, last - first + 1));
    const std::vector<std::string_view> characters = text::characters(name);
    if (characters.size() > kApplicationKeyNameCharacters) {
      const std::string_view last80 = characters[kApplicationKeyNameCharacters - 1];
      name.resize(static_cast<std::size_t>(last80.data() + last80.size() - name.data()));
    }
  } else {
    name = "unknown";
  }
  char hash[17];
  std::snprintf(hash, sizeof hash, "%llX", static_cast<unsigned long long>(stableHash(source)));
  return name + "-" + hash;
}

std::uint64_t TranscriptArchiveStore::stableHash(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char byte : text) {
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

bool TranscriptArchiveStore::isSafePathComponent(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return false;
  }
  for (char32_t scalar : text::scalars(name)) {
    if (!isPathScalar(scalar)) {
      return false;
    }
  }
  return true;
}

}  // namespace kestrune
