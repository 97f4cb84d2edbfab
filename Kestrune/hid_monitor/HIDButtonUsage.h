#pragma once

// Small rules about the remote's usages and edge times that the HID remote monitor's button
// files share. Pure; any thread.

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <set>

#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune::hid_button_usage {

// A latched button is released this long after a release with no press in between.
inline constexpr std::uint64_t kStableReleaseMilliseconds = 600;
inline constexpr std::uint64_t kNanosecondsPerMillisecond = 1'000'000;

inline std::set<std::uint16_t> usagesMinus(const std::set<std::uint16_t>& from,
                                           const std::set<std::uint16_t>& taken) {
  std::set<std::uint16_t> result;
  std::ranges::set_difference(from, taken, std::inserter(result, result.end()));
  return result;
}

inline std::optional<RemoteButton> buttonOfUsage(std::uint16_t usage) {
  const auto& map = usageMap();
  auto found = map.find(usage);
  return found == map.end() ? std::nullopt : std::optional(found->second);
}

// Whole milliseconds from `then` to `now`; 0 when now is earlier.
inline std::uint64_t elapsedMilliseconds(std::uint64_t now, std::uint64_t then) {
  return now > then ? (now - then) / kNanosecondsPerMillisecond : 0;
}

// The volume keys and TV, whose key-down the report path arms before the state machine runs.
inline bool armsOnReportPath(RemoteButton button) {
  return button == RemoteButton::volumeUp || button == RemoteButton::volumeDown ||
         button == RemoteButton::tv;
}

}  // namespace kestrune::hid_button_usage
