// The Mac microphone capture on the PulseAudio input engines and capture sessions of the run's
// private server, checked against sox: a 1 kHz sine source (mono float at 48 kHz) is captured on
// the engine road, and a second one that says it is on the Bluetooth bus on the capture-session
// road, and sox finds 1 kHz in the 16 kHz batches both deliver. What the server does to a
// running capture (moving its stream, suspending its source) and to a source before the start
// (suspended, unloaded) comes back as the capture's log lines and reports, and a stopped capture
// leaves no record stream behind. Real audio takes real time, so this waits (bounded) and skips
// without a private server.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/MacMicrophoneCapture.h"
#include "Platform/audio/linux/PulseAudioCaptureSystem.h"
#include "Platform/audio/linux/PulseAudioHardware.h"
#include "Platform/audio/linux/PulseAudioInputEngine.h"
#include "Platform/text/NumericCollator.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
namespace platform = lumaro::platform;

// sox's rough frequency of 16 kHz mono samples.
double soxRoughFrequency(const std::vector<std::int16_t>& samples) {
  lumaro::test::TemporaryFolder folder;
  const auto raw = folder.path() / "captured.raw";
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(samples.data()),
             static_cast<std::streamsize>(samples.size() * sizeof(std::int16_t)));
  const std::string stat = lumaro::test::commandOutput(
      "sox -t raw -r 16000 -e signed -b 16 -c 1 '" + raw.string() + "' -n stat 2>&1");
  const auto frequency = lumaro::test::numberAfter(stat, "Rough   frequency:");
  EXPECT_TRUE(frequency) << stat;
  return frequency.value_or(-1);
}

class MacMicrophoneCaptureOnPulseAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server.available()) {
      GTEST_SKIP() << server.skipReason();
    }
    hardware = std::make_unique<platform::PulseAudioHardware>(
        platform::PulseAudioHardware::Options{.server = server.address(), .timeout = 5s});
    engines = std::make_unique<platform::PulseAudioInputEngineFactory>(
        platform::PulseAudioInputEngineFactory::Options{.server = server.address(), .timeout = 5s});
    captureSystem = std::make_unique<platform::PulseAudioCaptureSystem>(
        *hardware,
        platform::PulseAudioCaptureSystem::Options{.server = server.address(), .timeout = 5s});
    catalog = std::make_unique<CoreAudioDeviceCatalog>(*hardware, collator);
    capture = std::make_unique<MacMicrophoneCapture>(MacMicrophoneCapture::Services{
        *catalog, *engines, *captureSystem, queue, main, main.clock()});
  }

  void TearDown() override {
    if (capture) {
      capture.reset();
      captureThread.sync([] {});
    }
    for (auto module : modules) {
      server.unloadModule(module);
    }
  }

  // Loads a 1 kHz sine source of that name; "" or further source properties.
  void loadSine(const std::string& name, const std::string& properties = "") {
    auto module =
        server.loadModule("module-sine-source source_name=" + name + " rate=48000 frequency=1000" +
                          (properties.empty() ? "" : " source_properties=" + properties));
    ASSERT_TRUE(module.has_value());
    modules.push_back(module);
  }

  std::optional<AudioDeviceInfo> device(const std::string& uid) const {
    for (const AudioDeviceInfo& info : catalog->devices(platform::AudioScope::input)) {
      if (info.uid == uid) {
        return info;
      }
    }
    return std::nullopt;
  }

  void start(const AudioDeviceInfo& input, std::uint64_t operationID) {
    capture->start(
        input, operationID,
        [this](const MacMicrophoneCapture::Samples& batch) {
          samples.insert(samples.end(), batch.begin(), batch.end());
        },
        [this](MacMicrophoneFailure failure) {
          failures.push_back(failure);
          samplesAtFailure = samples.size();
        },
        [this](std::optional<MacMicrophoneFailure> failure) { completion = failure; });
    ASSERT_TRUE(pumpUntil([this] { return completion.has_value(); }));
  }

  void stop() {
    bool stopped = false;
    capture->stop([&stopped] { stopped = true; });
    ASSERT_TRUE(pumpUntil([&stopped] { return stopped; }));
  }

  // Runs the main queue here until `done` holds, for at most ten seconds.
  bool pumpUntil(const std::function<bool()>& done) {
    return lumaro::test::PulseAudioTestServer::eventually(
        [&] {
          main.runDue();
          return done();
        },
        10s);
  }

  std::vector<std::string> captureLines() const {
    return logCapture.linesStartingWith("MAC MICROPHONE CAPTURE ");
  }
  bool logged(const std::string& text) const {
    const auto lines = captureLines();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }
  std::string log() const {
    std::string all;
    for (const auto& line : captureLines()) {
      all += line + "\n";
    }
    return all;
  }

  std::string sourceOutputs() const {
    return server.pactlOutput("list short source-outputs").value_or("?");
  }

  lumaro::test::PulseAudioTestServer server;
  std::vector<std::optional<std::uint32_t>> modules;
  std::unique_ptr<platform::PulseAudioHardware> hardware;
  std::unique_ptr<platform::PulseAudioInputEngineFactory> engines;
  std::unique_ptr<platform::PulseAudioCaptureSystem> captureSystem;
  lumaro::platform::text::NumericCollator collator;
  std::unique_ptr<CoreAudioDeviceCatalog> catalog;
  lumaro::VirtualMainQueue main;
  lumaro::SerialQueue captureThread{std::string(MacMicrophoneCapture::kQueueLabel)};
  lumaro::SerialWorkQueue queue{captureThread};
  // Outlives the capture, which writes from its queue.
  lumaro::ScopedLogCapture logCapture;
  std::unique_ptr<MacMicrophoneCapture> capture;

  std::optional<std::optional<MacMicrophoneFailure>> completion;
  std::vector<std::int16_t> samples;
  std::vector<MacMicrophoneFailure> failures;
  std::size_t samplesAtFailure = 0;
};

