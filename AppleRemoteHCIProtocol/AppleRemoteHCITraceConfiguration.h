#pragma once

// The Bluetooth daemon's debug preferences that switch the HCI trace on for the remote's button
// channel, and how to put them back: pure transforms over property-list bytes (the binary form
// out, either form in) that never touch the disk. Any thread.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "Foundation/Bytes.h"
#include "Foundation/Expected.h"

namespace lumaro::hci {

// Its code in log lines is its position from 0.
enum class AppleRemoteHCIConfigurationError {
  // Not a property list whose root is a dictionary, "HCITraces" not a dictionary, or it cannot
  // be written.
  malformedPreferences,
  // The journal says an original preferences file existed but holds no bytes for it.
  missingOriginalPreferences,
  // Another trace mode is on, or someone else changed the trace value while the lease was held.
  conflictingTraceConfiguration,
};

constexpr int errorCode(AppleRemoteHCIConfigurationError error) {
  return static_cast<int>(error);
}

// What the helper must do to the preferences file.
struct RestoreWrite {
  // Replace the whole domain and file with these property-list bytes.
  Bytes data;
  friend bool operator==(const RestoreWrite&, const RestoreWrite&) = default;
};
// Leave the preferences as they are.
struct RestoreNone {
  friend bool operator==(const RestoreNone&, const RestoreNone&) = default;
};
// Remove the trace value and, when the file is then empty, move it out of the way.
struct RestoreMoveCurrentPreferencesToTrash {
  friend bool operator==(const RestoreMoveCurrentPreferencesToTrash&,
                         const RestoreMoveCurrentPreferencesToTrash&) = default;
};
using AppleRemoteHCIRestoreAction =
    std::variant<RestoreWrite, RestoreNone, RestoreMoveCurrentPreferencesToTrash>;

struct AppleRemoteHCITraceConfiguration {
  // The one top-level key the transforms change, a dictionary from trace key to Boolean.
  static constexpr std::string_view traceKey = "HCITraces";
  static constexpr std::array<std::string_view, 6> requiredTraceKeys{
      "StackDebugEnabled", "HCILiveTraces", "HCIFileTraces",
      "RawAudioTrace",     "HIDTrace",      "HCISkipAuth"};

  // The preferences to install for the live-button trace, from the current ones (absent: no
  // file). Refuses another trace mode that is on.
  static Expected<Bytes, AppleRemoteHCIConfigurationError> liveButtonPreferencesData(
      const std::optional<Bytes>& current);

  // How to undo what liveButtonPreferencesData installed over the original preferences, given
  // whether an original file existed, its bytes and the current bytes.
  static Expected<AppleRemoteHCIRestoreAction, AppleRemoteHCIConfigurationError>
  restoreLiveButtonAction(bool originalPlistPresent, const std::optional<Bytes>& originalPlistData,
                          const std::optional<Bytes>& currentPlistData);

  // The retired full-capture pair: every trace key true, no conflict check; and its undo.
  static Expected<Bytes, AppleRemoteHCIConfigurationError> enabledPreferencesData(
      const std::optional<Bytes>& current);
  static Expected<AppleRemoteHCIRestoreAction, AppleRemoteHCIConfigurationError> restoreAction(
      bool originalPlistPresent, const std::optional<Bytes>& originalPlistData,
      const std::optional<Bytes>& currentPlistData);
};

}  // namespace lumaro::hci
