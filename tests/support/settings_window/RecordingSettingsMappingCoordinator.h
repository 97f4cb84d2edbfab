#pragma once

// The hardware mapping page's port to the coordinator, recording: answers a test sets, and every
// call one line in call order ("startButtonGestureLearning", "setVoiceKeyMode(left_option)",
// "setVoiceFnTapModeEnabled(true)", "cancelButtonGestureLearning(left_mapping_page)"). Its
// published values are the test's to assign.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "Foundation/EnumTable.h"
#include "Kestrune/settings_window/SettingsMappingCoordinator.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "tests/support/settings_window/CoordinatorCallRecorder.h"

namespace kestrune::test {

class RecordingSettingsMappingCoordinator final : public SettingsMappingCoordinator,
                                                  public CoordinatorCallRecorder {
 public:
  using CoordinatorCallRecorder::CoordinatorCallRecorder;

  const lumaro::Published<std::set<RemoteButton>>& activeRemoteButtons() const override {
    return activeButtons;
  }

  // ---- The gesture learning ----
  const lumaro::Published<RemoteButtonGestureLearningStatus>& buttonGestureLearningStatus()
      const override {
    return learningStatus;
  }
  const lumaro::Published<std::optional<RemoteButtonGestureLearningResult>>&
  buttonGestureLearningResult() const override {
    return learningResult;
  }
  bool isButtonGestureLearningActive() const override { return learningActive; }
  bool startButtonGestureLearning() override {
    record("startButtonGestureLearning");
    return learningStarts;
  }
  void cancelButtonGestureLearning(std::string_view reason) override {
    record("cancelButtonGestureLearning(" + std::string(reason) + ")");
  }
  void restoreButtonGestureLearning(const StoredButtonGestureLearning& stored,
                                    XiaomiRemoteModel model) override {
    // "restoreButtonGestureLearning(rc001 measured 180/240/700 suggested 250/700)".
    const auto ms = [](std::int64_t value) { return std::to_string(value); };
    record("restoreButtonGestureLearning(" + std::string(lumaro::toRaw(model)) + " measured " +
           ms(stored.singleClickMilliseconds) + "/" + ms(stored.doubleClickMilliseconds) + "/" +
           ms(stored.longPressMilliseconds) + " suggested " +
           ms(stored.suggestedDoubleClickMilliseconds) + "/" +
           ms(stored.suggestedLongPressMilliseconds) + ")");
  }

  // ---- The voice settings: each setter then calls its decider, when the test set one (to
  // store the value, or to refuse it by storing nothing) ----
  SelectedRemoteVoiceCapabilities selectedRemoteVoiceCapabilities() const override {
    return voiceCapabilities;
  }
  void setVoiceKeyMode(VoiceKeyMode mode) override {
    record("setVoiceKeyMode(" + std::string(lumaro::toRaw(mode)) + ")");
    if (decideVoiceKeyMode) {
      decideVoiceKeyMode(mode);
    }
  }
  void setVoiceFnTapModeEnabled(bool enabled) override {
    record("setVoiceFnTapModeEnabled(" + flag(enabled) + ")");
    if (decideVoiceFnTapMode) {
      decideVoiceFnTapMode(enabled);
    }
  }

  lumaro::Published<std::set<RemoteButton>> activeButtons;
  lumaro::Published<RemoteButtonGestureLearningStatus> learningStatus;
  lumaro::Published<std::optional<RemoteButtonGestureLearningResult>> learningResult;
  bool learningActive = false;
  bool learningStarts = true;
  SelectedRemoteVoiceCapabilities voiceCapabilities;
  std::function<void(VoiceKeyMode)> decideVoiceKeyMode;
  std::function<void(bool)> decideVoiceFnTapMode;
};

}  // namespace kestrune::test
