#pragma once

// The two HID report layouts of the Chromecast voice remote and the stateless decoding of one
// raw input report into the HID usages it holds. The Zhuhai Jieli variant sends a boot keyboard
// report (ID 1) and a consumer-control report (ID 2); the Google "a0" variant a two-byte index
// report (ID 1). Pages and usages follow the USB HID Usage Tables (7 Keyboard, 9 Button,
// 12 Consumer). Pure functions and values; any thread.

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Hash.h"

namespace kestrune {

// `automatic`: the variant is unknown and every report shape is accepted.
enum class K4T4THIDLayout {
  jieli,
  googleA0,
  automatic,
};

// The variant from the HID interface's product and manufacturer strings.
K4T4THIDLayout identifyK4T4THIDLayout(std::optional<std::string_view> product,
                                      std::optional<std::string_view> manufacturer);

// Ordered by page, then usage.
struct K4T4THIDUsage {
  std::uint32_t page = 0;
  std::uint32_t usage = 0;

  // "page:usage" in decimal, the key of learned controls: page 12 usage 205 is "12:205".
  std::string text() const;

  friend auto operator<=>(const K4T4THIDUsage&, const K4T4THIDUsage&) = default;
};

using K4T4THIDUsageSet = std::set<K4T4THIDUsage>;

namespace K4T4THIDReport {

// The usage pages the remote's reports hold.
inline constexpr std::uint32_t keyboardPage = 7;
inline constexpr std::uint32_t buttonPage = 9;
inline constexpr std::uint32_t consumerPage = 12;

// The report ID of a report. Some report paths deliver ID 0 and leave the ID in the first data
// byte; this recovers it from the report's length and layout.
std::uint32_t effectiveReportID(K4T4THIDLayout layout, std::uint32_t reported,
                                std::span<const std::uint8_t> data);

// The usages the report holds; none when the report is not valid for the layout.
std::optional<K4T4THIDUsageSet> usages(K4T4THIDLayout layout, std::uint32_t reportID,
                                       std::span<const std::uint8_t> data);

// The usage a learning gesture binds: the lowest usage that is not a keyboard modifier, or the
// lowest modifier when only modifiers are held; none for an empty set.
std::optional<K4T4THIDUsage> learningCandidate(const K4T4THIDUsageSet& held);

}  // namespace K4T4THIDReport

}  // namespace kestrune

template <>
struct std::hash<kestrune::K4T4THIDUsage> {
  std::size_t operator()(const kestrune::K4T4THIDUsage& value) const noexcept {
    return lumaro::hashCombine(std::hash<std::uint32_t>()(value.page),
                               std::hash<std::uint32_t>()(value.usage));
  }
};

template <>
struct lumaro::EnumTable<kestrune::K4T4THIDLayout> {
  using L = kestrune::K4T4THIDLayout;
  static constexpr std::array entries{
      std::pair{L::jieli, std::string_view("jieli")},
      std::pair{L::googleA0, std::string_view("google_a0")},
      std::pair{L::automatic, std::string_view("automatic")},
  };
};
