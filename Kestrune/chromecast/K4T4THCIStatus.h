#pragma once

// The states of the Chromecast remote's HCI button channel, and the coordinator's note that the
// channel's start-up authorization was tried. Plain values; any thread.

#include <array>
#include <string_view>
#include <utility>

#include "Foundation/EnumTable.h"

namespace kestrune {

// Made from its raw value (an unknown one makes none); equal when the raw values are.
enum class K4T4THCIStatus {
  disabled,
  paused,
  preparing,
  authorizationNeeded,
  authorizationRequired,
  waitingForStream,
  waitingForIdentity,
  identityVerified,
  waitingForDevice,
  unsupportedDevice,
  helperUnavailable,
  profileRequired,
  captureFailed,
  identityConflict,
  mappingRequired,
  permissionRequired,
  bluetoothPermissionRequired,
  audioBusy,
};

struct K4T4THCIStartupAuthorization {
  bool attempted = false;

  friend bool operator==(const K4T4THCIStartupAuthorization&,
                         const K4T4THCIStartupAuthorization&) = default;
};

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::K4T4THCIStatus> {
  using S = kestrune::K4T4THCIStatus;
  static constexpr std::array entries{
      std::pair{S::disabled, std::string_view("disabled")},
      std::pair{S::paused, std::string_view("paused")},
      std::pair{S::preparing, std::string_view("preparing")},
      std::pair{S::authorizationNeeded, std::string_view("authorization_needed")},
      std::pair{S::authorizationRequired, std::string_view("authorization_required")},
      std::pair{S::waitingForStream, std::string_view("waiting_for_stream")},
      std::pair{S::waitingForIdentity, std::string_view("waiting_for_identity")},
      std::pair{S::identityVerified, std::string_view("identity_verified")},
      std::pair{S::waitingForDevice, std::string_view("waiting_for_device")},
      std::pair{S::unsupportedDevice, std::string_view("unsupported_device")},
      std::pair{S::helperUnavailable, std::string_view("helper_unavailable")},
      std::pair{S::profileRequired, std::string_view("profile_required")},
      std::pair{S::captureFailed, std::string_view("capture_failed")},
      std::pair{S::identityConflict, std::string_view("identity_conflict")},
      std::pair{S::mappingRequired, std::string_view("mapping_required")},
      std::pair{S::permissionRequired, std::string_view("permission_required")},
      std::pair{S::bluetoothPermissionRequired, std::string_view("bluetooth_permission_required")},
      std::pair{S::audioBusy, std::string_view("audio_busy")},
  };
};
