#pragma once

// The scroll region of each application, by bundle identifier: what page and edge scrolling act
// on. The settings store replaces the whole map whenever its custom application profiles change;
// the scrolling code reads it from whatever thread performs the scroll. The composition root
// owns one. Any thread: every read and the swap of the map happen under one mutex, never held
// while calling out, so a reader sees the old map or the new one, never a mixture.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Kestrune/keyboard/ScrollRegionTarget.h"

namespace kestrune {

class ScrollRegionTargetStore final {
 public:
  // A bundle identifier and its target.
  using Entry = std::pair<std::string, ScrollRegionTarget>;

  ScrollRegionTargetStore() = default;
  ScrollRegionTargetStore(const ScrollRegionTargetStore&) = delete;
  ScrollRegionTargetStore& operator=(const ScrollRegionTargetStore&) = delete;

  // Drops every target and keeps these; of two entries for one bundle identifier the later wins.
  void replace(std::vector<Entry> entries);
  // The target of exactly this bundle identifier (case-sensitive, untrimmed), if any.
  std::optional<ScrollRegionTarget> target(std::string_view bundleIdentifier) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ScrollRegionTarget, std::less<>> targets_;
};

}  // namespace kestrune
