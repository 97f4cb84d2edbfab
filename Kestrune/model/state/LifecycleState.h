#pragma once

// Whether the coordinator has started, the observers it installed at start, and the remote
// selection: the name-refresh counter, the manual choice, the mapping page and the wait for a
// previous remote. Owned by the coordinator; main queue only.

#include <cstdint>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/WorkItem.h"

namespace kestrune {

struct LifecycleState {
  bool started = false;
  lumaro::Subscription terminationObserver;
  std::vector<lumaro::Subscription> buttonLifecycleObservers;
  std::uint64_t remoteDeviceNameRefreshOperation = 0;
  // The settings window sets both.
  bool remoteSelectionWasManual = false;
  bool isMappingPageVisible = false;
  bool isWaitingForPreviousRemote = false;
  lumaro::TimerSlot previousRemoteGraceWorkItem;
};

}  // namespace kestrune
