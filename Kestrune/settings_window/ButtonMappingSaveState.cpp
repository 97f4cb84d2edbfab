#include "Kestrune/settings_window/ButtonMappingSaveState.h"

#include "Kestrune/remote_buttons/RemoteButton.h"

namespace kestrune {

std::string_view ButtonMappingWriteRecovery::name(Outcome outcome) {
  switch (outcome) {
    case Outcome::saved:
      return "saved";
    case Outcome::failed:
      return "failed";
    case Outcome::unknown:
      return "unknown";
  }
  return {};
}

std::string_view ButtonMappingWriteRecovery::reason(Outcome outcome) {
  switch (outcome) {
    case Outcome::saved:
      return "storage_confirmed";
    case Outcome::failed:
      return "storage_failed";
    case Outcome::unknown:
      return "reload_failed";
  }
  return {};
}

ButtonMappingSaveState ButtonMappingSaveState::idle(lumaro::Uuid receipt) {
  ButtonMappingSaveState state;
  state.receipt = receipt;
  return state;
}

bool ButtonMappingSaveState::performRetry(
    const ButtonMappingSaveTarget& target,
    const std::function<void(const std::optional<ConfiguredButtonAction>&)>& writeAction,
    const std::function<void(const RemoteButtonHoldMode&)>& writeHold) const {
  if (!this->target || *this->target != target ||
      outcome != ButtonMappingWriteRecovery::Outcome::failed || !retry) {
    return false;
  }
  if (const auto* hold = std::get_if<RetryHold>(&*retry)) {
    writeHold(hold->mode);
  } else {
    writeAction(std::get<RetryAction>(*retry).action);
  }
  return true;
}

}  // namespace kestrune
