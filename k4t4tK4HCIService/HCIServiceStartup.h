#pragma once

// The helper's start-up and its restore command, before any client is served: the checks that
// it runs as root and is signed as itself, the repair of what an earlier run left behind, and
// the lines it logs. The composition root runs them on its main thread.

#include <sys/types.h>

#include <optional>
#include <span>
#include <string>

#include "k4t4tK4HCIService/HCIServiceLog.h"

namespace lumaro::hci {

class HCIClientTrust;
class HCIConfigurationStore;

inline constexpr std::string_view kRestoreArgument = "--restore";

// Whether "--restore" is among the arguments (anywhere; the others are ignored).
bool isRestoreCommand(std::span<const std::string> arguments);

// The restore command: restores an active journal. Returns the exit status (0 or 1).
int runRestoreCommand(HCIConfigurationStore& store, const HCIServiceLog& log);

// The client requirement when the helper runs as root and is signed as itself; otherwise logs
// the refusal and gives none (the process then exits with status 1).
std::optional<std::string> checkServiceStartup(uid_t effectiveUserId, HCIClientTrust& trust,
                                               const HCIServiceLog& log);

// Restores an active journal left by an earlier run. False (logged) when the journal cannot be
// read or restored: the helper must not serve then.
bool restoreLeftoverConfiguration(HCIConfigurationStore& store, const HCIServiceLog& log);

// The line that says the service is about to serve.
std::string startupEvent();

}  // namespace lumaro::hci
