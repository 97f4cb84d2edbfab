#include "Kestrune/settings_window/views/MappingVoiceSettingsPresenter.h"

#include "Foundation/EnumTable.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"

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

MappingVoiceSettingsPresenter::MappingVoiceSettingsPresenter(MappingPagePorts& ports)
    : ports_(ports), texts_(ports.texts) {}

MappingVoiceSettingsInputs MappingVoiceSettingsPresenter::inputs(
    bool includeSiriScrollArrow) const {
  const MappingPanelSource& panels = ports_.panels;
  MappingVoiceSettingsInputs inputs;
  if (const auto remote = ports_.page.selectedRemote()) {
    inputs.model = remote->model;
  }
  inputs.capabilities = panels.selectedRemoteVoiceCapabilities();
  inputs.voiceKeyMode = panels.voiceKeyMode();
  inputs.fnTapModeEnabled = panels.isVoiceFnTapModeEnabled();
  inputs.scrollArrowReversed = panels.isSiriRemoteScrollArrowReversed();
  inputs.profileEdited = ports_.page.isMappingProfileEdited();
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
  ports_.requests.chooseVoiceKeyMode(mode);
}

void MappingVoiceSettingsPresenter::mismatchActionPressed() const {
  ports_.requests.chooseVoiceKeyMode(VoiceKeyMode::function);
}

void MappingVoiceSettingsPresenter::fnTapSwitched(bool enabled) const {
  ports_.requests.setVoiceFnTapModeEnabled(enabled);
}

void MappingVoiceSettingsPresenter::scrollArrowSwitched(bool reversed) const {
  ports_.requests.setSiriRemoteScrollArrowReversed(reversed);
}

void MappingVoiceSettingsPresenter::restoreDefaultsPressed() const {
  if (ports_.page.isMappingProfileEdited()) {
    return;
  }
  ports_.requests.restoreDefaultBindings();
  ports_.requests.selectRemoteButton(RemoteButton::ok);
}

}  // namespace kestrune
