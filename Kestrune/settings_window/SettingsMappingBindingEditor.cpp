#include "Kestrune/settings_window/SettingsMappingBindingEditor.h"

#include <string>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/keyboard_output/ShortcutCaptureMonitor.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune {

void SettingsMappingBindingEditor::selectMappingFilter(MappingActionFilter filter) {
  SettingsMappingPage& page = services_.page;
  if (page.mappingActionFilter.get() == filter) {
    return;
  }
  page.mappingActionFilter = filter;
  page.mappingFilterScrollRequest = page.mappingFilterScrollRequest.get() + 1;
}

void SettingsMappingBindingEditor::openCustomShortcutsFromBasicKeys() {
  SettingsMappingPage& page = services_.page;
  services_.applications.applicationShortcutCaptureProfileID = std::nullopt;
  page.shortcutCaptureTarget = std::nullopt;
  const lumaro::Uuid navigationID = lumaro::platform::randomUuid(services_.random);
  page.shortcutEditorNavigationID = navigationID;
  page.mappingActionFilter = MappingActionFilter::customShortcuts;
  page.mappingFilterScrollRequest = page.mappingFilterScrollRequest.get() + 1;
  lumaro::writeLog("BUTTON MAPPING operation_id=" + navigationID.uuidString() +
                   " phase=requested action=open_custom_shortcuts source=basic_keys_header");
}

void SettingsMappingBindingEditor::openApplicationsPage() {
  services_.section.selectedSection = SettingsSection::applications();
}

void SettingsMappingBindingEditor::selectMappingAction(const ShortcutEditingTarget& target,
                                                       ButtonAction action) {
  services_.applications.applicationShortcutCaptureProfileID = std::nullopt;
  if (action == ButtonAction::customShortcut) {
    services_.page.shortcutCaptureTarget = target;
    return;
  }
  saveAction(target, action);
  services_.page.shortcutCaptureTarget = std::nullopt;
}

void SettingsMappingBindingEditor::setMappingBindingDisabled(const ShortcutEditingTarget& target,
                                                             bool disabled) {
  saveAction(target, disabled ? ButtonAction::disabled : ButtonAction::escape);
  endShortcutCaptures();
}

void SettingsMappingBindingEditor::startShortcutRecording(const ShortcutEditingTarget& target) {
  services_.applications.applicationShortcutCaptureProfileID = std::nullopt;
  services_.page.shortcutCaptureFeedback = std::nullopt;
  services_.page.shortcutCaptureTarget = target;
}

void SettingsMappingBindingEditor::cancelShortcutRecording() {
  services_.page.shortcutCaptureTarget = std::nullopt;
}

void SettingsMappingBindingEditor::clearShortcut(const ShortcutEditingTarget& target) {
  ConfiguredButtonAction configured =
      services_.editor.mappingConfiguration(target.button, target.trigger);
  configured.shortcut = std::nullopt;
  if (configured.action == ButtonAction::customShortcut) {
    configured.action = ButtonAction::disabled;
  }
  services_.editor.saveMappingBinding(configured, target.button, target.trigger);
  services_.page.shortcutCaptureFeedback = std::nullopt;
}

void SettingsMappingBindingEditor::shortcutCaptured(const ShortcutEditingTarget& target,
                                                    const CustomKeyboardShortcut& shortcut) {
  saveShortcut(target, shortcut);
  lumaro::writeLog("SHORTCUT CAPTURE completed target=button");
  services_.page.shortcutCaptureFeedback =
      ShortcutCaptureFeedback{target.id(), ShortcutCaptureFeedback::Succeeded{}};
  services_.page.shortcutCaptureTarget = std::nullopt;
}

void SettingsMappingBindingEditor::shortcutCaptureFailed(const ShortcutEditingTarget& target,
                                                         ShortcutCaptureStartFailure failure) {
  lumaro::writeLog("SHORTCUT CAPTURE failed reason=" +
                   std::string(shortcutCaptureFailureName(failure)));
  services_.page.shortcutCaptureFeedback =
      ShortcutCaptureFeedback{target.id(), ShortcutCaptureFeedback::Failed{failure}};
  services_.page.shortcutCaptureTarget = std::nullopt;
  if (failure == ShortcutCaptureStartFailure::accessibilityPermissionRequired &&
      services_.accessibility) {
    services_.accessibility->isProcessTrustedWithPrompt();
  }
}

void SettingsMappingBindingEditor::shortcutPicked(const ShortcutEditingTarget& target,
                                                  const CustomKeyboardShortcut& shortcut) {
  saveShortcut(target, shortcut);
  services_.page.shortcutCaptureFeedback = std::nullopt;
}

void SettingsMappingBindingEditor::shortcutEditorPresented() {
  scope_.post([navigationID = services_.page.shortcutEditorNavigationID.get()] {
    lumaro::writeLog("BUTTON MAPPING operation_id=" + navigationID.uuidString() +
                     " phase=completed action=open_custom_shortcuts result=editor_presented");
  });
}

void SettingsMappingBindingEditor::chooseMappingMacro(const ShortcutEditingTarget& target,
                                                      const ConfiguredButtonAction& configured,
                                                      const std::string& macroID) {
  ConfiguredButtonAction chosen = configured;
  chosen.action = ButtonAction::combinationAction;
  chosen.macroID = macroID;
  services_.editor.saveMappingBinding(chosen, target.button, target.trigger);
}

void SettingsMappingBindingEditor::manageMappingMacros() {
  services_.page.mappingActionFilter = MappingActionFilter::combinations;
  services_.page.mappingMacroSearch = std::string();
  services_.section.selectedSection = SettingsSection{"macros"};
}

void SettingsMappingBindingEditor::endShortcutCaptures() {
  services_.page.shortcutCaptureTarget = std::nullopt;
  services_.applications.applicationShortcutCaptureProfileID = std::nullopt;
}

void SettingsMappingBindingEditor::saveAction(const ShortcutEditingTarget& target,
                                              ButtonAction action) {
  ConfiguredButtonAction configured =
      services_.editor.mappingConfiguration(target.button, target.trigger);
  configured.action = action;
  services_.editor.saveMappingBinding(configured, target.button, target.trigger);
}

void SettingsMappingBindingEditor::saveShortcut(const ShortcutEditingTarget& target,
                                                const CustomKeyboardShortcut& shortcut) {
  ConfiguredButtonAction configured =
      services_.editor.mappingConfiguration(target.button, target.trigger);
  configured.action = ButtonAction::customShortcut;
  configured.shortcut = shortcut;
  services_.editor.saveMappingBinding(configured, target.button, target.trigger);
}

}  // namespace kestrune
