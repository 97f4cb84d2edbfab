#pragma once

// The registration of the application's login item as the login item service mirrors it from
// the host, and whether the settings window's switch shows it on. Plain value; any thread.

namespace kestrune {

enum class LoginItemRegistrationStatus { notRegistered, enabled, requiresApproval };

// Registered, whether or not the host still waits for the user's approval.
inline bool countsAsOn(LoginItemRegistrationStatus status) {
  return status != LoginItemRegistrationStatus::notRegistered;
}

}  // namespace kestrune
