#pragma once

// The application's own login item: whether the session opens the application when the user
// logs in, and the requests to register or unregister it. The host keeps the registration;
// this reads and changes it synchronously. Main queue only.

#include <string>

#include "Foundation/Expected.h"

namespace lumaro::platform {

enum class LoginItemStatus {
  notRegistered,
  enabled,           // registered and in effect
  requiresApproval,  // registered; waits for the user's approval
  notFound,          // the host cannot find the application to register
};

// Why a request failed, in the host's own words.
struct LoginItemError {
  std::string operation;  // "register", "unregister"
  std::string detail;
  friend bool operator==(const LoginItemError&, const LoginItemError&) = default;
};

class LoginItem {
 public:
  virtual ~LoginItem() = default;

  virtual LoginItemStatus status() const = 0;
  // Asks for the item to be opened at login. A success may still leave another status.
  virtual Expected<void, LoginItemError> registerItem() = 0;
  // Asks for the item not to be opened at login.
  virtual Expected<void, LoginItemError> unregisterItem() = 0;
  // Shows the host's own settings of login items, where the user approves or removes them;
  // false when the host has no such place or did not open it.
  virtual bool openSettings() = 0;
};

}  // namespace lumaro::platform
