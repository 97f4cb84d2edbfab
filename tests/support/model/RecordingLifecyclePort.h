#pragma once

// The lifecycle's port as a test scripts it: each step asked of the other roles is recorded as a
// line ("startRoads", "endButtonInteractions environment_changed", "stopHelpers", "stopRoads").

#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/model/lifecycle/LifecyclePort.h"

namespace kestrune::test {

class RecordingLifecyclePort final : public LifecyclePort {
 public:
  std::vector<std::string> calls;

  void startRoads() override { calls.emplace_back("startRoads"); }
  void endButtonInteractions(std::string_view reason) override {
    calls.push_back("endButtonInteractions " + std::string(reason));
  }
  void stopHelpers() override { calls.emplace_back("stopHelpers"); }
  void stopRoads() override { calls.emplace_back("stopRoads"); }
};

}  // namespace kestrune::test
