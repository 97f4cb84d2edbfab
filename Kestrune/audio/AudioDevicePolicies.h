#pragma once

// The pure rules over a device list: whether a supported virtual device is present, which
// output device to play into again after a restart, and which input to fall back to. Pure
// functions; any thread.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/audio/AudioDeviceInfo.h"

namespace kestrune {

namespace VoiceOutputDevicePolicy {

// True when some device is the Dunsalo or the BlackHole device.
bool hasCompatibleDevice(const std::vector<AudioDeviceInfo>& devices);

}  // namespace VoiceOutputDevicePolicy

enum class VirtualAudioSelectionRecoverySource {
  currentSelection,
  rememberedSelection,
  uniqueHistoricalCandidate,
  none,
};

enum class VirtualAudioSelectionRecoveryReason {
  noHistory,
  rememberedDeviceUnavailable,
  noSupportedCandidate,
  multipleSupportedCandidates,
};

struct VirtualAudioSelectionRecoveryDecision {
  // The output device to configure; absent when nothing was chosen.
  std::optional<std::string> uid;
  VirtualAudioSelectionRecoverySource source = VirtualAudioSelectionRecoverySource::none;
  // Why nothing was chosen; absent when a device was.
  std::optional<VirtualAudioSelectionRecoveryReason> reason;
  // The chosen device's kind among the present devices; `unavailable` when absent or none.
  VirtualAudioDeviceDiagnosticKind kind = VirtualAudioDeviceDiagnosticKind::unavailable;
  // Present devices that are the Dunsalo or the BlackHole device.
  int supportedCandidateCount = 0;

  friend bool operator==(const VirtualAudioSelectionRecoveryDecision&,
                         const VirtualAudioSelectionRecoveryDecision&) = default;
};

namespace VirtualAudioSelectionRecoveryPolicy {

// The current selection whenever there is one, present or not; else the remembered device
// when it is present; else, only when audio was configured before, the one supported device.
// An empty UID means none.
VirtualAudioSelectionRecoveryDecision resolve(std::string_view selectedUID,
                                              std::string_view rememberedUID,
                                              const std::vector<AudioDeviceInfo>& availableDevices,
                                              bool hasHistoricalConfiguration);

}  // namespace VirtualAudioSelectionRecoveryPolicy

namespace DefaultInputFallbackPolicy {

// Among the devices other than `excludingUID`: the preferred one when present, else the first
// built-in one, else the first; absent when there is none.
std::optional<AudioDeviceInfo> preferredFallback(const std::vector<AudioDeviceInfo>& devices,
                                                 std::string_view excludingUID,
                                                 const std::set<std::uint32_t>& builtInDeviceIDs,
                                                 const std::optional<std::string>& preferredUID);

}  // namespace DefaultInputFallbackPolicy

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::VirtualAudioSelectionRecoverySource> {
  using S = kestrune::VirtualAudioSelectionRecoverySource;
  static constexpr std::array entries{
      std::pair{S::currentSelection, std::string_view("current_selection")},
      std::pair{S::rememberedSelection, std::string_view("remembered_selection")},
      std::pair{S::uniqueHistoricalCandidate, std::string_view("unique_historical_candidate")},
      std::pair{S::none, std::string_view("none")},
  };
};

template <>
struct lumaro::EnumTable<kestrune::VirtualAudioSelectionRecoveryReason> {
  using R = kestrune::VirtualAudioSelectionRecoveryReason;
  static constexpr std::array entries{
      std::pair{R::noHistory, std::string_view("no_history")},
      std::pair{R::rememberedDeviceUnavailable, std::string_view("remembered_device_unavailable")},
      std::pair{R::noSupportedCandidate, std::string_view("no_supported_candidate")},
      std::pair{R::multipleSupportedCandidates, std::string_view("multiple_supported_candidates")},
  };
};
