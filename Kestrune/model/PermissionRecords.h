#pragma once

// The coordinator's records of the permissions its HID monitors and voice key need: the grants
// it last applied, the prompts already shown in this request session, and the published warning
// that another tool holds the remote or the voice key. Plain values; main queue only.

namespace kestrune {

struct HIDPermissionSnapshot {
  bool inputMonitoringGranted = false;
  bool accessibilityGranted = false;

  friend bool operator==(const HIDPermissionSnapshot&, const HIDPermissionSnapshot&) = default;
};

// Each system prompt is shown at most once while its flag is set.
struct HIDPermissionRequestSession {
  bool inputMonitoringRequested = false;
  bool accessibilityRequested = false;

  friend bool operator==(const HIDPermissionRequestSession&,
                         const HIDPermissionRequestSession&) = default;
};

enum class VoiceKeyCompatibilityWarning {
  karabiner,
  otherInputTool,
};

}  // namespace kestrune
