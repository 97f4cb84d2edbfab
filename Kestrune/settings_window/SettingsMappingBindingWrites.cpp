// The mapping page's binding writes and what its save status lines read and do.

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Platform/crypto/RandomSource.h"

namespace kestrune {

using Outcome = ButtonMappingWriteRecovery::Outcome;

void SettingsMappingEditor::saveMappingBinding(const std::optional<ConfiguredButtonAction>& action,
                                               RemoteButton button, ButtonTrigger trigger) {
  if (!canWriteMappingBinding(button, trigger)) {
    return;
  }
  auto& page = services_.page;
  auto& profiles = services_.profiles;
  const ConfiguredButtonAction previousAction = mappingConfiguration(button, trigger);
  const RemoteButtonHoldMode previousHold = mappingHoldMode(button);
  page.mappingHoldSave = idleRecord();
  const auto deviceID = selectedRemoteProfileID();
  const std::string operationID = newOperationID();
  const std::string triggerName(lumaro::toRaw(trigger));
  lumaro::writeLog("BUTTON CONFIGURATION operation_id=" + operationID +
                   " scope=base button=" + std::string(lumaro::toRaw(button)) +
                   " trigger=" + triggerName + " action=write phase=requested result=requested");

  // An absent action is not written: only the reload can tell, and it never matches.
  Outcome outcome = Outcome::saved;
  if (!action || !profiles.writeBaseBinding(*action, button, trigger, deviceID)) {
    if (!profiles.reloadBaseMapping()) {
      outcome = Outcome::unknown;
    } else {
      outcome = action && profiles.configuredBaseAction(button, trigger) == *action
                    ? Outcome::saved
                    : Outcome::failed;
    }
  }

  ButtonMappingSaveState record = page.mappingActionSave.get();
  record.target =
      ButtonMappingSaveTarget{page.editingMappingProfileID.get(), deviceID, button, trigger};
  record.outcome = outcome;
  record.retry = outcome == Outcome::failed ? std::optional<ButtonMappingSaveState::Retry>(
                                                  ButtonMappingSaveState::RetryAction{action})
                                            : std::nullopt;
  record.holdClearedByActionChange = false;
  record.holdClearFailedByActionChange = false;
  record.receipt = lumaro::platform::randomUuid(services_.random);
  page.mappingActionSave = record;

  // A double click never bears on the hold mode; nor does a write that changed nothing.
  if (outcome == Outcome::saved && trigger != ButtonTrigger::doubleClick &&
      mappingConfiguration(button, trigger) != previousAction) {
    const RemoteButtonInteractionSnapshot snapshot = mappingHoldSnapshot(button);
    if (snapshot.shouldClearHold(trigger, previousHold)) {
      const Outcome cleared = setMappingHoldMode(RemoteButtonHoldMode::once, button, operationID);
      record = page.mappingActionSave.get();
      record.holdClearedByActionChange = cleared == Outcome::saved;
      record.holdClearFailedByActionChange = cleared != Outcome::saved;
      page.mappingActionSave = record;
      lumaro::writeLog(
          "BUTTON CONFIGURATION operation_id=" + operationID + " action=hold_reconcile trigger=" +
          triggerName + " previous=" + std::string(lumaro::toRaw(previousHold)) +
          " phase=completed result=" + std::string(ButtonMappingWriteRecovery::name(cleared)));
    } else if (previousHold == RemoteButtonHoldMode::once) {
      reconcileMappingHoldMode(button, operationID);
    }
  }

  lumaro::writeLog("BUTTON CONFIGURATION operation_id=" + operationID +
                   " action=write phase=completed result=" +
                   std::string(ButtonMappingWriteRecovery::name(outcome)) +
                   " reason=" + std::string(ButtonMappingWriteRecovery::reason(outcome)));
}

MappingSaveStatus SettingsMappingEditor::mappingSaveStatus(
    RemoteButton button, const std::optional<ButtonTrigger>& trigger, bool holdOnly) const {
  const auto& page = services_.page;
  MappingSaveStatus status;
  status.holdOnly = holdOnly;
  status.button = button;
  status.trigger = trigger;
  status.profileEdited = isProfileEdited();
  status.writable =
      holdOnly ? canWriteMappingHold(button) : trigger && canWriteMappingBinding(button, *trigger);
  status.target =
      ButtonMappingSaveTarget{page.editingMappingProfileID.get(), selectedRemoteProfileID(), button,
                              holdOnly ? std::nullopt : trigger};
  const ButtonMappingSaveState& record =
      holdOnly ? page.mappingHoldSave.get() : page.mappingActionSave.get();
  status.shown = record.target == status.target ? record : idleRecord();
  return status;
}

void SettingsMappingEditor::retryMappingSave(const MappingSaveStatus& status) {
  if (status.shown.target != status.target) {
    return;
  }
  invalidateChangedMappingHoldRetry();
  const bool holdRetry =
      status.shown.retry &&
      std::holds_alternative<ButtonMappingSaveState::RetryHold>(*status.shown.retry);
  if (holdRetry && !services_.page.mappingHoldSave->retry) {
    return;  // the remote, the profile, the button's actions or its hold mode changed since
  }
  status.shown.performRetry(
      status.target,
      [&](const std::optional<ConfiguredButtonAction>& action) {
        if (status.trigger) {
          saveMappingBinding(action, status.button, *status.trigger);
        }
      },
      [&](const RemoteButtonHoldMode& mode) {
        setMappingHoldMode(mode, status.button, std::nullopt);
      });
}

void SettingsMappingEditor::restoreMappingHold(const MappingSaveStatus& status) {
  if (setMappingHoldMode(RemoteButtonHoldMode::once, status.button, std::nullopt) !=
      Outcome::saved) {
    return;
  }
  auto& page = services_.page;
  ButtonMappingSaveState record = page.mappingActionSave.get();
  record.target = status.target;
  record.outcome = Outcome::saved;
  record.retry.reset();
  record.holdClearedByActionChange = false;
  record.holdClearFailedByActionChange = false;
  record.receipt = lumaro::platform::randomUuid(services_.random);
  page.mappingActionSave = record;
  record.holdClearedByActionChange = true;
  page.mappingActionSave = record;
}

void SettingsMappingEditor::expireMappingSaveSuccess(bool holdOnly, const lumaro::Uuid& receipt) {
  auto& stored = holdOnly ? services_.page.mappingHoldSave : services_.page.mappingActionSave;
  if (stored->receipt != receipt || stored->outcome != Outcome::saved) {
    return;
  }
  ButtonMappingSaveState record = stored.get();
  record.outcome.reset();
  record.holdClearedByActionChange = false;
  stored = record;
}

}  // namespace kestrune
