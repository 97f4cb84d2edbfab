#include "Kestrune/keyboard/ScrollRegionTargetStore.h"

namespace kestrune {

void ScrollRegionTargetStore::replace(std::vector<Entry> entries) {
  std::map<std::string, ScrollRegionTarget, std::less<>> targets;
  for (auto& [bundleIdentifier, target] : entries) {
    targets.insert_or_assign(std::move(bundleIdentifier), std::move(target));
  }
  std::lock_guard lock(mutex_);
  targets_.swap(targets);
  // The old map is freed after the lock is released, when `targets` goes out of scope.
}

std::optional<ScrollRegionTarget> ScrollRegionTargetStore::target(
    std::string_view bundleIdentifier) const {
  std::lock_guard lock(mutex_);
  if (auto found = targets_.find(bundleIdentifier); found != targets_.end()) {
    return found->second;
  }
  return std::nullopt;
}

}  // namespace kestrune
