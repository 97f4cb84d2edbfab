#pragma once

// The settings window's switch for opening the application at login: a mirror of the host's
// registration of the application's login item, requests to change it, and a flag raised when
// a request ends in another state than the one asked for. The host keeps the state; nothing
// here is stored. Created by the application delegate over the host's login item; main queue
// only.

#include "Foundation/Signal.h"
#include "Kestrune/settings/LoginItemRegistrationStatus.h"
#include "Platform/login_item/LoginItem.h"

namespace kestrune {

// An item the host cannot find counts as not registered.
LoginItemRegistrationStatus registrationStatus(lumaro::platform::LoginItemStatus status);

// The host's side of the switch: the platform's login item of the application.
using LoginItemControlling = lumaro::platform::LoginItem;

class LoginItemService final {
 public:
  // `controller` outlives the service.
  explicit LoginItemService(LoginItemControlling& controller);
  LoginItemService(const LoginItemService&) = delete;
  LoginItemService& operator=(const LoginItemService&) = delete;

  lumaro::Published<LoginItemRegistrationStatus> status;
  // The last request ended in another state than the one asked for.
  lumaro::Published<bool> didFailToUpdate{false};

  // Reads the host's status again; `clearFailure` also lowers the failure flag.
  void refresh(bool clearFailure);
  // Asks for the item to be on or off; a request for the state it is in does nothing. The
  // outcome shows in status and didFailToUpdate, and a failure is logged.
  void setEnabled(bool enabled);
  // Shows the host's settings of login items, where a registration waiting for approval is
  // approved; false when the host has none to show.
  bool openSystemSettingsLoginItems();

 private:
  LoginItemControlling& controller_;
};

}  // namespace kestrune
