#include "Kestrune/settings_window/views/K4T4THCIControlsPresenter.h"

#include "Foundation/EnumTable.h"

namespace kestrune {

std::string k4HCIStatusKey(K4T4THCIStatus status) {
  return "k4t4t.hci.status." + std::string(lumaro::toRaw(status));
}

bool k4HCIAuthorizeAllowed(const K4T4THCIControlsInputs& inputs) {
  return inputs.enabled && inputs.canUse && !inputs.requested;
}

K4T4THCIControlsLayout k4HCIControlsLayout(const K4T4THCIControlsInputs& inputs) {
  if (!inputs.candidate) {
    return {};
  }
  return {.visible = true,
          .switchOn = inputs.enabled,
          .switchEnabled = inputs.canUse || inputs.enabled,
          .statusKey = k4HCIStatusKey(inputs.status),
          .authorizeShown = k4HCIAuthorizeAllowed(inputs)};
}

CardPanelLook k4HCIPanelLook() {
  CardPanelLook look = profilePanelLook();
  look.contentInset = 14;
  return look;
}

}  // namespace kestrune
