#pragma once

// How the Chromecast remote's voice button drives voice input: one press to start and one to
// stop, or held for the whole utterance. The user's choice, stored as its raw value; the driver
// itself never reads it. Plain value; any thread.

#include <array>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace kestrune {

enum class ChromecastVoiceMode {
  toggle,
  hold,
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::ChromecastVoiceMode> {
  using M = kestrune::ChromecastVoiceMode;
  static constexpr std::array entries{
      std::pair{M::toggle, std::string_view("toggle")},
      std::pair{M::hold, std::string_view("hold")},
  };
};
