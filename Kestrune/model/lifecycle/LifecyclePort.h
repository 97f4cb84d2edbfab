#pragma once

// What the coordinator's lifecycle needs of its other roles: the roads it starts, the presses a
// desktop change ends, and the two groups of steps a stop runs. The coordinator hands the role an
// adapter over its other roles; tests a recording fake. Main queue only.

#include <string_view>

namespace kestrune {

class LifecyclePort {
 public:
  virtual ~LifecyclePort() = default;

  // Audio, the HID settings, the remotes' names and the Mac-microphone hot key, in that order.
  virtual void startRoads() = 0;
  // Ends every held or half-recognised press.
  virtual void endButtonInteractions(std::string_view reason) = 0;
  // The steps every stop runs, started or not: the button interactions, the Mac microphone, the
  // voice helpers, the recordings and transcripts.
  virtual void stopHelpers() = 0;
  // The steps only a started coordinator's stop runs: every road, the voice key and the output.
  virtual void stopRoads() = 0;
};

}  // namespace kestrune
