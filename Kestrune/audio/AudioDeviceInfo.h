#pragma once

// One audio device as the application lists it, and which of the supported virtual audio
// devices it is. Plain values; any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"

namespace kestrune {

struct AudioDeviceInfo {
  // The hardware's identifier of the device; never 0 in a listed record.
  std::uint32_t id = 0;
  // The persistent identifier.
  std::string uid;
  std::string name;

  friend bool operator==(const AudioDeviceInfo&, const AudioDeviceInfo&) = default;
};

enum class VirtualAudioDeviceDiagnosticKind {
  dunsalo2ch,
  blackHole2ch,
  other,
  unavailable,
};

inline constexpr std::string_view kBlackHoleDeviceUID = "BlackHole2ch_UID";
inline constexpr std::string_view kBlackHoleDeviceName = "BlackHole 2ch";

// The listed device with the UID, if any.
std::optional<AudioDeviceInfo> deviceWithUID(const std::vector<AudioDeviceInfo>& devices,
                                             std::string_view uid);

// The Dunsalo device by its UID or name, then BlackHole by its UID or name (exact comparisons),
// else `other`; no device is `unavailable`.
VirtualAudioDeviceDiagnosticKind classify(const AudioDeviceInfo& device);
VirtualAudioDeviceDiagnosticKind classify(const std::optional<AudioDeviceInfo>& device);

// The Dunsalo or the BlackHole device: one the virtual output can play into.
bool isSupportedVirtualDevice(VirtualAudioDeviceDiagnosticKind kind);

// The device as log lines write it, "name=<name> id=<id>", or "none". Device names come from
// drivers and users, so the name is written as a stable token: spaces, separators and line
// breaks cannot forge or split fields.
std::string audioDeviceLogText(const std::optional<AudioDeviceInfo>& device);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::VirtualAudioDeviceDiagnosticKind> {
  using K = kestrune::VirtualAudioDeviceDiagnosticKind;
  static constexpr std::array entries{
      std::pair{K::dunsalo2ch, std::string_view("dunsalo_2ch")},
      std::pair{K::blackHole2ch, std::string_view("blackhole_2ch")},
      std::pair{K::other, std::string_view("other")},
      std::pair{K::unavailable, std::string_view("unavailable")},
  };
};
