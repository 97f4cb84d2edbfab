#pragma once

// The virtual audio output over the simulated hardware and engines, with its engine queue and
// the players' callback queue on the virtual clock of the main queue, which also times the
// simulated playback. Nothing runs until the test settles the queues or moves the clock, and then
// everything runs on the test's thread. The process log is kept while the fixture lives.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/audio/sim/SimAudioOutputEngine.h"
#include "Platform/text/NumericCollator.h"
#include "tests/Kestrune/audio/AudioDeviceFixtures.h"

namespace kestrune::test {

// Members are public so that tables of cases can drive the fixture from their lambdas.
class VirtualAudioOutputFixture : public ::testing::Test {
 public:
  VirtualAudioOutputFixture() {
    dunsalo = hardware.addDevice(dunsaloDevice());
    output = makeOutput();
  }

  // An output over the fixture's engines and queues.
  std::unique_ptr<VirtualAudioOutput> makeOutput() {
    return std::make_unique<VirtualAudioOutput>(
        VirtualAudioOutput::Services{catalog, engines, engineQueue, mainQueue, mainQueue.clock()});
  }

  // Configures for the device, runs the queues, and gives whether it ended ready.
  bool configure(std::string uid = "Dunsalo2ch_UID") {
    std::optional<bool> ready;
    output->configureAsync(std::move(uid), [&ready](bool result) { ready = result; });
    settle();
    EXPECT_TRUE(ready.has_value()) << "the configuration did not complete";
    return ready.value_or(false);
  }

  // Runs the engine queue, the players' callbacks and the main-queue work they post until none
  // has anything due now.
  void settle() { lumaro::VirtualWorkQueue::settle(mainQueue, {&engineQueue, &playerCallbacks}); }

  // Lets `seconds` of virtual time pass, every queue running its work at its own time.
  void play(double seconds) {
    lumaro::VirtualWorkQueue::advanceAll(mainQueue, {&engineQueue, &playerCallbacks},
                                         lumaro::fromSeconds(seconds));
  }

  // True while the main queue's own work runs: the engine queue and the players' callbacks run
  // on the test's thread as well, but are not the main queue.
  bool onMainQueue() const {
    return mainQueue.isCurrent() && !engineQueue.isCurrent() && !playerCallbacks.isCurrent();
  }

  // The log's lines that begin with `prefix`.
  std::vector<std::string> loggerLines(std::string_view prefix) {
    return processLog.linesStartingWith(prefix);
  }
  void clearLines() { processLog.clear(); }

  std::vector<std::int16_t> batch(std::size_t count, std::int16_t value = 1000) {
    return std::vector<std::int16_t>(count, value);
  }

  VirtualAudioPlaybackCounters totals() {
    return output->diagnosticSnapshot(std::nullopt).counters;
  }

  lumaro::ScopedLogCapture processLog;
  lumaro::VirtualMainQueue mainQueue;
  // The output's engine queue.
  lumaro::VirtualWorkQueue engineQueue{mainQueue.virtualClock()};
  // Where the simulated players call back.
  lumaro::VirtualWorkQueue playerCallbacks{mainQueue.virtualClock()};
  lumaro::platform::SimAudioHardware hardware;
  lumaro::platform::text::NumericCollator collator;
  CoreAudioDeviceCatalog catalog{hardware, collator};
  lumaro::platform::SimAudioOutputEngineFactory engines{hardware, mainQueue, playerCallbacks};
  lumaro::platform::AudioObjectId dunsalo = 0;
  std::unique_ptr<VirtualAudioOutput> output;
};

}  // namespace kestrune::test
