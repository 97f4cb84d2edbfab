#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"

#include "Platform/text/TextServices.h"

namespace kestrune {

namespace text = lumaro::platform::text;

const std::vector<VoiceRemoteCatalogEntry>& VoiceRemoteCatalog::entries() {
  static const std::vector<VoiceRemoteCatalogEntry> table = {
      {XiaomiRemoteModel::rc001, "RC001-remote-photo", {"RC001"}},
      {XiaomiRemoteModel::rc003, "RC003-remote-photo", {"RC003"}},
  };
  return table;
}

const std::set<std::string, std::less<>>& VoiceRemoteCatalog::adoptedAdvertisedNames() {
  static const std::set<std::string, std::less<>> names = {
      "mi rc",
      "xiaomi bluetooth remote 2",
      "xiaomi bluetooth remote 2 pro",
      "小米蓝牙语音遥控器",
      "小米蓝牙遥控器2",
      "小米蓝牙遥控器2 pro",
      "arn9",
  };
  return names;
}

std::optional<std::string> VoiceRemoteCatalog::photoResource(XiaomiRemoteModel model) {
  for (const auto& entry : entries()) {
    if (entry.model == model) {
      return entry.photoResource;
    }
  }
  return std::nullopt;
}

std::optional<VoiceRemoteCatalogEntry> VoiceRemoteCatalog::entry(
    std::string_view matchingDISModelNumber) {
  const std::string normalized =
      text::uppercased(text::trimmingWhitespaceAndNewlines(matchingDISModelNumber));
  if (normalized.empty()) {
    return std::nullopt;
  }
  for (const auto& candidate : entries()) {
    for (const auto& number : candidate.disModelNumbers) {
      if (normalized.find(number) != std::string::npos) {
        return candidate;
      }
    }
  }
  return std::nullopt;
}

std::optional<RemotePowerState> decodeBatteryLevelStatus(std::span<const std::uint8_t> value) {
  if (value.size() < 3) {
    return std::nullopt;
  }
  const std::uint8_t power = value[1];
  const bool batteryPresent = (power & 0x01) != 0;
  const int wired = (power >> 1) & 0x03;
  const int wireless = (power >> 3) & 0x03;
  const int charge = (power >> 5) & 0x03;
  if (!batteryPresent) {
    return RemotePowerState::unknown;
  }
  if (charge == 1) {
    return RemotePowerState::charging;
  }
  if (wired == 1 || wireless == 1) {
    return RemotePowerState::externalPower;
  }
  if (wired != 0 || wireless != 0) {
    return RemotePowerState::unknown;
  }
  return RemotePowerState::onBattery;
}

}  // namespace kestrune
