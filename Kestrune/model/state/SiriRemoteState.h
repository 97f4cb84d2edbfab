#pragma once

// The coordinator's Siri Remote state: gestures and repeats per
// button, the open application switcher with its counts, the touch-ring accumulator and the
// devices whose voice runs. Owned by the coordinator; main queue only.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "Foundation/Time.h"
#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/model/ButtonRecords.h"
#include "Kestrune/model/CommandVoiceActivationAudioBuffer.h"
#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"
#include "Kestrune/siri_remote/SiriRemoteDeviceIdentity.h"

namespace kestrune {

struct SiriRemoteState {
  static constexpr std::size_t kPendingVoiceSamples = 32000;

  std::map<SiriRemoteDeviceIdentity, RemoteButtonGestureRecognizer> appleRemoteGestureRecognizers;
  std::map<AppleRemoteButtonGestureKey, lumaro::TimerSlot> appleRemoteDoubleClickTimers;
  std::map<AppleRemoteButtonGestureKey, lumaro::TimerSlot> appleRemoteLongPressTimers;
  std::map<AppleRemoteButtonGestureKey, lumaro::TimerSlot> appleRemoteRepeatTimers;
  std::map<AppleRemoteButtonGestureKey, int> appleRemoteRepeatCounts;
  std::map<AppleRemoteButtonGestureKey, std::uint64_t> appleRemoteRepeatOperationIDs;
  lumaro::TimerSlot appleRemoteAppSwitcherTimeout;
  lumaro::TimerSlot appleRemoteAppSwitcherFrontmostMonitor;
  std::optional<std::string> appleRemoteAppSwitcherOriginBundleIdentifier;
  std::optional<std::uint64_t> appleRemoteAppSwitcherOperationID;
  std::uint64_t appleRemoteAppSwitcherOperationCounter = 0;
  std::optional<lumaro::Uuid> appleRemoteAppSwitcherProfileID;
  std::optional<lumaro::MonotonicTime> appleRemoteAppSwitcherStartedUptime;
  int appleRemoteAppSwitcherTabCount = 0;
  int appleRemoteAppSwitcherTouchNavigationSteps = 0;
  int appleRemoteAppSwitcherButtonLeftCount = 0;
  int appleRemoteAppSwitcherButtonRightCount = 0;
  int appleRemoteAppSwitcherTouchConfirmationCount = 0;
  int appleRemoteAppSwitcherButtonConfirmationCount = 0;
  AppleRemoteCircularNavigationAccumulator appleRemoteCircularNavigation;
  std::set<SiriRemoteDeviceIdentity> appleRemoteVoiceDevices;
  bool appleRemoteVoiceStopping = false;
  // Siri Remote audio that arrives before its voice start completes.
  CommandVoiceActivationAudioBuffer pendingAppleRemoteVoiceAudio{kPendingVoiceSamples};
  // A Siri Remote voice start waits for the output.
  bool pendingAppleRemoteVoiceStart = false;
};

}  // namespace kestrune
