#include "Kestrune/settings_window/SettingsApplicationShortcutEditor.h"

#include <string_view>

#include "Foundation/Log.h"
#include "Kestrune/keyboard_output/ShortcutCaptureMonitor.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Platform/accessibility/Accessibility.h"

namespace kestrune {

void SettingsApplicationShortcutEditor::startApplicationShortcutRecording(
    const lumaro::Uuid& profileID) {
  services_.mapping.shortcutCaptureTarget = std::nullopt;
  services_.mapping.shortcutCaptureFeedback = std::nullopt;
  services_.applications.applicationShortcutCaptureProfileID = profileID;
}

void SettingsApplicationShortcutEditor::cancelApplicationShortcutRecording() {
  services_.applications.applicationShortcutCaptureProfileID = std::nullopt;
}

void SettingsApplicationShortcutEditor::clearApplicationShortcut(
    const CustomApplicationProfile& profile) {
  if (auto stored = services_.profiles.customApplicationProfile(profile.id)) {
    stored->focusShortcut = std::nullopt;
    services_.profiles.updateCustomApplicationProfile(*stored);
  }
  services_.mapping.shortcutCaptureFeedback = std::nullopt;
}

void SettingsApplicationShortcutEditor::applicationShortcutCaptured(
    const lumaro::Uuid& profileID, const CustomKeyboardShortcut& shortcut) {
  auto stored = services_.profiles.customApplicationProfile(profileID);
  if (!stored) {
    return;
  }
  stored->focusShortcut = shortcut;
  services_.profiles.updateCustomApplicationProfile(*stored);
  lumaro::writeLog("SHORTCUT CAPTURE completed target=application_focus");
  services_.mapping.shortcutCaptureFeedback = ShortcutCaptureFeedback{
      applicationShortcutContextID(profileID), ShortcutCaptureFeedback::Succeeded{}};
  services_.applications.applicationShortcutCaptureProfileID = std::nullopt;
}

void SettingsApplicationShortcutEditor::applicationShortcutCaptureFailed(
    const lumaro::Uuid& profileID, ShortcutCaptureStartFailure failure) {
  lumaro::writeLog("SHORTCUT CAPTURE failed reason=" +
                   std::string(shortcutCaptureFailureName(failure)));
  services_.mapping.shortcutCaptureFeedback = ShortcutCaptureFeedback{
      applicationShortcutContextID(profileID), ShortcutCaptureFeedback::Failed{failure}};
  services_.applications.applicationShortcutCaptureProfileID = std::nullopt;
  if (failure == ShortcutCaptureStartFailure::accessibilityPermissionRequired &&
      services_.accessibility) {
    services_.accessibility->isProcessTrustedWithPrompt();
  }
}

}  // namespace kestrune
