#pragma once

// A coordinator as the settings window sees it: answers a test sets, and every call recorded as
// one line ("noteMappingPageVisibility(true)", "cancelButtonGestureLearning(left_mapping_page)")
// in call order, into a list the test may share with its other recorders.

#include <string>
#include <string_view>
#include <vector>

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

  // ---- The about page's permission requests ----
  void setAutomaticHIDPermissionRequestsDeferred(bool deferred) override {
    record("setAutomaticHIDPermissionRequestsDeferred(" + flag(deferred) + ")");
  }
  void requestInputMonitoringPermission() override { record("requestInputMonitoringPermission"); }
  void requestAccessibilityPermission() override { record("requestAccessibilityPermission"); }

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
