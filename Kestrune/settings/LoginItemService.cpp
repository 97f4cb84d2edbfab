#include "Kestrune/settings/LoginItemService.h"

#include <string>

#include "Foundation/Log.h"

namespace kestrune {

LoginItemRegistrationStatus registrationStatus(lumaro::platform::LoginItemStatus status) {
  using lumaro::platform::LoginItemStatus;
  switch (status) {
    case LoginItemStatus::enabled:
      return LoginItemRegistrationStatus::enabled;
    case LoginItemStatus::requiresApproval:
      return LoginItemRegistrationStatus::requiresApproval;
    case LoginItemStatus::notRegistered:
    case LoginItemStatus::notFound:
      break;
  }
  return LoginItemRegistrationStatus::notRegistered;
}

LoginItemService::LoginItemService(LoginItemControlling& controller)
    : status(registrationStatus(controller.status())), controller_(controller) {}

void LoginItemService::refresh(bool clearFailure) {
  status = registrationStatus(controller_.status());
  if (clearFailure) {
    didFailToUpdate = false;
  }
}

void LoginItemService::setEnabled(bool enabled) {
  if (enabled == countsAsOn(status.get())) {
    return;
  }
  didFailToUpdate = false;
  const auto result = enabled ? controller_.registerItem() : controller_.unregisterItem();
  const std::string requested = enabled ? "true" : "false";
  if (!result) {
    // The host's own error is neither logged nor shown.
    lumaro::writeLog("LOGIN ITEM update_failed requested_enabled=" + requested);
  }
  status = registrationStatus(controller_.status());
  const bool mismatch = enabled != countsAsOn(status.get());
  didFailToUpdate = mismatch;
  if (result && mismatch) {
    lumaro::writeLog("LOGIN ITEM status_mismatch requested_enabled=" + requested);
  }
}

bool LoginItemService::openSystemSettingsLoginItems() {
  return controller_.openSettings();
}

}  // namespace kestrune
