#pragma once

// A count of nested holders of one shared configuration: the first holder enables it, the last
// one to leave restores it. A plain value; one thread at a time.

#include <utility>

namespace lumaro::hci {

struct AppleRemoteHCILeaseState {
  int activeLeaseCount = 0;

  // Calls `enable` (returning an Expected<void, E>) when nobody holds the configuration yet; its
  // failure is passed on and leaves the count unchanged.
  template <class Enable>
  auto acquire(Enable&& enable) -> decltype(enable()) {
    if (activeLeaseCount == 0) {
      auto enabled = std::forward<Enable>(enable)();
      if (!enabled) {
        return enabled;
      }
    }
    ++activeLeaseCount;
    return {};
  }

  // Calls `restore` when the last holder leaves; its failure is passed on and keeps the holder.
  // Without holders, nothing happens.
  template <class Restore>
  auto release(Restore&& restore) -> decltype(restore()) {
    if (activeLeaseCount < 1) {
      return {};
    }
    if (activeLeaseCount == 1) {
      auto restored = std::forward<Restore>(restore)();
      if (!restored) {
        return restored;
      }
      activeLeaseCount = 0;
      return {};
    }
    --activeLeaseCount;
    return {};
  }

  friend bool operator==(const AppleRemoteHCILeaseState&,
                         const AppleRemoteHCILeaseState&) = default;
};

}  // namespace lumaro::hci