TEST_F(MacMicrophoneCaptureOnPulseAudio, bothRoadsDeliverTheSineAt16kHz) {
  loadSine("lumaro_sine_usb");
  loadSine("lumaro_sine_headset", "device.bus=bluetooth");
  const auto wired = device("lumaro_sine_usb");
  const auto headset = device("lumaro_sine_headset");
  ASSERT_TRUE(wired && headset) << log();

  struct Road {
    AudioDeviceInfo input;
    std::string started;
  };
  const std::vector<Road> roads{
      {*wired, "phase=started result=engine_running input_device_id=" + std::to_string(wired->id) +
                   " sample_rate_hz=48000 channels=1"},
      {*headset, "phase=avcapture_started input_device_id=" + std::to_string(headset->id)}};
  std::uint64_t operation = 0;
  for (const Road& road : roads) {
    SCOPED_TRACE(road.input.uid);
    samples.clear();
    completion.reset();
    start(road.input, ++operation);
    ASSERT_EQ(*completion, std::nullopt) << log();
    EXPECT_TRUE(logged(road.started)) << log();
    // A second of capture.
    EXPECT_TRUE(pumpUntil([this] { return samples.size() >= 16000; }));
    stop();
    EXPECT_TRUE(failures.empty());
    EXPECT_NEAR(soxRoughFrequency(samples), 1000, 30);
    EXPECT_EQ(sourceOutputs(), "");
  }
}

TEST_F(MacMicrophoneCaptureOnPulseAudio, aMovedStreamFailsTheCaptureWhileSamplesKeepComing) {
  loadSine("lumaro_sine_chosen");
  loadSine("lumaro_sine_other");
  const auto chosen = device("lumaro_sine_chosen");
  const auto other = device("lumaro_sine_other");
  ASSERT_TRUE(chosen && other) << log();
  start(*chosen, 1);
  ASSERT_EQ(*completion, std::nullopt) << log();
  ASSERT_TRUE(pumpUntil([this] { return !samples.empty(); }));

  // Suspending the chosen source changes the stream's configuration, not its device.
  ASSERT_TRUE(server.pactl("suspend-source lumaro_sine_chosen 1"));
  const std::string ignored = "phase=configuration_changed result=ignored selected_device_id=" +
                              std::to_string(chosen->id) +
                              " current_device_id=" + std::to_string(chosen->id);
  EXPECT_TRUE(pumpUntil([&] { return logged(ignored); })) << log();
  ASSERT_TRUE(server.pactl("suspend-source lumaro_sine_chosen 0"));
  EXPECT_TRUE(failures.empty());

  const std::string outputs = sourceOutputs();
  const std::string stream = outputs.substr(0, outputs.find_first_of(" \t"));
  ASSERT_FALSE(stream.empty()) << outputs;
  ASSERT_TRUE(server.pactl("move-source-output " + stream + " lumaro_sine_other"));
  EXPECT_TRUE(pumpUntil([this] { return !failures.empty(); })) << log();
  // The server may tell of the move in more than one notice; each finds the other source.
  EXPECT_EQ(failures, std::vector(failures.size(), MacMicrophoneFailure::capture));
  EXPECT_TRUE(logged(
      "phase=configuration_changed result=failed selected_device_id=" + std::to_string(chosen->id) +
      " current_device_id=" + std::to_string(other->id)))
      << log();
  // The capture keeps running until its owner stops it.
  EXPECT_TRUE(pumpUntil([this] { return samples.size() > samplesAtFailure + 1600; }));
  stop();
  EXPECT_EQ(sourceOutputs(), "");
}

TEST_F(MacMicrophoneCaptureOnPulseAudio, theHardwareStartResumesASourceSuspendedBeforehand) {
  loadSine("lumaro_sine_sleeping");
  const auto sleeping = device("lumaro_sine_sleeping");
  ASSERT_TRUE(sleeping) << log();
  ASSERT_TRUE(server.pactl("suspend-source lumaro_sine_sleeping 1"));
  start(*sleeping, 1);
  ASSERT_EQ(*completion, std::nullopt) << log();
  EXPECT_TRUE(logged("phase=device_started result=started input_device_id=" +
                     std::to_string(sleeping->id) + " code=0"))
      << log();
  EXPECT_TRUE(pumpUntil([this] { return samples.size() >= 1600; }));
  stop();
  EXPECT_EQ(sourceOutputs(), "");
}

TEST_F(MacMicrophoneCaptureOnPulseAudio, aSourceUnloadedBeforeTheStartIsUnavailable) {
  loadSine("lumaro_sine_gone");
  const auto gone = device("lumaro_sine_gone");
  ASSERT_TRUE(gone) << log();
  server.unloadModule(modules.back());
  modules.pop_back();
  start(*gone, 1);
  EXPECT_EQ(*completion, MacMicrophoneFailure::inputUnavailable);
  EXPECT_TRUE(logged("phase=failed reason=format_or_binding code=" +
                     std::to_string(platform::statusCode(platform::AudioHardwareError::badObject))))
      << log();
  stop();
  EXPECT_EQ(sourceOutputs(), "");
}

}  // namespace
}  // namespace kestrune
