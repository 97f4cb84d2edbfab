#pragma once

// Whether the coordinator has started, and the observers it installed at start. Owned by the
// coordinator; main queue only.

#include <vector>

#include "Foundation/Signal.h"

namespace kestrune {

struct LifecycleState {
  bool started = false;
  lumaro::Subscription terminationObserver;
  std::vector<lumaro::Subscription> buttonLifecycleObservers;
};

}  // namespace kestrune
