#include "Kestrune/settings_window/views/MappingVoiceSettingsPresenter.h"

#include "Foundation/EnumTable.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsView.h"

namespace kestrune {

bool isChromecastVoiceRemote(const std::optional<XiaomiRemoteModel>& model) {
  return model == XiaomiRemoteModel::chromecastVoiceRemote;
}

MappingVoiceSettingsPresentation mappingVoiceSettings(const MappingVoiceSettingsInputs& inputs) {
  MappingVoiceSettingsPresentation shown;
  shown.isChromecast = isChromecastVoiceRemote(inputs.model);
  for (const VoiceKeyMode mode : lumaro::allCases<VoiceKeyMode>()) {
    shown.segments.push_back({mode, localizationKey(mode), mode == inputs.voiceKeyMode});
  }
  const bool function = inputs.voiceKeyMode == VoiceKeyMode::function;
  if (!function) {
    shown.mismatchMode = inputs.voiceKeyMode;
  }
  // Without a selected remote neither capability holds, whatever was last reported.
  const SelectedRemoteVoiceCapabilities capabilities =
      inputs.model ? inputs.capabilities : SelectedRemoteVoiceCapabilities{};
  shown.showsChromecastVoiceMode = shown.isChromecast;
  shown.showsFnTap = !capabilities.togglesVoice;
  shown.fnTapOn = inputs.fnTapModeEnabled;
  shown.fnTapEnabled = function;
  shown.fnTapOpacity = function ? 1 : MappingVoiceSettingsMetrics::disabledOpacity;
  shown.showsScrollArrow = inputs.includeSiriScrollArrow && capabilities.hasTouchSurface;
  shown.scrollArrowReversed = inputs.scrollArrowReversed;
  shown.restoreDefaultsEnabled = !inputs.profileEdited;
  return shown;
}

MappingVoiceSettingsPresenter::MappingVoiceSettingsPresenter(SettingsView& view)
    : view_(view), texts_(view.services().texts) {}

MappingVoiceSettingsInputs MappingVoiceSettingsPresenter::inputs(
    bool includeSiriScrollArrow) const {
  const auto& services = view_.services();
  MappingVoiceSettingsInputs inputs;
  if (const auto profile = services.settings.selectedRemoteProfile()) {
    inputs.model = profile->model;
  }
  inputs.capabilities = services.coordinator.mapping.selectedRemoteVoiceCapabilities();
  inputs.voiceKeyMode = services.settings.voiceKeyMode.get();
  inputs.fnTapModeEnabled = services.settings.voiceFnTapModeEnabled.get();
  inputs.scrollArrowReversed = services.settings.siriRemoteScrollArrowReversed.get();
  inputs.profileEdited = view_.mapping().editingMappingProfileID.get().has_value();
  inputs.includeSiriScrollArrow = includeSiriScrollArrow;
  return inputs;
}

MappingVoiceSettingsPresentation MappingVoiceSettingsPresenter::panel(
    bool includeSiriScrollArrow) const {
  return mappingVoiceSettings(inputs(includeSiriScrollArrow));
}

std::string MappingVoiceSettingsPresenter::mismatchTitle(VoiceKeyMode mode) const {
  return texts_.formatted("connection.voice_key_mode.mismatch.title",
                          {texts_.text(localizationKey(mode))});
}

void MappingVoiceSettingsPresenter::voiceKeyModeChosen(VoiceKeyMode mode) const {
  view_.services().coordinator.mapping.setVoiceKeyMode(mode);
}

void MappingVoiceSettingsPresenter::mismatchActionPressed() const {
  view_.services().coordinator.mapping.setVoiceKeyMode(VoiceKeyMode::function);
}

void MappingVoiceSettingsPresenter::fnTapSwitched(bool enabled) const {
  view_.services().coordinator.mapping.setVoiceFnTapModeEnabled(enabled);
}

void MappingVoiceSettingsPresenter::scrollArrowSwitched(bool reversed) const {
  view_.services().settings.siriRemoteScrollArrowReversed = reversed;
}

void MappingVoiceSettingsPresenter::restoreDefaultsPressed() const {
  SettingsMappingPage& page = view_.mapping();
  if (page.editingMappingProfileID.get()) {
    return;
  }
  view_.services().settings.resetBindings();
  page.selectedRemoteButton = RemoteButton::ok;
}

}  // namespace kestrune
