// The mapping page's hold-mode writes, the default hold mode after a binding change, and the
// resets of its save records.

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/settings/InteractionSettingsStore.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune {

namespace {

using Outcome = ButtonMappingWriteRecovery::Outcome;

constexpr std::array kTriggers{ButtonTrigger::singleClick, ButtonTrigger::doubleClick,
                               ButtonTrigger::longPress};

}  // namespace

bool SettingsMappingEditor::canWriteMappingHold(RemoteButton) const {
  return !isProfileEdited();
}

Outcome SettingsMappingEditor::setMappingHoldMode(
    RemoteButtonHoldMode mode, RemoteButton button,
    const std::optional<std::string>& parentOperationID) {
  if (isHoldDown(mode) && button != RemoteButton::left && button != RemoteButton::right) {
    return Outcome::failed;
  }
  if (!canWriteMappingHold(button)) {
    return Outcome::failed;
  }
  auto& page = services_.page;
  auto& interaction = services_.interaction;
  const auto deviceID = selectedRemoteProfileID();
  page.mappingHoldSave = idleRecord();
  const std::string operationID = newOperationID();
  const std::string_view buttonName = lumaro::toRaw(button);
  const std::string_view modeName = lumaro::toRaw(mode);
  lumaro::writeLog("BUTTON CONFIGURATION operation_id=" + operationID +
                   " parent_operation_id=" + parentOperationID.value_or("none") +
                   " scope=base button=" + std::string(buttonName) +
                   " trigger=none action=hold mode=" + std::string(modeName) +
                   " phase=requested result=requested");

  Outcome outcome = Outcome::saved;
  if (!interaction.writeHoldMode(mode, button, deviceID)) {
    if (!interaction.reloadBaseHoldModes()) {
      outcome = Outcome::unknown;
    } else {
      const auto& modes = interaction.interactionSettings->modes;
      const auto stored = modes.find(std::string(buttonName));
      outcome =
          stored != modes.end() && stored->second == modeName ? Outcome::saved : Outcome::failed;
    }
  }

  ButtonMappingSaveState record = page.mappingHoldSave.get();
  record.target =
      ButtonMappingSaveTarget{page.editingMappingProfileID.get(), deviceID, button, std::nullopt};
  record.outcome = outcome;
  record.retry =
      outcome == Outcome::failed
          ? std::optional<ButtonMappingSaveState::Retry>(ButtonMappingSaveState::RetryHold{mode})
          : std::nullopt;
  record.holdClearedByActionChange = false;
  record.holdClearFailedByActionChange = false;
  record.receipt = lumaro::platform::randomUuid(services_.random);
  page.mappingHoldSave = record;
  record.holdActions = triggerActions(button);
  page.mappingHoldSave = record;
  record.holdMode = mappingHoldMode(button);
  page.mappingHoldSave = record;

  lumaro::writeLog("BUTTON CONFIGURATION operation_id=" + operationID +
                   " scope=base button=" + std::string(buttonName) +
                   " action=hold mode=" + std::string(modeName) + " phase=completed result=" +
                   std::string(ButtonMappingWriteRecovery::name(outcome)) +
                   " reason=" + std::string(ButtonMappingWriteRecovery::reason(outcome)));
  return outcome;
}

void SettingsMappingEditor::reconcileMappingHoldMode(RemoteButton button,
                                                     const std::string& operationID) {
  const auto& modes = services_.interaction.interactionSettings->modes;
  const auto stored = modes.find(std::string(lumaro::toRaw(button)));
  const std::optional<RemoteButtonHoldMode> explicitMode =
      stored == modes.end() ? std::nullopt : lumaro::fromRaw<RemoteButtonHoldMode>(stored->second);
  if (isProfileEdited()) {
    return;
  }
  const RemoteButtonInteractionSnapshot snapshot = mappingHoldSnapshot(button);
  if (explicitMode && !snapshot.blockers(*explicitMode).empty()) {
    setMappingHoldMode(RemoteButtonHoldMode::once, button, operationID);
    return;
  }
  if (auto mode = RemoteButtonHoldModeDefault::storedMode(explicitMode, snapshot)) {
    setMappingHoldMode(*mode, button, operationID);
  }
}

void SettingsMappingEditor::invalidateChangedMappingHoldRetry() {
  auto& page = services_.page;
  const ButtonMappingSaveState& record = page.mappingHoldSave.get();
  if (!record.retry || !record.target) {
    return;
  }
  const ButtonMappingSaveTarget& target = *record.target;
  const bool changed = target.profileID != page.editingMappingProfileID.get() ||
                       target.deviceID != selectedRemoteProfileID() ||
                       record.holdActions != triggerActions(target.button) ||
                       record.holdMode != mappingHoldMode(target.button);
  if (changed) {
    page.mappingHoldSave = idleRecord();
  }
}

void SettingsMappingEditor::clearMappingSaveFeedback() {
  auto& page = services_.page;
  page.mappingActionSave = idleRecord();
  page.mappingHoldSave = idleRecord();
  page.shortcutCaptureTarget = std::nullopt;
  services_.applications.applicationShortcutCaptureProfileID = std::nullopt;
}

void SettingsMappingEditor::clearMappingHoldFeedbackForChangedButton() {
  auto& page = services_.page;
  const std::optional<RemoteButton> edited =
      page.mappingEditingTarget.get() ? std::optional(page.mappingEditingTarget->value().button)
                                      : page.mappingHoldEditingButton.get();
  const auto& target = page.mappingHoldSave->target;
  if (!target ? edited.has_value() : edited != target->button) {
    page.mappingHoldSave = idleRecord();
  }
}

// ---- Shared ----

ButtonMappingSaveState SettingsMappingEditor::idleRecord() const {
  return ButtonMappingSaveState::idle(lumaro::platform::randomUuid(services_.random));
}

std::string SettingsMappingEditor::newOperationID() const {
  return lumaro::platform::randomUuid(services_.random).uuidString();
}

// The same reading of each trigger's display as mappingConfiguration.
std::vector<ConfiguredButtonAction> SettingsMappingEditor::triggerActions(
    RemoteButton button) const {
  std::vector<ConfiguredButtonAction> actions;
  for (ButtonTrigger trigger : kTriggers) {
    actions.push_back(mappingConfiguration(button, trigger));
  }
  return actions;
}

}  // namespace kestrune
