// Dropping button interactions whose meaning changed (a mapping edited, learning started, a
// remote gone, the Mac asleep or another application in front), and the button-gesture timing
// learning: its start, which begins by dropping the learned remote's interactions, and its
// restore; while a run is active the learned remote's button edges go to the learner instead of
// their actions, its progress and result are published and logged, and the run ends on
// cancellation.

#include "Kestrune/model/button_road/ButtonRoad.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/model/button_road/ButtonRoadPort.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionController.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune {
namespace {

// The monitor's interactions end and its input starts afresh when it belongs to the device.
void cancelMonitorInteractions(HIDRemoteMonitor& monitor,
                               const std::optional<lumaro::Uuid>& device) {
  if (monitor.profileID() != device) {
    return;
  }
  monitor.buttonInteractions().cancelAll("mapping_cancelled");
  monitor.resetInputState();
}

void logLearningRejected(const std::string& operationID, std::string_view reason) {
  lumaro::writeLog("BUTTON GESTURE LEARNING operation_id=" + operationID +
                   " phase=rejected result=unavailable reason=" + std::string(reason));
}

}  // namespace

void ButtonRoad::cancelConfiguredButtonInteractions(const std::optional<std::string>& source,
                                                    std::string_view reason) {
  if (source) {
    // Taken out of the table first: a controller's ending may start a new interaction.
    if (auto found = configuredButtonInteractions_.extract(*source)) {
      found.mapped()->cancelAll(reason);
    }
    configuredButtonInteractionOwners_.erase(*source);
    return;
  }
  for (auto& [key, controller] : configuredButtonInteractions_) {
    controller->cancelAll(reason);
  }
  configuredButtonInteractions_.clear();
  configuredButtonInteractionOwners_.clear();
}

void ButtonRoad::cancelButtonMappingInteractions(const std::optional<lumaro::Uuid>& device,
                                                 bool includeCompanionSources,
                                                 std::string_view reason) {
  std::vector<std::string> owned;
  for (const auto& [source, controller] : configuredButtonInteractions_) {
    const auto owner = configuredButtonInteractionOwners_.find(source);
    const std::optional<lumaro::Uuid> ownerID = owner == configuredButtonInteractionOwners_.end()
                                                    ? std::nullopt
                                                    : std::optional<lumaro::Uuid>(owner->second);
    if (ownerID == device) {
      owned.push_back(source);
    }
  }
  for (const std::string& source : owned) {
    if (auto found = configuredButtonInteractions_.extract(source)) {
      found.mapped()->cancelAll(reason);
    }
    configuredButtonInteractionOwners_.erase(source);
  }

  for (auto& [key, monitor] : hidMonitors_) {
    cancelMonitorInteractions(*monitor, device);
  }
  if (discoveryHIDMonitor_) {
    cancelMonitorInteractions(*discoveryHIDMonitor_, device);
  }
  port_.remoteButtonInteractionsCancelled(
      device, includeCompanionSources && profiles_.selectedRemoteProfileID.get() == device, reason);
  lumaro::writeLog("BUTTON CONFIGURATION phase=completed result=interactions_cancelled reason=" +
                   std::string(reason) +
                   " companion_sources=" + (includeCompanionSources ? "true" : "false"));
}

bool ButtonRoad::startButtonGestureLearning() {
  const std::string operationID = lumaro::platform::randomUuid(random_).uuidString();
  const std::optional<lumaro::Uuid> selectedID = profiles_.selectedRemoteProfileID.get();
  const std::optional<RemoteDeviceProfile> selected = profiles_.selectedRemoteProfile();
  if (!selectedID || !selected) {
    logLearningRejected(operationID, "no_selected_remote");
    return false;
  }
  if (selected->model == XiaomiRemoteModel::unknown) {
    logLearningRejected(operationID, "unknown_model");
    return false;
  }
  if (!published_.connectedRemoteProfileIDs->contains(*selectedID)) {
    logLearningRejected(operationID, "remote_disconnected");
    return false;
  }
  cancelButtonMappingInteractions(selectedID, false, "learning_started");
  buttonGestureLearningProfileID_ = selectedID;
  buttonGestureLearningOperationID_ = operationID;
  writes_.buttonGestureLearningResult = std::nullopt;
  buttonGestureLearner_ = RemoteButtonGestureLearner::startingRun(selected->model);
  writes_.buttonGestureLearningStatus = buttonGestureLearner_.status;
  lumaro::writeLog(
      "BUTTON GESTURE LEARNING operation_id=" + operationID +
      " phase=started result=waiting model=" + std::string(lumaro::toRaw(selected->model)));
  return true;
}

