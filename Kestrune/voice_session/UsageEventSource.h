#pragma once

// Where a button press or a voice session came from. Stored by the usage statistics and by the
// transcript records, so it lives below both.

#include <array>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace kestrune {

enum class UsageEventSource { bluetoothRemote, nearbyPhone, webRemote, unknown };

}  // namespace kestrune

// Making a source from text (lumaro::fromRaw) accepts exactly the four raw values; the JSON
// reader also reads the older "apple_siri_remote" as the Bluetooth remote and any other text
// as unknown.
template <>
struct lumaro::EnumTable<kestrune::UsageEventSource> {
  using S = kestrune::UsageEventSource;
  static constexpr std::array entries{
      std::pair{S::bluetoothRemote, std::string_view("bluetooth_remote")},
      std::pair{S::nearbyPhone, std::string_view("nearby_phone")},
      std::pair{S::webRemote, std::string_view("web_remote")},
      std::pair{S::unknown, std::string_view("unknown")},
  };
  static constexpr S decodingFallback(std::string_view text) {
    return text == "apple_siri_remote" ? S::bluetoothRemote : S::unknown;
  }
};
