// The Mac microphone capture on simulated hardware and virtual time: which road an input takes,
// how its device is resolved, every start failure's log line and report, batches on the main
// queue with the first one logged, the 2.0 s watchdog, running failures reported once or every
// time, configuration changes judged against the chosen device, stop's ordering: flushed
// samples first, then the release line and the completion, nothing afterwards, and nothing but
// completions once the capture is gone.

#include "Kestrune/audio/MacMicrophoneCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "AudioExceptionGuard/AudioExceptionGuard.h"
#include "tests/Kestrune/audio/MacMicrophoneCaptureFixture.h"

namespace kestrune {
namespace {

using namespace std::chrono_literals;
using lumaro::SystemError;
using lumaro::platform::SimAudioCaptureSystem;
using lumaro::platform::SimAudioHardware;
using lumaro::platform::SimAudioInputEngineFactory;
using lumaro::platform::AudioTransportType::bluetooth;
using lumaro::platform::AudioTransportType::bluetoothLE;
using lumaro::platform::AudioTransportType::builtIn;
using lumaro::platform::AudioTransportType::usb;

using CaptureFixture = test::MacMicrophoneCaptureFixture;

class MacMicrophoneCaptureTest : public ::testing::Test {
 protected:
  CaptureFixture f;
};

TEST_F(MacMicrophoneCaptureTest, StopRightAfterStartInterruptsTheStartAndReleasesNothing) {
  f.start(f.builtIn, 7);
  f.stop();
  f.settle();
  EXPECT_EQ(f.heard, (std::vector<std::string>{"completion op=7 interrupted", "stopped"}));
  EXPECT_TRUE(f.logLines().empty());
  EXPECT_EQ(f.engines.enginesMade(), 0U);
}

TEST_F(MacMicrophoneCaptureTest, BluetoothInputsTakeTheCaptureSessionAndOthersTheEngine) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> transport;
    bool captureSession;
  };
  const Case cases[] = {
      {"bluetooth_le", bluetoothLE, true}, {"bluetooth", bluetooth, true},      {"usb", usb, false},
      {"built_in", builtIn, false},        {"unreadable", std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureFixture fixture;
    const std::string uid = std::string("input-") + c.name;
    const auto id = fixture.hardware.addDevice(
        CaptureFixture::inputDevice(uid, c.name, c.transport.value_or(usb), 1));
    if (!c.transport) {
      fixture.hardware.failReads(id, SimAudioHardware::Read::transportType);
    }
    fixture.captureSystem.addDevice({uid, c.name});
    fixture.start({id, uid, c.name}, 1);
    fixture.settle();
    EXPECT_EQ(fixture.heard, std::vector<std::string>{"completion op=1 running"});
    EXPECT_EQ(fixture.captureSystem.runningSessions(), c.captureSession ? 1U : 0U);
    EXPECT_EQ(fixture.engines.runningEngines(), c.captureSession ? 0U : 1U);
    EXPECT_EQ(fixture.logged("phase=avcapture_started"), c.captureSession);
    EXPECT_EQ(fixture.logged("phase=started result=engine_running"), !c.captureSession);
  }
}

TEST_F(MacMicrophoneCaptureTest, ResolvesTheInputByUIDAndUsesItsCurrentIdentifier) {
  f.start({41, f.builtIn.uid, f.builtIn.name}, 3);
  f.settle();
  const auto fields = f.fields();
  ASSERT_GE(fields.size(), 4U);
  EXPECT_EQ(fields[0],
            "phase=device_resolved result=refreshed previous_device_id=41 "
            "current_device_id=" +
                std::to_string(f.builtIn.id));
  EXPECT_EQ(fields[1], "phase=device_started result=started input_device_id=" +
                           std::to_string(f.builtIn.id) + " code=0");
  EXPECT_EQ(fields[2],
            "phase=startup_timing engine_ms=0 input_bind_ms=0 tap_ms=0 prepare_ms=0 "
            "start_ms=0 device_start_ms=0");
  EXPECT_EQ(fields[3], "phase=started result=engine_running input_device_id=" +
                           std::to_string(f.builtIn.id) + " sample_rate_hz=48000 channels=2");
  EXPECT_EQ(f.engines.startedDevices(), std::vector<std::uint32_t>{f.builtIn.id});
  EXPECT_TRUE(f.logLines()[0].starts_with("MAC MICROPHONE CAPTURE operation_id=3 "));

  // An input missing from the catalogue is used as it is.
  CaptureFixture missing;
  missing.start({77, "Gone", "Gone"}, 4);
  missing.settle();
  EXPECT_EQ(missing.fields().front(),
            "phase=device_resolved result=same previous_device_id=77 current_device_id=77");
}

TEST_F(MacMicrophoneCaptureTest, DeliversConvertedBatchesAndFlushesTheConverterBeforeTheStop) {
  f.start(f.builtIn, 5);
  f.settle();
  f.heard.clear();
  f.advance(std::chrono::microseconds(250600));
  f.engines.simulateInput(CaptureFixture::sine(48000));
  f.settle();
  ASSERT_FALSE(f.heard.empty());
  EXPECT_TRUE(std::all_of(f.heard.begin(), f.heard.end(),
                          [](const auto& h) { return h.starts_with("samples op=5 "); }));
  // Whole milliseconds, truncated: 250.6 ms reads 250.
  EXPECT_TRUE(f.logged("operation_id=5 phase=first_pcm elapsed_ms=250 samples="));
  const std::int64_t beforeStop = f.sampleCount;
  EXPECT_LT(beforeStop, 16000);

  f.stop();
  f.settle();
  ASSERT_GE(f.heard.size(), 2U);
  EXPECT_EQ(f.heard.back(), "stopped");
  EXPECT_TRUE(f.heard[f.heard.size() - 2].starts_with("samples op=5 "));
  EXPECT_GT(f.sampleCount, beforeStop);
  EXPECT_NEAR(static_cast<double>(f.sampleCount), 16000.0, 4.0);
  EXPECT_EQ(f.fields().back(),
            "phase=completed result=released samples=" + std::to_string(f.sampleCount) +
                " conversion_failed=false completion=normal");
  EXPECT_EQ(f.engines.liveEngines(), 0U);

  // Nothing of the stopped operation follows its completion.
  const auto heardAtStop = f.heard.size();
  f.engines.simulateInput(CaptureFixture::sine(4800));
  f.advance(3s);
  EXPECT_EQ(f.heard.size(), heardAtStop);
}

TEST_F(MacMicrophoneCaptureTest, WatchdogReportsNoAudioOnceAfterTwoSecondsWithoutABatch) {
  f.start(f.builtIn, 1);
  f.advance(1999ms);
  EXPECT_EQ(f.heard, std::vector<std::string>{"completion op=1 running"});
  f.advance(1ms);
  f.advance(5s);
  EXPECT_EQ(f.heard,
            (std::vector<std::string>{"completion op=1 running", "failure op=1 no_audio"}));
  EXPECT_TRUE(f.logged("operation_id=1 phase=failed reason=no_audio"));
  f.stop();
  f.settle();
  EXPECT_EQ(f.fields().back(),
            "phase=completed result=released samples=0 conversion_failed=false "
            "completion=no_audio");
}

TEST_F(MacMicrophoneCaptureTest, WatchdogStaysQuietAfterABatchAStopOrForAnEarlierOperation) {
  // A batch came first.
  f.start(f.builtIn, 1);
  f.settle();
  f.engines.simulateInput(CaptureFixture::sine(4800));
  f.advance(3s);
  EXPECT_FALSE(f.logged("reason=no_audio"));
  f.stop();
  f.settle();

  // Stopped before it was due, then a new operation: only the new one's watchdog reports.
  f.heard.clear();
  f.start(f.builtIn, 2);
  f.advance(1500ms);
  f.stop();
  f.start(f.builtIn, 3);
  f.advance(1000ms);
  EXPECT_FALSE(f.logged("reason=no_audio"));
  f.advance(1000ms);
  EXPECT_EQ(f.heard,
            (std::vector<std::string>{"completion op=2 running", "stopped",
                                      "completion op=3 running", "failure op=3 no_audio"}));
  f.stop();
  f.advance(5s);
  EXPECT_EQ(f.heard.back(), "stopped");
}

TEST_F(MacMicrophoneCaptureTest, CopyAndConversionFailuresAreReportedOncePerOperation) {
  using Faulty = SimAudioInputEngineFactory::FaultyBuffer;
  f.start(f.builtIn, 9);
  f.settle();
  f.engines.simulateEmptyBuffer();
  f.engines.simulateFaultyBuffer(Faulty::missingData);
  f.engines.simulateFaultyBuffer(Faulty::extraBuffer);
  f.engines.simulateFaultyBuffer(Faulty::otherFormat);
  f.settle();
  EXPECT_EQ(f.heard, (std::vector<std::string>{"completion op=9 running", "failure op=9 capture"}));
  const auto fields = f.fields();
  EXPECT_EQ(std::count(fields.begin(), fields.end(), "phase=failed reason=conversion_or_copy"), 1);
  // The failure also stopped the watchdog.
  f.advance(3s);
  EXPECT_FALSE(f.logged("reason=no_audio"));
  f.engines.simulateInput(CaptureFixture::sine(4800));
  f.stop();
  f.settle();
  EXPECT_TRUE(f.fields().back().ends_with(" conversion_failed=true completion=normal"));

  // A conversion failure alone (a buffer of another format) counts the same.
  CaptureFixture other;
  other.start(other.builtIn, 10);
  other.settle();
  other.engines.simulateFaultyBuffer(Faulty::otherFormat);
  other.engines.simulateFaultyBuffer(Faulty::otherFormat);
  other.settle();
  other.stop();
  other.settle();
  EXPECT_EQ(other.heard, (std::vector<std::string>{"completion op=10 running",
                                                   "failure op=10 capture", "stopped"}));
  EXPECT_EQ(other.fields().back(),
            "phase=completed result=released samples=0 conversion_failed=true completion=normal");
}

TEST_F(MacMicrophoneCaptureTest, CaptureSessionPassesMonoPCMAndReportsOtherFormatsEachTime) {
  f.start(f.headset, 4);
  f.settle();
  EXPECT_EQ(f.captureSystem.lastOutputSettings(),
            (lumaro::platform::AudioDataOutputSettings{.sampleRate = 16000,
                                                       .channels = 1,
                                                       .bitDepth = 16,
                                                       .isFloat = false,
                                                       .isBigEndian = false,
                                                       .isNonInterleaved = false}));
  f.captureSystem.simulateSampleBuffer(SimAudioCaptureSystem::pcm16({}));
  f.captureSystem.simulateSampleBuffer(SimAudioCaptureSystem::float32({0.5F, 0.25F}));
  f.captureSystem.simulateSampleBuffer(SimAudioCaptureSystem::pcm16({1, 2, 3, 4}, 2));
  f.captureSystem.simulateSampleBuffer(SimAudioCaptureSystem::pcm16({5, 6, 7}));
  f.settle();
  EXPECT_EQ(f.heard, (std::vector<std::string>{"completion op=4 running", "failure op=4 capture",
                                               "failure op=4 capture", "samples op=4 3"}));
  EXPECT_EQ(f.received, (std::vector<std::int16_t>{5, 6, 7}));
  const auto fields = f.fields();
  EXPECT_EQ(std::count(fields.begin(), fields.end(), "phase=failed reason=sample_format"), 2);
  EXPECT_TRUE(f.logged("operation_id=4 phase=first_pcm elapsed_ms=0 samples=3"));
  f.stop();
  f.settle();
  EXPECT_EQ(f.heard.back(), "stopped");
  EXPECT_EQ(f.fields().back(),
            "phase=completed result=released samples=3 conversion_failed=false completion=normal");
  EXPECT_EQ(f.captureSystem.runningSessions(), 0U);
  EXPECT_FALSE(f.captureSystem.hasDelegate());
}

TEST_F(MacMicrophoneCaptureTest, OnceTheCaptureIsGoneOnlyItsCompletionsReachTheOwner) {
  f.start(f.headset, 4);
  f.settle();
  // The capture queue hands a failure, a batch and then the stop's completion to the main
  // queue, which has not run them when the capture goes.
  const auto runCaptureQueue = [&] {
    while (f.queue.runDue() > 0) {
    }
  };
  f.captureSystem.simulateSampleBuffer(SimAudioCaptureSystem::float32({0.5F, 0.25F}));
  f.captureSystem.simulateSampleBuffer(SimAudioCaptureSystem::pcm16({5, 6, 7}));
  runCaptureQueue();
  f.stop();
  runCaptureQueue();
  ASSERT_TRUE(f.logged("operation_id=4 phase=failed reason=sample_format"));
  ASSERT_TRUE(f.logged("operation_id=4 phase=first_pcm elapsed_ms=0 samples=3"));
  f.capture.reset();
  f.settle();
  EXPECT_EQ(f.heard, (std::vector<std::string>{"completion op=4 running", "stopped"}));
  EXPECT_TRUE(f.received.empty());
}

TEST_F(MacMicrophoneCaptureTest, ConfigurationChangesAreJudgedAgainstTheChosenDevice) {
  f.start(f.builtIn, 6);
  f.settle();
  const std::string chosen = std::to_string(f.builtIn.id);
  f.engines.changeConfiguration();
  f.settle();
  f.engines.failCurrentDeviceRead(-50);
  f.engines.changeConfiguration();
  f.settle();
  f.engines.failCurrentDeviceRead(std::nullopt);
  f.engines.captureFromOtherDevice(f.headset.id);
  f.engines.changeConfiguration();
  f.settle();
  const auto fields = f.fields();
  const std::vector<std::string> changes(fields.end() - 3, fields.end());
  EXPECT_EQ(changes, (std::vector<std::string>{
                         "phase=configuration_changed result=ignored selected_device_id=" + chosen +
                             " current_device_id=" + chosen,
                         "phase=configuration_changed result=ignored selected_device_id=" + chosen +
                             " current_device_id=unknown",
                         "phase=configuration_changed result=failed selected_device_id=" + chosen +
                             " current_device_id=" + std::to_string(f.headset.id)}));
  EXPECT_EQ(f.heard, (std::vector<std::string>{"completion op=6 running", "failure op=6 capture"}));
  // The capture keeps running: the owner decides.
  f.engines.simulateInput(CaptureFixture::sine(4800));
  f.settle();
  EXPECT_TRUE(f.heard.back().starts_with("samples op=6 "));
}

struct StartFailureCase {
  const char* name;
  bool headset;
  std::function<void(CaptureFixture&)> fault;
  // The line after device_resolved, without the prefix; empty: none.
  std::string line;
  const char* completion;
};

TEST_F(MacMicrophoneCaptureTest, EachStartFailureLogsItsLineAndReportsItsFailure) {
  using Tap = SimAudioInputEngineFactory::TapFault;
  const StartFailureCase cases[] = {
      {"no input unit", false, [](auto& x) { x.engines.removeInputUnit(true); }, "", "capture"},
      {"binding refused", false, [](auto& x) { x.engines.refuseDeviceSelection(-10851); },
       "phase=failed reason=format_or_binding code=-10851", "input_unavailable"},
      {"format without channels", false,
       [](auto& x) {
         x.engines.overrideInputFormat(lumaro::platform::AudioFormat{48000, 0});
       },
       "phase=failed reason=format_or_binding code=0", "input_unavailable"},
      {"format without rate", false,
       [](auto& x) {
         x.engines.overrideInputFormat(lumaro::platform::AudioFormat{0, 2});
       },
       "phase=failed reason=format_or_binding code=0", "input_unavailable"},
      {"tap refused", false, [](auto& x) { x.engines.failTapInstallation(Tap::refuse); }, "",
       "capture"},
      {"tap raised a foreign exception", false,
       [](auto& x) { x.engines.failTapInstallation(Tap::raiseForeign); }, "", "capture"},
      {"engine start error", false,
       [](auto& x) {
         x.engines.failEngineStart(
             SystemError{"com.apple.coreaudio.avfaudio", -10868, "Format not supported"});
       },
       "phase=failed reason=start_failed error_domain=com.apple.coreaudio.avfaudio "
       "error_code=-10868",
       "capture"},
      {"bound to another device", false,
       [](auto& x) { x.engines.captureFromOtherDevice(x.headset.id); },
       "phase=failed reason=start_failed error_domain=Kestrune.MacMicrophoneFailure error_code=4",
       "capture"},
      {"bound device unreadable", false, [](auto& x) { x.engines.failCurrentDeviceRead(-1); },
       "phase=failed reason=start_failed error_domain=Kestrune.MacMicrophoneFailure error_code=4",
       "capture"},
      {"no capture device", true, [](auto&) {}, "", ""},
      {"device input error", true,
       [](auto& x) {
         x.captureSystem.failDeviceInputs(lumaro::SystemError{"AVFoundationErrorDomain", -11814});
       },
       "phase=avcapture_failed reason=input_error error_domain=AVFoundationErrorDomain "
       "error_code=-11814",
       "capture"},
      {"input not added", true, [](auto& x) { x.captureSystem.refuseInputs(true); },
       "phase=avcapture_failed reason=input_not_added", "input_unavailable"},
      {"output not added", true, [](auto& x) { x.captureSystem.refuseOutputs(true); },
       "phase=avcapture_failed reason=output_not_added", "capture"},
      {"session not running", true, [](auto& x) { x.captureSystem.failToRun(true); },
       "phase=avcapture_failed reason=not_running elapsed_ms=0", "capture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureFixture x;
    AudioDeviceInfo input = c.headset ? x.headset : x.builtIn;
    std::string line = c.line;
    std::string completion = c.completion;
    if (std::string(c.name) == "no capture device") {
      // A Bluetooth input that the capture system does not list, by id or by name.
      input = {x.headset.id, x.headset.uid, x.headset.name};
      const auto id = x.hardware.addDevice(
          CaptureFixture::inputDevice("11-22:input", "Unlisted Headset", bluetoothLE, 1));
      input = {id, "11-22:input", "Unlisted Headset"};
      line = "phase=avcapture_failed reason=device_not_found";
      completion = "input_unavailable";
    } else {
      c.fault(x);
    }
    x.start(input, 2);
    x.settle();
    EXPECT_EQ(x.heard, std::vector<std::string>{"completion op=2 " + completion});
    auto fields = x.fields();
    ASSERT_FALSE(fields.empty());
    EXPECT_TRUE(fields.front().starts_with("phase=device_resolved "));
    fields.erase(fields.begin());
    EXPECT_EQ(fields, line.empty() ? std::vector<std::string>{} : std::vector<std::string>{line});
    EXPECT_EQ(x.engines.runningEngines(), 0U);
    EXPECT_EQ(x.captureSystem.runningSessions(), 0U);
    x.advance(3s);
    x.stop();
    x.settle();
    EXPECT_EQ(x.heard.back(), "stopped");
    EXPECT_EQ(x.heard.size(), 2U);
  }
}

TEST_F(MacMicrophoneCaptureTest, TimesEachStageApartInTruncatedMilliseconds) {
  using Stage = SimAudioInputEngineFactory::Stage;
  f.engines.setStageObserver([this](Stage stage) {
    const std::map<Stage, lumaro::Duration> latency{
        {Stage::makeEngine, 1500us}, {Stage::setCurrentDevice, 2900us},
        {Stage::installTap, 3000us}, {Stage::prepare, 4990us},
        {Stage::start, 5250us},      {Stage::startDeviceHardware, 6000us}};
    f.main.virtualClock().advance(latency.at(stage));
  });
  f.start(f.builtIn, 1);
  f.settle();
  EXPECT_TRUE(
      f.logged("operation_id=1 phase=startup_timing engine_ms=1 input_bind_ms=2 tap_ms=3 "
               "prepare_ms=4 start_ms=5 device_start_ms=6"));

  CaptureFixture running;
  running.captureSystem.setStartObserver([&] { running.main.virtualClock().advance(12700us); });
  running.start(running.headset, 2);
  running.settle();
  EXPECT_TRUE(running.logged("operation_id=2 phase=avcapture_started input_device_id=" +
                             std::to_string(running.headset.id) + " elapsed_ms=12"));

  CaptureFixture notRunning;
  notRunning.captureSystem.failToRun(true);
  notRunning.captureSystem.setStartObserver(
      [&] { notRunning.main.virtualClock().advance(40999us); });
  notRunning.start(notRunning.headset, 3);
  notRunning.settle();
  EXPECT_TRUE(
      notRunning.logged("operation_id=3 phase=avcapture_failed reason=not_running "
                        "elapsed_ms=40"));
}

TEST_F(MacMicrophoneCaptureTest, AFailedHardwareStartIsOnlyLogged) {
  f.engines.failDeviceHardwareStart(-66681);
  f.start(f.builtIn, 8);
  f.settle();
  EXPECT_EQ(f.heard, std::vector<std::string>{"completion op=8 running"});
  EXPECT_TRUE(f.logged("operation_id=8 phase=device_started result=failed input_device_id=" +
                       std::to_string(f.builtIn.id) + " code=-66681"));
}

TEST(KestruneTryInstallInputTapTest, AnswersFalseForAnythingRaisedAndTrueOtherwise) {
  using Tap = SimAudioInputEngineFactory::TapFault;
  SimAudioHardware hardware;
  SimAudioInputEngineFactory engines(hardware);
  const lumaro::platform::AudioFormat format{48000, 1};
  for (Tap fault : {Tap::refuse, Tap::raiseForeign}) {
    engines.failTapInstallation(fault);
    auto engine = engines.makeEngine();
    EXPECT_FALSE(KestruneTryInstallInputTap(*engine, format, [](const auto&) {}));
  }
  engines.failTapInstallation(Tap::none);
  auto engine = engines.makeEngine();
  EXPECT_TRUE(KestruneTryInstallInputTap(*engine, format, [](const auto&) {}));
  EXPECT_EQ(engines.installedTaps(), 1U);
  // A second tap on the same bus is refused by raising, and the guard says so.
  EXPECT_FALSE(KestruneTryInstallInputTap(*engine, format, [](const auto&) {}));
}

}  // namespace
}  // namespace kestrune
