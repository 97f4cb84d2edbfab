#pragma once

// The virtual audio output over the simulated hardware and engines, on a virtual main queue
// that also times the simulated playback, with its own engine queue. The injected logger's lines
// and the process log's lines are kept apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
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
    output = std::make_unique<VirtualAudioOutput>(VirtualAudioOutput::Services{
        catalog, engines, engineQueue, mainQueue, mainQueue.clock(), [this](std::string line) {
          std::lock_guard lock(linesMutex);
          lines.push_back(std::move(line));
        }});
  }

  // Configures for the device and waits for the completion.
  bool configure(std::string uid = "Dunsalo2ch_UID") {
    std::promise<bool> done;
    auto result = done.get_future();
    output->configureAsync(std::move(uid), [&done](bool ready) { done.set_value(ready); });
    return result.get();
  }

  // Waits for the engine queue, the player's callbacks and the main-queue work they post.
  void settle() {
    engineQueue.sync([] {});
    playerCallbacks.sync([] {});
    mainQueue.runDue();
  }

  // Lets `seconds` of virtual time pass once what was queued has reached the player.
  void play(double seconds) {
    settle();
    mainQueue.advance(lumaro::fromSeconds(seconds));
    settle();
  }

  // Holds the engine queue until the returned release is called (or destroyed).
  std::shared_ptr<void> blockEngineQueue() {
    auto gate = std::make_shared<std::promise<void>>();
    auto opened = gate->get_future().share();
    engineQueue.async([opened] { opened.wait(); });
    return std::shared_ptr<void>(nullptr, [gate](void*) { gate->set_value(); });
  }

  std::vector<std::string> loggerLines() {
    std::lock_guard lock(linesMutex);
    return lines;
  }
  // The injected logger's lines that begin with `prefix`.
  std::vector<std::string> loggerLines(std::string_view prefix) {
    std::vector<std::string> found;
    for (std::string& line : loggerLines()) {
      if (line.starts_with(prefix)) {
        found.push_back(std::move(line));
      }
    }
    return found;
  }
  void clearLines() {
    std::lock_guard lock(linesMutex);
    lines.clear();
    processLog.clear();
  }

  std::vector<std::int16_t> batch(std::size_t count, std::int16_t value = 1000) {
    return std::vector<std::int16_t>(count, value);
  }

  VirtualAudioPlaybackCounters totals() {
    return output->diagnosticSnapshot(std::nullopt).counters;
  }

  lumaro::ScopedLogCapture processLog;
  lumaro::VirtualMainQueue mainQueue;
  lumaro::platform::SimAudioHardware hardware;
  lumaro::platform::text::NumericCollator collator;
  CoreAudioDeviceCatalog catalog{hardware, collator};
  lumaro::ThreadWorkQueue playerCallbacks{
      std::string(lumaro::platform::SimAudioOutputEngineFactory::kCallbackQueueLabel)};
  lumaro::platform::SimAudioOutputEngineFactory engines{hardware, mainQueue, playerCallbacks};
  lumaro::SerialQueue engineQueue{"Kestrune.audioOutput.engine"};
  std::mutex linesMutex;
  std::vector<std::string> lines;
  lumaro::platform::AudioObjectId dunsalo = 0;
  std::unique_ptr<VirtualAudioOutput> output;
};

}  // namespace kestrune::test
