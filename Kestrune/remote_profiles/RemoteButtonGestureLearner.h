#pragma once

// Learns how one user presses the buttons of one remote model: one single click, one double
// click and one long press on any one button, measured from their edge times, give a proposed
// press timing. A pure value driven by its owner on the main queue: the owner starts a run,
// feeds it the learned remote's edges with a monotonic millisecond time, publishes its status
// and takes the result of the edge that completes it. Also the record kept per model after a
// completed run and the availability of learning for a model.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/json/JsonText.h"
#include "Foundation/json/RecordFields.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSettings.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"

namespace kestrune {

enum class RemoteButtonGestureLearningStep { idle, singleClick, doubleClick, longPress, complete };

// What a completed run keeps per model: the three measurements and the two suggested times.
struct StoredButtonGestureLearning {
  std::int64_t singleClickMilliseconds = 0;
  std::int64_t doubleClickMilliseconds = 0;
  std::int64_t longPressMilliseconds = 0;
  std::int64_t suggestedDoubleClickMilliseconds = 0;
  std::int64_t suggestedLongPressMilliseconds = 0;
  friend bool operator==(const StoredButtonGestureLearning&,
                         const StoredButtonGestureLearning&) = default;
};

struct RemoteButtonGestureLearningStatus {
  RemoteButtonGestureLearningStep step = RemoteButtonGestureLearningStep::idle;
  // Only edges of this model count.
  std::optional<XiaomiRemoteModel> model;
  // Chosen by the first press of the run.
  std::optional<RemoteButton> button;
  std::optional<std::int64_t> singleClickMilliseconds;
  // From the first release to the second press of the double click.
  std::optional<std::int64_t> doubleClickMilliseconds;
  std::optional<std::int64_t> longPressMilliseconds;
  // The suggestion differs from the measurement; set when the run completes.
  bool adjustedToAllowedRange = false;
  // Second presses under 20 ms after the first release, skipped as bounces.
  std::int64_t discardedDoubleClickEdges = 0;
  // Long-press attempts under 150 ms.
  std::int64_t discardedLongPressEdges = 0;

  // Asking for a single click, a double click or a long press.
  bool isActive() const;

  // A complete status for the model with the record's measurements (its suggestions are not
  // part of a status).
  static RemoteButtonGestureLearningStatus restored(const StoredButtonGestureLearning& stored,
                                                    XiaomiRemoteModel model);

  friend bool operator==(const RemoteButtonGestureLearningStatus&,
                         const RemoteButtonGestureLearningStatus&) = default;
};

struct RemoteButtonGestureLearningResult {
  std::int64_t singleClickMilliseconds = 0;
  std::int64_t doubleClickMilliseconds = 0;
  std::int64_t longPressMilliseconds = 0;
  // All three values present; always passes RemoteButtonGestureTiming::isValid.
  RemoteButtonGestureTiming suggestedTiming;
  bool adjustedToAllowedRange = false;
  friend bool operator==(const RemoteButtonGestureLearningResult&,
                         const RemoteButtonGestureLearningResult&) = default;
};

// One learning run. The empty learner is idle.
struct RemoteButtonGestureLearner {
  static constexpr std::int64_t kBounceMilliseconds = 20;
  static constexpr std::int64_t kShortestLongPressMilliseconds = 150;

  RemoteButtonGestureLearningStatus status;
  std::optional<std::int64_t> pressStartedAt;
  std::optional<std::int64_t> firstDoubleReleaseAt;
  // Releases counted in the double-click step: 0, 1, then 2 ends the step.
  std::int64_t doublePressCount = 0;
  // The press just seen was a bounce: its release is not counted.
  bool ignoresNextRelease = false;

  // The learner of a run that starts by asking for a single click on the model's remote.
  static RemoteButtonGestureLearner startingRun(XiaomiRemoteModel model);

  // Feeds one edge. Edges of another model or, once chosen, another button, releases without a
  // recorded press and any edge while not active are ignored. Returns the result only on the
  // edge that completes the run.
  std::optional<RemoteButtonGestureLearningResult> handle(RemoteButtonPhase phase,
                                                          RemoteButton button,
                                                          XiaomiRemoteModel model,
                                                          std::int64_t timestampMilliseconds);
  // Back to the empty, idle learner.
  void cancel();

  friend bool operator==(const RemoteButtonGestureLearner&,
                         const RemoteButtonGestureLearner&) = default;
};

// Whether learning can be offered for a model: every model but an absent one and `unknown` is
// supported, and only a supported model counts as connected.
struct RemoteButtonGestureLearningAvailability {
  bool isModelSupported = false;
  bool isConnected = false;

  static RemoteButtonGestureLearningAvailability make(std::optional<XiaomiRemoteModel> model,
                                                      bool isConnected);
  friend bool operator==(const RemoteButtonGestureLearningAvailability&,
                         const RemoteButtonGestureLearningAvailability&) = default;
};

// JSON text, coded in RemoteProfilesJson.cpp.
lumaro::json::EncodeResult encodeJson(const StoredButtonGestureLearning& value,
                                      lumaro::json::Format format);
lumaro::json::DecodeResult<StoredButtonGestureLearning> decodeJson(
    std::string_view text, lumaro::json::As<StoredButtonGestureLearning>);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::RemoteButtonGestureLearningStep> {
  using S = kestrune::RemoteButtonGestureLearningStep;
  static constexpr std::array entries{
      std::pair{S::idle, std::string_view("idle")},
      std::pair{S::singleClick, std::string_view("singleClick")},
      std::pair{S::doubleClick, std::string_view("doubleClick")},
      std::pair{S::longPress, std::string_view("longPress")},
      std::pair{S::complete, std::string_view("complete")},
  };
};

// Every key required on reading; all written.
template <>
struct lumaro::json::RecordFields<kestrune::StoredButtonGestureLearning> {
  using L = kestrune::StoredButtonGestureLearning;
  static constexpr auto fields = std::make_tuple(
      field("singleClickMilliseconds", &L::singleClickMilliseconds),
      field("doubleClickMilliseconds", &L::doubleClickMilliseconds),
      field("longPressMilliseconds", &L::longPressMilliseconds),
      field("suggestedDoubleClickMilliseconds", &L::suggestedDoubleClickMilliseconds),
      field("suggestedLongPressMilliseconds", &L::suggestedLongPressMilliseconds));
};