void ButtonRoad::restoreButtonGestureLearning(const StoredButtonGestureLearning& stored,
                                              XiaomiRemoteModel model) {
  const RemoteButtonGestureLearningStatus& shown = writes_.buttonGestureLearningStatus.get();
  if (shown.step == RemoteButtonGestureLearningStep::complete && shown.model == model) {
    return;
  }
  writes_.buttonGestureLearningStatus = RemoteButtonGestureLearningStatus::restored(stored, model);
}

bool ButtonRoad::claimsButtonGestureLearning(const std::optional<lumaro::Uuid>& profileID) const {
  return writes_.buttonGestureLearningStatus->isActive() &&
         profileID == buttonGestureLearningProfileID_;
}

bool ButtonRoad::handleButtonGestureLearning(RemoteButtonPhase phase, RemoteButton button,
                                             const std::optional<lumaro::Uuid>& profileID,
                                             std::optional<std::int64_t> timestampMilliseconds) {
  if (!claimsButtonGestureLearning(profileID)) {
    return false;
  }
  const std::optional<XiaomiRemoteModel> model = profiles_.settingsModel(profileID);
  if (!model) {
    return false;
  }
  RemoteButtonGestureLearner& learner = buttonGestureLearner_;
  const RemoteButtonGestureLearningStatus before = learner.status;
  // An edge without a time of its own (the Chromecast remote's) is stamped now.
  const std::int64_t timestamp = timestampMilliseconds.value_or(
      std::chrono::duration_cast<std::chrono::milliseconds>(lumaro::sinceOrigin(clock_.uptime()))
          .count());
  const std::optional<RemoteButtonGestureLearningResult> result =
      learner.handle(phase, button, *model, timestamp);
  const RemoteButtonGestureLearningStatus& after = learner.status;
  writes_.buttonGestureLearningStatus = after;

  const std::string prefix =
      "BUTTON GESTURE LEARNING operation_id=" + buttonGestureLearningOperationID_.value_or("none");
  if (after.discardedDoubleClickEdges != before.discardedDoubleClickEdges ||
      after.discardedLongPressEdges != before.discardedLongPressEdges) {
    lumaro::writeLog(
        prefix + " phase=measured result=discarded reason=implausible_gesture_interval double=" +
        std::to_string(after.discardedDoubleClickEdges) +
        " long=" + std::to_string(after.discardedLongPressEdges));
  }
  if (after.step != before.step) {
    lumaro::writeLog(
        prefix + " phase=measured result=accepted step=" + std::string(lumaro::toRaw(before.step)) +
        " next=" + std::string(lumaro::toRaw(after.step)));
  }
  if (result) {
    writes_.buttonGestureLearningResult = result;
    lumaro::writeLog(prefix + " phase=completed result=measured single_ms=" +
                     std::to_string(result->singleClickMilliseconds) +
                     " double_ms=" + std::to_string(result->doubleClickMilliseconds) +
                     " long_ms=" + std::to_string(result->longPressMilliseconds) +
                     " adjusted=" + (result->adjustedToAllowedRange ? "true" : "false"));
  }
  return true;
}

void ButtonRoad::cancelButtonGestureLearning(std::string_view reason) {
  if (!writes_.buttonGestureLearningStatus->isActive()) {
    return;
  }
  lumaro::writeLog(
      "BUTTON GESTURE LEARNING operation_id=" + buttonGestureLearningOperationID_.value_or("none") +
      " phase=cancelled result=cancelled reason=" + std::string(reason));
  buttonGestureLearner_.cancel();
  writes_.buttonGestureLearningStatus = buttonGestureLearner_.status;
  writes_.buttonGestureLearningResult = std::nullopt;
  buttonGestureLearningProfileID_.reset();
  buttonGestureLearningOperationID_.reset();
}

void ButtonRoad::cancelEveryButtonInteraction(std::string_view reason) {
  cancelConfiguredButtonInteractions({}, reason);
  for (auto& [identifier, monitor] : hidMonitors_) {
    monitor->buttonInteractions().cancelAll(reason);
  }
  if (discoveryHIDMonitor_) {
    discoveryHIDMonitor_->buttonInteractions().cancelAll(reason);
  }
}

std::optional<lumaro::Uuid> ButtonRoad::configuredButtonInteractionOwner(
    const std::string& source) const {
  const auto found = configuredButtonInteractionOwners_.find(source);
  return found == configuredButtonInteractionOwners_.end()
             ? std::nullopt
             : std::optional<lumaro::Uuid>(found->second);
}

}  // namespace kestrune
