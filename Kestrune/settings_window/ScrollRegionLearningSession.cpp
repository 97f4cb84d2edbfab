#include "Kestrune/settings_window/ScrollRegionLearningSession.h"

#include <utility>

namespace kestrune {

void ScrollRegionLearningSession::finish(ScrollRegionLearningSession& session,
                                         lumaro::platform::GlobalEventMonitor& monitors) {
  if (const auto monitor = std::exchange(session.monitor, std::nullopt)) {
    monitors.removeMonitor(*monitor);
  }
}

}  // namespace kestrune
