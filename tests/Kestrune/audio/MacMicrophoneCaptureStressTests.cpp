// The Mac microphone capture under real threads: a real capture queue, the simulated engine's
// tap thread fed from another thread, and starts and stops in quick succession. Every start
// completes once, every stop completes once, and nothing of a stopped operation reaches the
// owner after its stop's completion. Also built and run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/MacMicrophoneCapture.h"
#include "Platform/audio/sim/SimAudioCaptureSystem.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/audio/sim/SimAudioInputEngine.h"
#include "Platform/text/NumericCollator.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;

TEST(MacMicrophoneCaptureStressTest, StartsStopsAndTapsOnRealThreadsStayOrdered) {
  lumaro::VirtualMainQueue main;
  lumaro::platform::SimAudioHardware hardware;
  lumaro::platform::SimAudioDeviceSide input;
  input.streams = {2};
  const auto id =
      hardware.addDevice({.uid = "BuiltInMicrophoneDevice",
                          .name = "MacBook Pro Microphone",
                          .transportType = lumaro::platform::AudioTransportType::builtIn,
                          .input = input,
                          .output = {}});
  lumaro::platform::text::NumericCollator collator;
  CoreAudioDeviceCatalog catalog(hardware, collator);
  lumaro::platform::SimAudioInputEngineFactory engines(hardware);
  lumaro::platform::SimAudioCaptureSystem captureSystem;
  lumaro::SerialQueue thread(std::string(MacMicrophoneCapture::kQueueLabel));
  lumaro::SerialWorkQueue queue(thread);
  lumaro::ScopedLogCapture log;
  auto capture = std::make_unique<MacMicrophoneCapture>(
      MacMicrophoneCapture::Services{catalog, engines, captureSystem, queue, main, main.clock()});

  std::atomic<bool> feeding{true};
  std::thread feeder([&] {
    const std::vector<float> frames(1024 * 2, 0.1F);
    while (feeding) {
      engines.simulateInput(frames);
      std::this_thread::sleep_for(200us);
    }
  });

  constexpr int kOperations = 40;
  int completions = 0;
  int stops = 0;
  std::uint64_t stoppedOperation = 0;
  bool lateSamples = false;
  for (int op = 1; op <= kOperations; ++op) {
    const auto operation = static_cast<std::uint64_t>(op);
    capture->start(
        {id, "BuiltInMicrophoneDevice", "MacBook Pro Microphone"}, operation,
        [&, operation](const MacMicrophoneCapture::Samples&) {
          lateSamples = lateSamples || operation <= stoppedOperation;
        },
        [](MacMicrophoneFailure) {}, [&](std::optional<MacMicrophoneFailure>) { ++completions; });
    if (op % 3 != 0) {
      std::this_thread::sleep_for(std::chrono::microseconds(300 * (op % 5)));
    }
    main.runDue();
    capture->stop([&, operation] {
      ++stops;
      stoppedOperation = operation;
    });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (stops < op && std::chrono::steady_clock::now() < deadline) {
      main.runDue();
      std::this_thread::sleep_for(100us);
    }
    ASSERT_EQ(stops, op);
  }
  feeding = false;
  feeder.join();
  engines.waitForTaps();
  thread.sync([] {});
  main.runDue();
  EXPECT_EQ(completions, kOperations);
  EXPECT_FALSE(lateSamples);
  EXPECT_FALSE(log.linesStartingWith("MAC MICROPHONE CAPTURE ").empty());
  capture.reset();
  thread.sync([] {});
  EXPECT_EQ(engines.liveEngines(), 0U);
}

}  // namespace
}  // namespace kestrune
