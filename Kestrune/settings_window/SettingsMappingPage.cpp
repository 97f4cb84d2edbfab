#include "Kestrune/settings_window/SettingsMappingPage.h"

#include "Foundation/EnumTable.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings_window/SettingsStateRelay.h"
#include "Kestrune/settings_window/SettingsViewOptions.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune {

namespace {

using Outcome = ButtonMappingWriteRecovery::Outcome;

// The save feedback the screenshot mode asks for (construction, step 5).
void applySaveScenario(SettingsMappingPage& page, const SettingsViewOptions& options,
                       const std::optional<lumaro::Uuid>& deviceID,
                       lumaro::platform::RandomSource& random) {
  const std::string& scenario = *options.initialMappingSaveScenario;
  ButtonMappingSaveState state = ButtonMappingSaveState::idle(lumaro::platform::randomUuid(random));
  state.target = ButtonMappingSaveTarget{
      .profileID = options.initialMappingProfileID,
      .deviceID = deviceID,
      .button = options.initialMappingEditingButton.value_or(RemoteButton::ok),
      .trigger = options.initialMappingEditingTrigger.value_or(ButtonTrigger::singleClick),
  };
  if (scenario == "success" || scenario == "hold_cleared" || scenario == "hold_clear_failed") {
    state.outcome = Outcome::saved;
    state.holdClearedByActionChange = scenario == "hold_cleared";
    state.holdClearFailedByActionChange = scenario == "hold_clear_failed";
    page.mappingActionSave = std::move(state);
  } else if (scenario == "failure") {
    state.outcome = Outcome::failed;
    ConfiguredButtonAction paste;
    paste.action = ButtonAction::commandPaste;
    state.retry = ButtonMappingSaveState::RetryAction{paste};
    page.mappingActionSave = std::move(state);
  } else if (scenario == "unknown") {
    state.outcome = Outcome::unknown;
    page.mappingActionSave = std::move(state);
  } else if (scenario == "create" || scenario == "copy") {
    // No mapping profile exists while the mapping-profile feature is unavailable, so the copied
    // mapping is always named as the base one.
    page.mappingProfileCreation = ButtonMappingProfileCreation{
        .id = lumaro::platform::randomUuid(random),
        .sourceProfileID = options.initialMappingProfileID,
        .deviceID = deviceID,
        .sourceName = "Base keys",
        .name = options.initialMappingProfileID ? "Key Profile Copy" : "New Key Profile",
    };
  }
}

}  // namespace

SettingsMappingPage::SettingsMappingPage(const SettingsViewOptions& options,
                                         const std::optional<lumaro::Uuid>& selectedRemoteProfileID,
                                         lumaro::platform::RandomSource& random)
    : editingMappingProfileID(options.initialMappingProfileID),
      mappingActionSave(ButtonMappingSaveState::idle(lumaro::platform::randomUuid(random))),
      mappingHoldSave(ButtonMappingSaveState::idle(lumaro::platform::randomUuid(random))),
      isMappingVoiceSettingsPresented(options.initialMappingVoiceSettingsPresented),
      selectedRemoteButton(RemoteButton::ok),
      mappingHoldEditingButton(options.initialMappingHoldEditingButton),
      mappingActionFilter(
          options.initialMappingActionFilter
              ? lumaro::fromRaw<MappingActionFilter>(*options.initialMappingActionFilter)
                    .value_or(MappingActionFilter::all)
              : MappingActionFilter::all),
      shortcutEditorNavigationID(lumaro::platform::randomUuid(random)),
      initialShortcutPickerShowsKeyboard(options.initialShortcutPickerShowsKeyboard),
      initialMappingScrollsToGestureTiming(options.initialMappingScrollsToGestureTiming) {
  if (options.initialMappingHoldEditingButton) {
    selectedRemoteButton = *options.initialMappingHoldEditingButton;
  } else if (options.initialMappingEditingButton) {
    selectedRemoteButton = *options.initialMappingEditingButton;
    mappingEditingTarget = ShortcutEditingTarget{
        *options.initialMappingEditingButton,
        options.initialMappingEditingTrigger.value_or(ButtonTrigger::singleClick)};
  }
  if (options.initialMappingSaveScenario) {
    applySaveScenario(*this, options, selectedRemoteProfileID, random);
  }
}

void SettingsMappingPage::relayChanges(const lumaro::Signal<>& changed,
                                       std::vector<lumaro::Subscription>& into) const {
  relayDidChange(changed, into, editingMappingProfileID, mappingActionSave, mappingHoldSave,
                 mappingProfileCreation, savingMappingProfileError, mappingMacroSearch,
                 isMappingMacroSearchFocused, mappingVoiceSettingsRequest,
                 isMappingVoiceSettingsPresented, selectedRemoteButton, selectedSiriRemoteControlID,
                 selectedChromecastControlID, mappingEditingTarget, mappingHoldEditingButton,
                 mappingEditorScrollTarget, mappingContentIsScrolled, mappingEditorScrollRequest,
                 mappingActionFilter, shortcutEditorNavigationID, mappingFilterScrollRequest,
                 gestureTimingDraft, gestureTimingDraftModel, gestureTimingSaveConfirmed,
                 shortcutCaptureTarget, shortcutCaptureFeedback);
}

}  // namespace kestrune
