#pragma once

// The coordinator's button road: the HID monitors and their rebuild, the permissions seen and
// asked for, the key-mapping recovery, the per-binding interaction controllers and the
// gesture-timing learner. Owned by the coordinator; main queue only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Foundation/Uuid.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"

namespace kestrune {

class HIDMonitorActionHandlers;
class HIDMonitorNativeKeys;
class HIDRemoteMonitor;
class RemoteButtonInteractionController;

struct ButtonRoadState {
  ButtonRoadState();
  ~ButtonRoadState();
  ButtonRoadState(const ButtonRoadState&) = delete;
  ButtonRoadState& operator=(const ButtonRoadState&) = delete;

  // What every HID monitor calls on the coordinator; made on first use. Declared before the
  // monitors, so that it outlives them.
  std::unique_ptr<HIDMonitorActionHandlers> hidActionHandlers;
  // The remote's native keys as every HID monitor prepares and restores them; made on first use,
  // before the monitors, so that it outlives them.
  std::unique_ptr<HIDMonitorNativeKeys> hidNativeKeys;
  // One monitor per remote device.
  std::map<std::string, std::unique_ptr<HIDRemoteMonitor>> hidMonitors;
  std::unique_ptr<HIDRemoteMonitor> discoveryHIDMonitor;
  lumaro::TimerSlot hidMonitorRebuildWorkItem;
  bool hidMonitorRebuildPending = false;
  bool hidPowerKeySuppressed = false;
  std::optional<std::set<std::uint32_t>> hidAllowedLocationIDs;
  std::optional<HIDPermissionSnapshot> appliedHIDPermissionSnapshot;
  HIDPermissionRequestSession hidPermissionRequestSession;
  // Set by the application shell and the onboarding while prompts must wait.
  bool automaticHIDPermissionRequestsDeferred = false;
  lumaro::TimerSlot hidMappingRecoveryWorkItem;
  int hidMappingRecoveryAttempt = 0;
  std::uint64_t hidMappingRecoveryGeneration = 0;
  // Keyed by interaction source; the owners name the profile each belongs to. Shared: an edge
  // keeps its controller alive while the action it performs cancels the source's interactions.
  std::map<std::string, std::shared_ptr<RemoteButtonInteractionController>>
      configuredButtonInteractions;
  std::map<std::string, lumaro::Uuid> configuredButtonInteractionOwners;
  RemoteButtonGestureLearner buttonGestureLearner;
  std::optional<lumaro::Uuid> buttonGestureLearningProfileID;
  std::optional<std::string> buttonGestureLearningOperationID;
};

}  // namespace kestrune
