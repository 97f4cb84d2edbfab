#pragma once

// A coordinator as the settings window sees it: answers a test sets, and every call recorded as
// one line ("noteMappingPageVisibility(true)", "cancelButtonGestureLearning(left_mapping_page)")
// in call order, into a list the test may share with its other recorders. Its published values
// are the test's to assign.

#include <string>
#include <string_view>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/settings_window/SettingsCoordinator.h"

namespace kestrune::test {

class RecordingSettingsCoordinator final : public SettingsCoordinator {
 public:
  explicit RecordingSettingsCoordinator(std::vector<std::string>& calls) : calls_(calls) {}

  lumaro::Signal<>& objectWillChange() override { return willChange; }
  void noteMappingPageVisibility(bool visible) override {
    record("noteMappingPageVisibility(" + flag(visible) + ")");
  }
  void noteMappingPageEntered() override { record("noteMappingPageEntered"); }
  void refreshRemoteDeviceNamesForPage() override { record("refreshRemoteDeviceNamesForPage"); }
  bool isButtonGestureLearningActive() const override { return learningActive; }
  void cancelButtonGestureLearning(std::string_view reason) override {
    record("cancelButtonGestureLearning(" + std::string(reason) + ")");
  }
  void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) override {
    record("applyHIDSettings(" + flag(allowVoiceKeyModeFallback) + ", " + flag(restartSiriRemote) +
           ")");
  }
  bool registerMacMicrophoneShortcutAgain() override {
    record("registerMacMicrophoneShortcutAgain");
    return shortcutRegisters;
  }

  // ---- The hardware mapping page ----
  const lumaro::Published<std::set<RemoteButton>>& activeRemoteButtons() const override {
    return activeButtons;
  }
  const lumaro::Published<bool>& isStreaming() const override { return streaming; }
  const lumaro::Published<RemoteButtonGestureLearningStatus>& buttonGestureLearningStatus()
      const override {
    return learningStatus;
  }
  const lumaro::Published<std::optional<RemoteButtonGestureLearningResult>>&
  buttonGestureLearningResult() const override {
    return learningResult;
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

  lumaro::Published<std::set<RemoteButton>> activeButtons;
  lumaro::Published<bool> streaming{false};
  lumaro::Published<RemoteButtonGestureLearningStatus> learningStatus;
  lumaro::Published<std::optional<RemoteButtonGestureLearningResult>> learningResult;

  lumaro::Signal<> willChange;
  bool learningActive = false;
  // What registering the Mac-microphone shortcut answers.
  bool shortcutRegisters = true;

 private:
  static std::string flag(bool value) { return value ? "true" : "false"; }
  void record(std::string line) { calls_.push_back(std::move(line)); }

  std::vector<std::string>& calls_;
};

}  // namespace kestrune::test
