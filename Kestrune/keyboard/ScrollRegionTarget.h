#pragma once

// A learned or preset scroll region of an application: the accessibility element that page
// and edge scrolling act on. Plain value; its JSON coding is in ScrollRegionTargetJson.h.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/json/JsonText.h"
#include "Kestrune/keyboard/NormalizedAccessibilityFrame.h"

namespace kestrune {

struct ScrollRegionTarget {
  enum class Source { preset, learned };
  enum class Strategy { accessibilityPageAction, lineWheel };

  std::string role;
  std::string identifier;
  std::string windowTitle;  // kept and compared, never used for matching
  std::string context;      // ancestry tokens, at most 256 characters
  std::optional<NormalizedAccessibilityFrame> normalizedFrame;
  Source source = Source::learned;
  Strategy strategy = Strategy::lineWheel;

  friend bool operator==(const ScrollRegionTarget&, const ScrollRegionTarget&) = default;
};

// JSON text, coded in KeyboardJson.cpp.
lumaro::json::EncodeResult encodeJson(const ScrollRegionTarget& value, lumaro::json::Format format);
lumaro::json::DecodeResult<ScrollRegionTarget> decodeJson(std::string_view text,
                                                          lumaro::json::As<ScrollRegionTarget>);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::ScrollRegionTarget::Source> {
  using S = kestrune::ScrollRegionTarget::Source;
  static constexpr std::array entries{std::pair{S::preset, std::string_view("preset")},
                                      std::pair{S::learned, std::string_view("learned")}};
};

template <>
struct lumaro::EnumTable<kestrune::ScrollRegionTarget::Strategy> {
  using S = kestrune::ScrollRegionTarget::Strategy;
  static constexpr std::array entries{
      std::pair{S::accessibilityPageAction, std::string_view("accessibilityPageAction")},
      std::pair{S::lineWheel, std::string_view("lineWheel")}};
};
