#include "Kestrune/hid/HIDReportDeduplicationCache.h"

#include <algorithm>

namespace kestrune {

namespace {

std::uint64_t dedupDistance(std::uint64_t a, std::uint64_t b) {
  return a > b ? a - b : b - a;
}

}  // namespace

bool HIDReportDeduplicationCache::shouldDrop(const HIDReportDeduplicationKey& key,
                                             std::uint64_t timestampNanoseconds) {
  std::erase_if(entries, [&](const Entry& entry) {
    return dedupDistance(entry.timestampNanoseconds, timestampNanoseconds) > kRetentionNanoseconds;
  });
  const bool repeated = std::ranges::any_of(entries, [&](const Entry& entry) {
    return entry.key == key &&
           dedupDistance(entry.timestampNanoseconds, timestampNanoseconds) <= kWindowNanoseconds;
  });
  if (repeated) {
    return true;
  }
  if (entries.size() >= kCapacity) {
    entries.erase(entries.begin(),
                  entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - kCapacity + 1));
  }
  entries.push_back({key, timestampNanoseconds});
  return false;
}

}  // namespace kestrune
