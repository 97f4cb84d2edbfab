#pragma once

// How long the current voice session has run, as the status item warns of it: none < warning <
// critical, in declaration order. Plain value; any thread.

#include <array>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace kestrune {

enum class VoiceSessionWarningLevel {
  none,
  warning,
  critical,
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::VoiceSessionWarningLevel> {
  using L = kestrune::VoiceSessionWarningLevel;
  static constexpr std::array entries{
      std::pair{L::none, std::string_view("none")},
      std::pair{L::warning, std::string_view("warning")},
      std::pair{L::critical, std::string_view("critical")},
  };
};
