// Gesture-timing learning: while a run is active, the learned remote's button edges go to the
// learner instead of their actions; its progress and result are published and logged, and the
// run ends on cancellation. The run itself is started in BridgeAppModelButtonInteractions.cpp.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/Time.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/state/ButtonRoadState.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/settings/AppSettings.h"

namespace kestrune {

bool BridgeAppModel::claimsButtonGestureLearning(
    const std::optional<lumaro::Uuid>& profileID) const {
  return published_->buttonGestureLearningStatus->isActive() &&
         profileID == buttons_->buttonGestureLearningProfileID;
}

bool BridgeAppModel::handleButtonGestureLearning(
    RemoteButtonPhase phase, RemoteButton button, const std::optional<lumaro::Uuid>& profileID,
    std::optional<std::int64_t> timestampMilliseconds) {
  if (!claimsButtonGestureLearning(profileID)) {
    return false;
  }
  const std::optional<XiaomiRemoteModel> model = settings().settingsModel(profileID);
  if (!model) {
    return false;
  }
  ButtonRoadState& road = *buttons_;
  RemoteButtonGestureLearner& learner = road.buttonGestureLearner;
  const RemoteButtonGestureLearningStatus before = learner.status;
  // An edge without a time of its own (the Chromecast remote's) is stamped now.
  const std::int64_t timestamp = timestampMilliseconds.value_or(
      std::chrono::duration_cast<std::chrono::milliseconds>(lumaro::sinceOrigin(clock_.uptime()))
          .count());
  const std::optional<RemoteButtonGestureLearningResult> result =
      learner.handle(phase, button, *model, timestamp);
  const RemoteButtonGestureLearningStatus& after = learner.status;
  published_->buttonGestureLearningStatus = after;

  const std::string prefix = "BUTTON GESTURE LEARNING operation_id=" +
                             road.buttonGestureLearningOperationID.value_or("none");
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
    published_->buttonGestureLearningResult = result;
    lumaro::writeLog(prefix + " phase=completed result=measured single_ms=" +
                     std::to_string(result->singleClickMilliseconds) +
                     " double_ms=" + std::to_string(result->doubleClickMilliseconds) +
                     " long_ms=" + std::to_string(result->longPressMilliseconds) +
                     " adjusted=" + (result->adjustedToAllowedRange ? "true" : "false"));
  }
  return true;
}

void BridgeAppModel::cancelButtonGestureLearning(std::string_view reason) {
  if (!published_->buttonGestureLearningStatus->isActive()) {
    return;
  }
  ButtonRoadState& road = *buttons_;
  lumaro::writeLog("BUTTON GESTURE LEARNING operation_id=" +
                   road.buttonGestureLearningOperationID.value_or("none") +
                   " phase=cancelled result=cancelled reason=" + std::string(reason));
  road.buttonGestureLearner.cancel();
  published_->buttonGestureLearningStatus = road.buttonGestureLearner.status;
  published_->buttonGestureLearningResult = std::nullopt;
  road.buttonGestureLearningProfileID.reset();
  road.buttonGestureLearningOperationID.reset();
}

}  // namespace kestrune
