#include "k4t4tK4HCIService/HCIServiceStartup.h"

#include <algorithm>

#include "AppleRemoteHCIProtocol/AppleRemoteHCIProtocol.h"
#include "k4t4tK4HCIService/HCIClientTrust.h"
#include "k4t4tK4HCIService/HCIConfigurationStore.h"

namespace lumaro::hci {
namespace {

// Restores the journal when it is active; true when nothing is left to restore.
bool restoreJournal(HCIConfigurationStore& store) {
  auto state = store.readState();
  if (!state) {
    return false;
  }
  return !state->active || store.restore().has_value();
}

}  // namespace

bool isRestoreCommand(std::span<const std::string> arguments) {
  return std::ranges::find(arguments, kRestoreArgument) != arguments.end();
}

int runRestoreCommand(HCIConfigurationStore& store, const HCIServiceLog& log) {
  if (restoreJournal(store)) {
    log("restore_command result=completed");
    return 0;
  }
  log("restore_command result=failed");
  return 1;
}

std::optional<std::string> checkServiceStartup(uid_t effectiveUserId, HCIClientTrust& trust,
                                               const HCIServiceLog& log) {
  std::optional<std::string> requirement;
  if (effectiveUserId == 0) {
    requirement = trust.requirement();
  }
  if (!requirement) {
    log("startup_failed reason=unsigned_or_not_root");
  }
  return requirement;
}

bool restoreLeftoverConfiguration(HCIConfigurationStore& store, const HCIServiceLog& log) {
  if (restoreJournal(store)) {
    return true;
  }
  log("startup_failed reason=configuration_restore_failed");
  return false;
}

std::string startupEvent() {
  return "startup version=" + std::to_string(AppleRemoteHCIConstants::serviceVersion);
}

}  // namespace lumaro::hci
