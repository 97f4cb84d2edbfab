#pragma once

// The Xiaomi voice remotes the system knows by their Device Information model number, the
// photo shown for each, the names Xiaomi remotes advertise, and the power state read from the
// Battery Level Status characteristic. Fixed tables built once on first use; any thread.

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune {

struct VoiceRemoteCatalogEntry {
  XiaomiRemoteModel model = XiaomiRemoteModel::unknown;
  std::string photoResource;
  // Upper case; found anywhere inside a normalised model number string.
  std::vector<std::string> disModelNumbers;

  friend bool operator==(const VoiceRemoteCatalogEntry&, const VoiceRemoteCatalogEntry&) = default;
};

namespace VoiceRemoteCatalog {

// rc001, then rc003.
const std::vector<VoiceRemoteCatalogEntry>& entries();
// Lower case, without outer white space; callers trim and lower-case a name before looking.
const std::set<std::string, std::less<>>& adoptedAdvertisedNames();

// The photo of the model's entry; absent for models without one.
std::optional<std::string> photoResource(XiaomiRemoteModel model);
// The first entry (catalogue order, then model-number order) whose model number occurs in the
// text, trimmed and upper-cased; absent for a blank text or when none occurs.
std::optional<VoiceRemoteCatalogEntry> entry(std::string_view matchingDISModelNumber);

}  // namespace VoiceRemoteCatalog

enum class RemotePowerState { onBattery, externalPower, charging, unknown };

// Decodes a Battery Level Status value (flags byte, then the 16-bit little-endian Power State
// field); absent for fewer than three bytes. Only the Power State's low byte decides.
std::optional<RemotePowerState> decodeBatteryLevelStatus(std::span<const std::uint8_t> value);

}  // namespace kestrune
