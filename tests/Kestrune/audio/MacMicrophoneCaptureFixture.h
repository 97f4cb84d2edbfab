#pragma once

// A Mac microphone capture over simulated audio hardware, input engines and capture system,
// with its queue and the main queue on one virtual clock. Everything the owner hears
// (completions, batches, failures, stop completions) lands in one ordered list, and the
// capture's log lines in another.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/MacMicrophoneCapture.h"
#include "Platform/audio/sim/SimAudioCaptureSystem.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "Platform/audio/sim/SimAudioInputEngine.h"
#include "Platform/text/NumericCollator.h"

namespace kestrune::test {

struct MacMicrophoneCaptureFixture {
  using Hardware = lumaro::platform::SimAudioHardware;

  static lumaro::platform::SimAudioDevice inputDevice(std::string uid, std::string name,
                                                      std::optional<std::uint32_t> transport,
                                                      std::uint32_t channels = 2) {
    lumaro::platform::SimAudioDeviceSide input;
    input.streams = {channels};
    return {.uid = std::move(uid),
            .name = std::move(name),
            .transportType = transport,
            .input = input,
            .output = {}};
  }

  MacMicrophoneCaptureFixture() {
    namespace transport = lumaro::platform::AudioTransportType;
    builtIn = AudioDeviceInfo{
        hardware.addDevice(
            inputDevice("BuiltInMicrophoneDevice", "MacBook Pro Microphone", transport::builtIn)),
        "BuiltInMicrophoneDevice", "MacBook Pro Microphone"};
    headset =
        AudioDeviceInfo{hardware.addDevice(inputDevice("AA-BB-CC-DD-EE-FF:input", "Voice Headset",
                                                       transport::bluetoothLE, 1)),
                        "AA-BB-CC-DD-EE-FF:input", "Voice Headset"};
    captureSystem.addDevice({headset.uid, headset.name});
  }

  ~MacMicrophoneCaptureFixture() {
    capture.reset();
    settle();
  }

  // Lets the tap thread, the capture queue and the main queue run until nothing is left now.
  void settle() {
    for (int round = 0; round < 3; ++round) {
      engines.waitForTaps();
      lumaro::VirtualWorkQueue::settle(main, {&queue});
    }
  }
  void advance(lumaro::Duration by) {
    settle();
    lumaro::VirtualWorkQueue::advanceAll(main, {&queue}, by);
    settle();
  }

  void start(const AudioDeviceInfo& input, std::uint64_t operationID) {
    capture->start(
        input, operationID,
        [this, operationID](const MacMicrophoneCapture::Samples& samples) {
          heard.push_back("samples op=" + std::to_string(operationID) + " " +
                          std::to_string(samples.size()));
          sampleCount += static_cast<std::int64_t>(samples.size());
          received.insert(received.end(), samples.begin(), samples.end());
        },
        [this, operationID](MacMicrophoneFailure failure) {
          heard.push_back("failure op=" + std::to_string(operationID) + " " +
                          std::string(lumaro::toRaw(failure)));
        },
        [this, operationID](std::optional<MacMicrophoneFailure> failure) {
          heard.push_back("completion op=" + std::to_string(operationID) + " " +
                          (failure ? std::string(lumaro::toRaw(*failure)) : "running"));
        });
  }
  void stop() {
    capture->stop([this] { heard.emplace_back("stopped"); });
  }

  // Interleaved stereo (or mono) float frames of a 1 kHz sine at the sim's rate.
  static std::vector<float> sine(std::size_t frames, std::uint32_t channels = 2) {
    std::vector<float> samples(frames * channels);
    for (std::size_t i = 0; i < frames; ++i) {
      for (std::uint32_t c = 0; c < channels; ++c) {
        samples[i * channels + c] =
            static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * i / 48000.0));
      }
    }
    return samples;
  }

  std::vector<std::string> logLines() const {
    return log.linesStartingWith("MAC MICROPHONE CAPTURE ");
  }
  // The log lines without their "MAC MICROPHONE CAPTURE operation_id=<id> " prefix.
  std::vector<std::string> fields() const {
    std::vector<std::string> result;
    for (const auto& line : logLines()) {
      const auto at = line.find(' ', line.find("operation_id="));
      result.push_back(line.substr(at + 1));
    }
    return result;
  }
  bool logged(const std::string& text) const {
    for (const auto& line : logLines()) {
      if (line.find(text) != std::string::npos) {
        return true;
      }
    }
    return false;
  }

  lumaro::VirtualMainQueue main;
  lumaro::VirtualWorkQueue queue{main.virtualClock()};
  Hardware hardware;
  lumaro::platform::text::NumericCollator collator;
  CoreAudioDeviceCatalog catalog{hardware, collator};
  lumaro::platform::SimAudioInputEngineFactory engines{hardware};
  lumaro::platform::SimAudioCaptureSystem captureSystem;
  // Declared before the capture, which writes from its queue until it is gone.
  lumaro::ScopedLogCapture log;
  std::optional<MacMicrophoneCapture> capture{
      std::in_place,
      MacMicrophoneCapture::Services{catalog, engines, captureSystem, queue, main, main.clock()}};
  AudioDeviceInfo builtIn;
  AudioDeviceInfo headset;
  std::vector<std::string> heard;
  std::vector<std::int16_t> received;
  std::int64_t sampleCount = 0;
};

}  // namespace kestrune::test
