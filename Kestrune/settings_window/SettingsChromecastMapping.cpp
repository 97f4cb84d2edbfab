#include "Kestrune/settings_window/SettingsChromecastMapping.h"

#include "Foundation/EnumTable.h"
#include "Kestrune/chromecast/ChromecastRemoteControl.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/settings_window/SettingsHardwareMapping.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"

namespace kestrune {

namespace {

std::optional<ChromecastRemoteControl> controlNamed(std::string_view controlID) {
  return lumaro::fromRaw<ChromecastRemoteControl>(controlID);
}

std::optional<ButtonTrigger> triggerNamed(std::string_view trigger) {
  return lumaro::fromRaw<ButtonTrigger>(trigger);
}

std::string_view triggerKey(ButtonTrigger trigger) {
  switch (trigger) {
    case ButtonTrigger::singleClick:
      return "trigger.single_click";
    case ButtonTrigger::doubleClick:
      return "trigger.double_click";
    case ButtonTrigger::longPress:
      return "trigger.long_press";
  }
  return "trigger.single_click";
}

}  // namespace

std::string SettingsChromecastMapping::chromecastButtonTitle(std::string_view controlID) const {
  const auto control = controlNamed(controlID);
  return control ? displayName(remoteButton(*control), services_.texts) : std::string(controlID);
}

std::string SettingsChromecastMapping::chromecastTriggerTitle(std::string_view trigger) const {
  const auto named = triggerNamed(trigger);
  return named ? services_.texts.text(triggerKey(*named)) : std::string(trigger);
}

ChromecastMappingSlotSummary SettingsChromecastMapping::chromecastActionSummary(
    std::string_view controlID, std::string_view trigger) const {
  const auto control = controlNamed(controlID);
  const auto named = triggerNamed(trigger);
  if (!control || !named) {
    return {services_.texts.text("action.disabled"), false, std::nullopt};
  }
  const GeneralPreferencesStore& preferences = services_.preferences;
  // Only the system's reserve changes what a slot says, not a mapping profile's scope.
  if (canvasReservedControlIDs(preferences.chromecastAllowSystemReservedKeys.get(),
                               preferences.chromecastSystemReservedExceptions.get())
          .contains(std::string(controlID))) {
    return {*named == ButtonTrigger::singleClick
                ? services_.texts.text(systemReservedSummaryKey(*control))
                : std::string("\u2014"),
            false, std::nullopt};
  }
  const RemoteButton button = remoteButton(*control);
  const SettingsMappingEditor& editor = services_.editor;
  return {editor.mappingActionSummary(button, *named, std::nullopt),
          editor.mappingConfiguration(button, *named).action != ButtonAction::disabled,
          std::nullopt};
}

ChromecastMappingSlotSummary SettingsChromecastMapping::chromecastHoldSummary(
    std::string_view controlID) const {
  const auto control = controlNamed(controlID);
  if (!control) {
    return {services_.texts.text("button_mapping.hold.entry"), false, std::nullopt};
  }
  const RemoteButton button = remoteButton(*control);
  const SettingsMappingEditor& editor = services_.editor;
  const auto& profileID = services_.page.editingMappingProfileID.get();
  return {.text = editor.mappingHoldSummary(button, profileID, true),
          .isConfigured = editor.mappingHoldMode(button) != RemoteButtonHoldMode::once,
          .detail = editor.mappingHoldSummary(button, profileID, false)};
}

std::set<std::string> SettingsChromecastMapping::chromecastReservedControlIDs() const {
  const GeneralPreferencesStore& preferences = services_.preferences;
  std::set<std::string> reserved =
      canvasReservedControlIDs(preferences.chromecastAllowSystemReservedKeys.get(),
                               preferences.chromecastSystemReservedExceptions.get());
  reserved.merge(profileScopeReservedChromecastControlIDs());
  return reserved;
}

std::set<std::string> SettingsChromecastMapping::profileScopeReservedChromecastControlIDs() const {
  std::set<std::string> reserved;
  if (services_.page.editingMappingProfileID.get()) {
    for (ChromecastRemoteControl control : lumaro::allCases<ChromecastRemoteControl>()) {
      reserved.emplace(canvasControlID(control));
    }
  }
  return reserved;
}

void SettingsChromecastMapping::editChromecastAction(std::string_view controlID,
                                                     std::string_view trigger) {
  const auto control = controlNamed(controlID);
  const auto named = triggerNamed(trigger);
  if (!control || !named) {
    return;
  }
  services_.page.selectedChromecastControlID = std::string(controlID);
  services_.hardwareMapping.editTrigger(remoteButton(*control), *named);
}

void SettingsChromecastMapping::editChromecastHold(std::string_view controlID) {
  const auto control = controlNamed(controlID);
  if (!control) {
    return;
  }
  services_.page.selectedChromecastControlID = std::string(controlID);
  services_.hardwareMapping.editHold(remoteButton(*control));
}

void SettingsChromecastMapping::presentChromecastVoiceSettings() {
  services_.editor.presentMappingVoiceSettings();
}

}  // namespace kestrune
