#include "k4t4tK4HCIService/HCIServiceCoordinator.h"

#include <string>

#include "AppleRemoteHCIProtocol/AppleRemoteHCIProtocol.h"
#include "AppleRemoteHCIProtocol/AppleRemoteHCITraceConfiguration.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Platform/defaults/PropertyListXml.h"
#include "k4t4tK4HCIService/HCIConfigurationStore.h"

namespace lumaro::hci {
namespace {

using Step = Expected<void, HCIStoreError>;

Unexpected<HCIStoreError> coordinatorFailure(HCIServiceErrorKind kind) {
  return unexpected(HCIStoreError(HCIServiceError{kind, 0}));
}

std::string withCode(std::string_view text, const HCIStoreError& error) {
  return std::string(text) + " code=" + std::to_string(serviceLogCode(error));
}

// A right already in place may be the system's own or the client's, never another
// application's; one without a readable identifier is taken as the system's.
Step checkOriginalRight(const std::optional<Bytes>& right) {
  if (!right) {
    return {};
  }
  auto parsed = platform::parsePropertyList(*right);
  if (!parsed) {
    return unexpected(HCIStoreError(propertyListReadError()));
  }
  const auto* definition = parsed->dictionaryIfAny();
  if (!definition) {
    return {};
  }
  auto identifier = definition->find("identifier");
  if (identifier == definition->end() || !identifier->second.isString()) {
    return {};
  }
  const auto& name = std::get<std::string>(identifier->second.value());
  if (name.starts_with("com.apple.") || name == AppleRemoteHCIConstants::expectedClientIdentifier) {
    return {};
  }
  return coordinatorFailure(HCIServiceErrorKind::conflictingConfiguration);
}

}  // namespace

HCIServiceCoordinator::HCIServiceCoordinator(HCIConfigurationStore& store, WorkQueue& expiryQueue,
                                             uid_t effectiveUserId, HCIServiceLog log)
    : store_(store),
      expiryQueue_(expiryQueue),
      effectiveUserId_(effectiveUserId),
      log_(std::move(log)),
      state_(std::make_shared<State>()) {}

HCIServiceCoordinator::~HCIServiceCoordinator() {
  std::lock_guard lock(state_->mutex);
  state_->ended = true;
  state_->expiry.cancel();
}

bool HCIServiceCoordinator::acquire(const Uuid& session) {
  std::lock_guard lock(state_->mutex);
  auto& state = *state_;
  if (state.owner || state.ended) {
    return false;
  }
  auto enable = [&]() -> Step {
    if (effectiveUserId_ != 0) {
      return coordinatorFailure(HCIServiceErrorKind::notRoot);
    }
    auto journal = store_.readState();
    if (!journal) {
      return unexpected(journal.error());
    }
    if (journal->active) {
      if (auto leftover = store_.restore(); !leftover) {
        return leftover;
      }
    }
    auto preferences = store_.readProtectedFile(store_.preferencesURL());
    if (!preferences) {
      return unexpected(preferences.error());
    }
    auto live = AppleRemoteHCITraceConfiguration::liveButtonPreferencesData(*preferences);
    if (!live) {
      return unexpected(HCIStoreError(live.error()));
    }
    auto right = store_.readAuthorizationRight();
    if (!right) {
      return unexpected(right.error());
    }
    if (auto checked = checkOriginalRight(*right); !checked) {
      return checked;
    }
    PersistedHCIState taken{.active = true,
                            .originalPlistPresent = preferences->has_value(),
                            .originalPlistData = *preferences,
                            .originalAuthorizationRightPresent = right->has_value(),
                            .originalAuthorizationRightData = *right};
    if (auto written = store_.writeState(taken); !written) {
      return written;
    }
    Step changed = store_.writeTemporaryPacketLoggerAuthorizationRight();
    if (changed) {
      changed = store_.writeRawPreferences(*live);
    }
    if (changed) {
      changed = store_.reloadBluetoothDaemon();
    }
    if (!changed) {
      // Rolled back at once; the step's own failure is the one reported.
      (void)store_.restore();
    }
    return changed;
  };
  if (auto enabled = enable(); !enabled) {
    log_(withCode("lease_failed result=configuration_enable_failed", enabled.error()));
    return false;
  }
  state.owner = session;
  state.sealed = false;
  state.restorationRetries = 0;
  armExpiry(session, acquiredLease);
  log_("lease_acquired active_leases=1");
  return true;
}

bool HCIServiceCoordinator::seal(const Uuid& session) {
  std::lock_guard lock(state_->mutex);
  auto& state = *state_;
  if (state.owner != session || state.sealed || state.ended) {
    return false;
  }
  auto putBack = [&]() -> Step {
    if (effectiveUserId_ != 0) {
      return coordinatorFailure(HCIServiceErrorKind::notRoot);
    }
    auto journal = store_.readState();
    if (!journal) {
      return unexpected(journal.error());
    }
    if (!journal->active) {
      return coordinatorFailure(HCIServiceErrorKind::stateCorrupt);
    }
    if (auto restored = store_.restoreAuthorizationRight(*journal); !restored) {
      return restored;
    }
    journal->authorizationRestored = true;
    return store_.writeState(*journal);
  };
  if (auto done = putBack(); !done) {
    log_(withCode("authorization_right result=restore_failed", done.error()));
    return false;
  }
  state.sealed = true;
  armExpiry(session, sealedLease);
  log_("authorization_right result=restored");
  return true;
}

bool HCIServiceCoordinator::renew(const Uuid& session) {
  std::lock_guard lock(state_->mutex);
  if (state_->owner != session || !state_->sealed) {
    return false;
  }
  armExpiry(session, sealedLease);
  return true;
}

bool HCIServiceCoordinator::release(const Uuid& session) {
  std::lock_guard lock(state_->mutex);
  if (state_->owner == session) {
    return restoreLocked();
  }
  return !state_->owner.has_value();
}

bool HCIServiceCoordinator::stop() {
  std::lock_guard lock(state_->mutex);
  state_->ended = true;
  return !state_->owner || restoreLocked();
}

void HCIServiceCoordinator::armExpiry(const Uuid& session, Duration after) {
  auto& state = *state_;
  state.expiry.cancel();
  const auto generation = ++state.expiryGeneration;
  std::weak_ptr<State> weakState = state_;
  state.expiry.replace(expiryQueue_.postAfter(after, [this, weakState, session, generation] {
    if (auto alive = weakState.lock()) {
      std::lock_guard lock(alive->mutex);
      if (!alive->ended) {
        expire(session, generation);
      }
    }
  }));
}

void HCIServiceCoordinator::expire(const Uuid& session, std::uint64_t generation) {
  if (state_->owner != session || state_->expiryGeneration != generation) {
    return;
  }
  log_("lease_expired");
  restoreLocked();
}

bool HCIServiceCoordinator::restoreLocked() {
  auto& state = *state_;
  state.expiry.cancel();
  ++state.expiryGeneration;
  auto restored = store_.restore();
  if (restored) {
    state.owner.reset();
    state.sealed = false;
    log_("lease_released active_leases=0");
    return true;
  }
  state.sealed = false;
  log_(withCode("lease_release_failed journal_retained=true", restored.error()));
  if (state.owner && !state.ended && state.restorationRetries < maximumRestoreRetries) {
    ++state.restorationRetries;
    armExpiry(*state.owner, restoreRetryStep * state.restorationRetries);
  }
  return false;
}

}  // namespace lumaro::hci
