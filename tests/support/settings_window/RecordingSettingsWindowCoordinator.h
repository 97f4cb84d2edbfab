#pragma once

// The settings window's own port to the coordinator, recording: every call one line in call
// order; its change signal is the test's to raise and the configuration import answers as the
// test's hooks say.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "Kestrune/settings/MacConfigurationBackup.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"
#include "tests/support/settings_window/CoordinatorCallRecorder.h"

namespace kestrune::test {

class RecordingSettingsWindowCoordinator final : public SettingsWindowCoordinator,
                                                 public CoordinatorCallRecorder {
 public:
  using CoordinatorCallRecorder::CoordinatorCallRecorder;

  lumaro::Signal<>& objectWillChange() override { return willChange; }
  void noteMappingPageVisibility(bool visible) override {
    record("noteMappingPageVisibility(" + flag(visible) + ")");
  }
  void noteMappingPageEntered() override { record("noteMappingPageEntered"); }
  void refreshRemoteDeviceNamesForPage() override { record("refreshRemoteDeviceNamesForPage"); }
  void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) override {
    record("applyHIDSettings(" + flag(allowVoiceKeyModeFallback) + ", " + flag(restartSiriRemote) +
           ")");
  }

  // ---- The permission requests ----
  void setAutomaticHIDPermissionRequestsDeferred(bool deferred) override {
    record("setAutomaticHIDPermissionRequestsDeferred(" + flag(deferred) + ")");
  }
  void requestInputMonitoringPermission() override { record("requestInputMonitoringPermission"); }
  void requestAccessibilityPermission() override { record("requestAccessibilityPermission"); }

  // ---- The configuration import: recorded, then answered by the test's hook (success without
  // one) ----
  ConfigurationResult<void> importConfiguration(std::span<const std::uint8_t> data) override {
    record("importConfiguration");
    return importAnswer ? importAnswer(data) : ConfigurationResult<void>{};
  }
  ConfigurationResult<void> restoreCompleteConfiguration(
      const MacConfigurationBackup& backup) override {
    record("restoreCompleteConfiguration");
    return restoreAnswer ? restoreAnswer(backup) : ConfigurationResult<void>{};
  }

  lumaro::Signal<> willChange;
  std::function<ConfigurationResult<void>(std::span<const std::uint8_t>)> importAnswer;
  std::function<ConfigurationResult<void>(const MacConfigurationBackup&)> restoreAnswer;
};

}  // namespace kestrune::test
