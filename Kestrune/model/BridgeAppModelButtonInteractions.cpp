// Dropping button interactions whose meaning changed (a mapping edited, learning started, a
// remote gone, the Mac asleep or another application in front), and the start and restore of
// the button-gesture timing learning, which begins by dropping the learned remote's interactions.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ButtonRoadState.h"
#include "Kestrune/model/state/ChromecastRemoteState.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionController.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/voice_session/UsageEventSource.h"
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

void BridgeAppModel::cancelConfiguredButtonInteractions(const std::optional<std::string>& source,
                                                        std::string_view reason) {
  ButtonRoadState& road = *buttons_;
  if (source) {
    // Taken out of the table first: a controller's ending may start a new interaction.
    if (auto found = road.configuredButtonInteractions.extract(*source)) {
      found.mapped()->cancelAll(reason);
    }
    road.configuredButtonInteractionOwners.erase(*source);
    return;
  }
  for (auto& [key, controller] : road.configuredButtonInteractions) {
    controller->cancelAll(reason);
  }
  road.configuredButtonInteractions.clear();
  road.configuredButtonInteractionOwners.clear();
}

void BridgeAppModel::cancelButtonMappingInteractions(const std::optional<lumaro::Uuid>& device,
                                                     bool includeCompanionSources,
                                                     std::string_view reason) {
  ButtonRoadState& road = *buttons_;
  std::vector<std::string> owned;
  for (const auto& [source, controller] : road.configuredButtonInteractions) {
    const auto owner = road.configuredButtonInteractionOwners.find(source);
    const std::optional<lumaro::Uuid> ownerID =
        owner == road.configuredButtonInteractionOwners.end()
            ? std::nullopt
            : std::optional<lumaro::Uuid>(owner->second);
    if (ownerID == device) {
      owned.push_back(source);
    }
  }
  for (const std::string& source : owned) {
    if (auto found = road.configuredButtonInteractions.extract(source)) {
      found.mapped()->cancelAll(reason);
    }
    road.configuredButtonInteractionOwners.erase(source);
  }

  for (auto& [key, monitor] : road.hidMonitors) {
    cancelMonitorInteractions(*monitor, device);
  }
  if (road.discoveryHIDMonitor) {
    cancelMonitorInteractions(*road.discoveryHIDMonitor, device);
  }
  if (includeCompanionSources && settings().selectedRemoteProfileID.get() == device) {
    resetMobileButtonGestures(UsageEventSource::nearbyPhone, {});
    resetMobileButtonGestures(UsageEventSource::webRemote, {});
  }
  if (chromecast_->chromecastProfileID == device) {
    resetChromecastButtonState(reason);
  }
  lumaro::writeLog("BUTTON CONFIGURATION phase=completed result=interactions_cancelled reason=" +
                   std::string(reason) +
                   " companion_sources=" + (includeCompanionSources ? "true" : "false"));
}

bool BridgeAppModel::startButtonGestureLearning() {
  const std::string operationID = lumaro::platform::randomUuid(dependencies_.random).uuidString();
  const std::optional<lumaro::Uuid> selectedID = settings().selectedRemoteProfileID.get();
  const std::optional<RemoteDeviceProfile> selected = settings().selectedRemoteProfile();
  if (!selectedID || !selected) {
    logLearningRejected(operationID, "no_selected_remote");
    return false;
  }
  if (selected->model == XiaomiRemoteModel::unknown) {
    logLearningRejected(operationID, "unknown_model");
    return false;
  }
  if (!published_->connectedRemoteProfileIDs->contains(*selectedID)) {
    logLearningRejected(operationID, "remote_disconnected");
    return false;
  }
  cancelButtonMappingInteractions(selectedID, false, "learning_started");

  ButtonRoadState& road = *buttons_;
  road.buttonGestureLearningProfileID = selectedID;
  road.buttonGestureLearningOperationID = operationID;
  published_->buttonGestureLearningResult = std::nullopt;
  road.buttonGestureLearner = RemoteButtonGestureLearner::startingRun(selected->model);
  published_->buttonGestureLearningStatus = road.buttonGestureLearner.status;
  lumaro::writeLog(
      "BUTTON GESTURE LEARNING operation_id=" + operationID +
      " phase=started result=waiting model=" + std::string(lumaro::toRaw(selected->model)));
  return true;
}

void BridgeAppModel::restoreButtonGestureLearning(const StoredButtonGestureLearning& stored,
                                                  XiaomiRemoteModel model) {
  const RemoteButtonGestureLearningStatus& shown = published_->buttonGestureLearningStatus.get();
  if (shown.step == RemoteButtonGestureLearningStep::complete && shown.model == model) {
    return;
  }
  published_->buttonGestureLearningStatus =
      RemoteButtonGestureLearningStatus::restored(stored, model);
}

}  // namespace kestrune
