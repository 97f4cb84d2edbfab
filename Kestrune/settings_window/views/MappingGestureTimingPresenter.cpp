#include "Kestrune/settings_window/views/MappingGestureTimingPresenter.h"

#include <cmath>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"

namespace kestrune {

using Step = RemoteButtonGestureLearningStep;

std::int64_t gestureTimingSliderValue(double value) {
  return std::llround(value);
}

bool learningStatusMatchesModel(const RemoteButtonGestureLearningStatus& status,
                                const std::optional<XiaomiRemoteModel>& model) {
  return status.model == model;
}

LearningStatusLine learningStatusLine(const RemoteButtonGestureLearningStatus& status,
                                      bool matchesModel) {
  if (!matchesModel) {
    return {"button_mapping.learning.not_started", std::nullopt};
  }
  switch (status.step) {
    case Step::idle:
      return {"button_mapping.learning.not_started", std::nullopt};
    case Step::singleClick:
      return {"button_mapping.learning.progress", 1};
    case Step::doubleClick:
      return {"button_mapping.learning.progress", 2};
    case Step::longPress:
      return {"button_mapping.learning.progress", 3};
    case Step::complete:
      return {"button_mapping.learning.complete", std::nullopt};
  }
  return {"button_mapping.learning.not_started", std::nullopt};
}

std::array<LearningMeasurementTile, 3> learningMeasurementTiles(
    const RemoteButtonGestureLearningStatus& status, bool matchesModel) {
  std::array<LearningMeasurementTile, 3> tiles{{
      {1, "button_mapping.learning.single", "button_mapping.learning.single_hint",
       status.singleClickMilliseconds, status.step == Step::singleClick},
      {2, "button_mapping.learning.double", "button_mapping.learning.double_hint",
       status.doubleClickMilliseconds, status.step == Step::doubleClick},
      {3, "button_mapping.learning.long", "button_mapping.learning.long_hint",
       status.longPressMilliseconds, status.step == Step::longPress},
  }};
  if (!matchesModel) {
    for (LearningMeasurementTile& tile : tiles) {
      tile.milliseconds.reset();
      tile.current = false;
    }
  }
  return tiles;
}

bool gestureTimingSaveEnabled(const GestureTimingSectionInputs& inputs) {
  const auto availability = RemoteButtonGestureLearningAvailability::make(inputs.model, false);
  if (!availability.isModelSupported || !inputs.draft.isValid()) {
    return false;
  }
  if (inputs.draft != inputs.stored) {
    return true;
  }
  return inputs.hasLearningResult && !inputs.saveConfirmed;
}

GestureTimingSectionPresentation gestureTimingSection(const GestureTimingSectionInputs& inputs) {
  const bool matches = learningStatusMatchesModel(inputs.status, inputs.model);
  const auto availability =
      RemoteButtonGestureLearningAvailability::make(inputs.model, inputs.connected);
  GestureTimingSectionPresentation shown;
  shown.draft = inputs.draft;
  shown.saveEnabled = gestureTimingSaveEnabled(inputs);
  shown.saveConfirmed = inputs.saveConfirmed;
  shown.saveLineKey =
      inputs.saveConfirmed ? "button_mapping.timing_saved" : "button_mapping.timing_save_hint";
  shown.status = learningStatusLine(inputs.status, matches);
  shown.tiles = learningMeasurementTiles(inputs.status, matches);
  if (!availability.isConnected) {
    shown.availabilityKey = availability.isModelSupported ? "button_mapping.learning.disconnected"
                                                          : "button_mapping.learning.unavailable";
  }
  shown.restartEnabled = availability.isConnected && matches && inputs.status.step != Step::idle;
  shown.startEnabled = availability.isConnected && !(matches && inputs.status.isActive());
  return shown;
}

MappingGestureTimingPresenter::MappingGestureTimingPresenter(MappingPagePorts& ports)
    : ports_(ports), texts_(ports.texts) {}

GestureTimingSectionInputs MappingGestureTimingPresenter::inputs() const {
  const MappingPanelSource& panels = ports_.panels;
  GestureTimingSectionInputs inputs;
  if (const auto remote = ports_.page.selectedRemote()) {
    inputs.model = remote->model;
    inputs.connected = panels.isRemoteConnected(remote->id);
    inputs.stored = panels.storedGestureTiming(remote->model);
  }
  inputs.status = panels.gestureLearningStatus();
  inputs.draft = panels.gestureTimingDraft();
  inputs.saveConfirmed = panels.isGestureTimingSaveConfirmed();
  inputs.hasLearningResult = panels.hasGestureLearningResult();
  return inputs;
}

GestureTimingSectionPresentation MappingGestureTimingPresenter::section() const {
  return gestureTimingSection(inputs());
}

std::string MappingGestureTimingPresenter::millisecondsText(std::int64_t milliseconds) const {
  return texts_.formatted("button_mapping.timing_milliseconds", {milliseconds});
}

std::string MappingGestureTimingPresenter::tileTitle(const LearningMeasurementTile& tile) const {
  return texts_.formatted("button_mapping.learning.tile_title",
                          {tile.number, kLearningStepCount, texts_.text(tile.titleKey)});
}

std::string MappingGestureTimingPresenter::statusText(const LearningStatusLine& line) const {
  if (line.step) {
    return texts_.formatted(line.key, {*line.step, kLearningStepCount});
  }
  return texts_.text(line.key);
}

void MappingGestureTimingPresenter::doubleClickMoved(double value) const {
  RemoteButtonGestureTiming draft = ports_.panels.gestureTimingDraft();
  draft.doubleClickMilliseconds = gestureTimingSliderValue(value);
  ports_.requests.setGestureTimingDraft(draft);
  ports_.requests.setGestureTimingSaveConfirmed(false);
}

void MappingGestureTimingPresenter::longPressMoved(double value) const {
  RemoteButtonGestureTiming draft = ports_.panels.gestureTimingDraft();
  draft.longPressMilliseconds = gestureTimingSliderValue(value);
  ports_.requests.setGestureTimingDraft(draft);
  ports_.requests.setGestureTimingSaveConfirmed(false);
}

void MappingGestureTimingPresenter::savePressed() const {
  const auto remote = ports_.page.selectedRemote();
  if (!remote || remote->model == XiaomiRemoteModel::unknown) {
    return;
  }
  ports_.requests.saveGestureTiming(ports_.panels.gestureTimingDraft(), remote->model);
  ports_.requests.setGestureTimingSaveConfirmed(true);
}

void MappingGestureTimingPresenter::learningPressed() const {
  ports_.requests.setGestureTimingSaveConfirmed(false);
  ports_.requests.startGestureLearning();
}

}  // namespace kestrune
