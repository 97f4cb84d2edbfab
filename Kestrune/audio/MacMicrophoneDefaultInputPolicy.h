#pragma once

// Proposes the input device the Mac microphone uses by default: the system's default input when
// it is listed, else the first built-in input. Pure; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/audio/AudioDeviceInfo.h"

namespace kestrune {

struct MacMicrophoneDefaultInputPolicy {
  enum class Source {
    systemDefault,
    builtIn,
  };

  struct Selection {
    // Always an entry of the list given, never the default passed in.
    AudioDeviceInfo device;
    Source source = Source::systemDefault;
    friend bool operator==(const Selection&, const Selection&) = default;
  };

  // The first entry whose UID is the system default's; else the first, in list order, whose id
  // is a built-in one; else none.
  static std::optional<Selection> select(const std::vector<AudioDeviceInfo>& available,
                                         const std::optional<AudioDeviceInfo>& systemDefault,
                                         const std::set<std::uint32_t>& builtInDeviceIDs);
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::MacMicrophoneDefaultInputPolicy::Source> {
  using K = kestrune::MacMicrophoneDefaultInputPolicy::Source;
  static constexpr std::array entries{
      std::pair{K::systemDefault, std::string_view("system_default")},
      std::pair{K::builtIn, std::string_view("built_in")},
  };
};
