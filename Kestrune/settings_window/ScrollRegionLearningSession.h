#pragma once

// One attempt at learning an application's scroll region: the pointer position of the user's
// first left click in another application, once there is one, and the global monitor that
// listens for that click until the attempt is finished. Shared by reference between the page's
// countdown and the monitor's handler. Main queue only.

#include <optional>

#include "Platform/events/GlobalEventMonitor.h"
#include "Platform/events/InputEvent.h"

namespace kestrune {

struct ScrollRegionLearningSession {
  // Where the pointer was at the first click; empty until then.
  std::optional<lumaro::platform::ScreenPoint> point;
  // The click monitor while it is installed.
  std::optional<lumaro::platform::EventMonitorToken> monitor;

  // Removes the session's monitor from `monitors`, if it has one, and forgets it; the point
  // stays. Finishing again does nothing more.
  static void finish(ScrollRegionLearningSession& session,
                     lumaro::platform::GlobalEventMonitor& monitors);
};

}  // namespace kestrune
