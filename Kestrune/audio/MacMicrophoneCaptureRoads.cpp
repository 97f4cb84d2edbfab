// The Mac microphone capture's two roads: the input engine with its tap and converter, and the
// capture session that delivers 16 kHz mono 16-bit samples itself; with the tap's buffer copy
// and the reading of capture-session sample buffers.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "AudioExceptionGuard/AudioExceptionGuard.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/audio/MacMicrophoneCapture.h"
#include "Kestrune/audio/MacMicrophoneCaptureState.h"
#include "Kestrune/diagnostics/AppLogger.h"

namespace kestrune {

using lumaro::platform::AudioPCMBuffer;

void MacMicrophoneCapture::State::startEngine(const AudioDeviceInfo& device,
                                              SamplesCallback onSamples, FailureCallback onFailure,
                                              const Completion& completion) {
  lumaro::MonotonicTime stageStart = clock.uptime();
  auto made = engines.makeEngine();
  const std::int64_t engineMS = msSince(stageStart);
  if (!made || !made->hasInputUnit()) {
    complete(completion, MacMicrophoneFailure::capture);
    return;
  }
  stageStart = clock.uptime();
  const std::int32_t bindStatus = made->setCurrentDevice(device.id);
  const std::int64_t inputBindMS = msSince(stageStart);
  const lumaro::platform::AudioFormat format = made->inputFormat(0);
  std::unique_ptr<MacMicrophonePCMConverter> madeConverter;
  if (bindStatus == 0 && format.sampleRate > 0 && format.channelCount != 0) {
    madeConverter = MacMicrophonePCMConverter::make(format);
  }
  if (!madeConverter) {
    log("phase=failed reason=format_or_binding code=" + std::to_string(bindStatus));
    complete(completion, MacMicrophoneFailure::inputUnavailable);
    return;
  }
  engine = std::move(made);
  const std::uint64_t serial = ++engineSerial;
  converter = std::move(madeConverter);
  deliver = std::move(onSamples);
  setFail(onFailure);

  stageStart = clock.uptime();
  const bool tapped = KestruneTryInstallInputTap(
      *engine, format, [weak = weak_from_this()](const AudioPCMBuffer& buffer) {
        if (auto state = weak.lock()) {
          state->accept(buffer);
        }
      });
  const std::int64_t tapMS = msSince(stageStart);
  if (!tapped) {
    engine.reset();
    converter.reset();
    complete(completion, MacMicrophoneFailure::capture);
    return;
  }
  stageStart = clock.uptime();
  engine->prepare();
  const std::int64_t prepareMS = msSince(stageStart);

  stageStart = clock.uptime();
  auto started = engine->start();
  const std::int64_t startMS = msSince(stageStart);
  std::optional<lumaro::SystemError> startError;
  if (!started) {
    startError = started.error();
  } else {
    const auto bound = engine->currentDevice();
    if (!bound || *bound != device.id) {
      startError.emplace(std::string(kMacMicrophoneFailureErrorDomain),
                         errorCode(MacMicrophoneFailure::inputUnavailable));
    }
  }
  if (startError) {
    {
      std::lock_guard lock(ingressLock);
      acceptingBuffers = false;
    }
    engine->removeTap(0);
    engine->stop();
    engine.reset();
    converter.reset();
    deliver = nullptr;
    setFail(nullptr);
    log("phase=failed reason=start_failed " + logtext::errorFields(*startError));
    complete(completion, MacMicrophoneFailure::capture);
    return;
  }

  stageStart = clock.uptime();
  const std::int32_t deviceStatus = engine->startDeviceHardware(device.id);
  const std::int64_t deviceStartMS = msSince(stageStart);
  log(std::string("phase=device_started result=") + (deviceStatus == 0 ? "started" : "failed") +
      " input_device_id=" + std::to_string(device.id) + " code=" + std::to_string(deviceStatus));
  log("phase=startup_timing engine_ms=" + std::to_string(engineMS) +
      " input_bind_ms=" + std::to_string(inputBindMS) + " tap_ms=" + std::to_string(tapMS) +
      " prepare_ms=" + std::to_string(prepareMS) + " start_ms=" + std::to_string(startMS) +
      " device_start_ms=" + std::to_string(deviceStartMS));

  // Notices arrive on the engine's thread; they pass through the main queue, as the system's
  // notification centre delivers them there, and are judged on the capture queue.
  configurationObserver = engine->observeConfigurationChanges(
      [weak = weak_from_this(), main = &mainQueue, serial, chosen = device.id, onFailure] {
        main->post([weak, serial, chosen, onFailure] {
          auto state = weak.lock();
          if (!state) {
            return;
          }
          state->queue.post([weak, serial, chosen, onFailure] {
            if (auto inner = weak.lock()) {
              inner->handleConfigurationChange(serial, chosen, onFailure);
            }
          });
        });
      });
  log("phase=started result=engine_running input_device_id=" + std::to_string(device.id) +
      " sample_rate_hz=" + std::to_string(static_cast<long long>(format.sampleRate)) +
      " channels=" + std::to_string(format.channelCount));
  scheduleFirstPCMWatchdog(operationID);
  complete(completion, std::nullopt);
}

void MacMicrophoneCapture::State::startAVCapture(const AudioDeviceInfo& device,
                                                 SamplesCallback onSamples,
                                                 FailureCallback onFailure,
                                                 const Completion& completion) {
  const auto devices = captureSystem.audioCaptureDevices();
  auto found = std::find_if(devices.begin(), devices.end(), [&](const auto& candidate) {
    return candidate.uniqueID == device.uid;
  });
  if (found == devices.end()) {
    found = std::find_if(devices.begin(), devices.end(), [&](const auto& candidate) {
      return candidate.localizedName == device.name;
    });
  }
  if (found == devices.end()) {
    log("phase=avcapture_failed reason=device_not_found");
    complete(completion, MacMicrophoneFailure::inputUnavailable);
    return;
  }
  auto session = captureSystem.makeSession();
  session->beginConfiguration();
  auto input = session->makeDeviceInput(*found);
  if (!input) {
    session->commitConfiguration();
    log("phase=avcapture_failed reason=input_error " + logtext::errorFields(input.error()));
    complete(completion, MacMicrophoneFailure::capture);
    return;
  }
  if (!session->canAddInput(**input)) {
    session->commitConfiguration();
    log("phase=avcapture_failed reason=input_not_added");
    complete(completion, MacMicrophoneFailure::inputUnavailable);
    return;
  }
  session->addInput(std::move(*input));
  auto output = session->makeAudioDataOutput({.sampleRate = 16000.0,
                                              .channels = 1,
                                              .bitDepth = 16,
                                              .isFloat = false,
                                              .isBigEndian = false,
                                              .isNonInterleaved = false});
  if (!output || !session->canAddOutput(*output)) {
    session->commitConfiguration();
    log("phase=avcapture_failed reason=output_not_added");
    complete(completion, MacMicrophoneFailure::capture);
    return;
  }
  lumaro::platform::AudioDataOutput& added = session->addOutput(std::move(output));
  auto delegate = std::make_shared<MacMicrophoneAudioCaptureDelegate>(
      [weak = weak_from_this()](Samples samples) {
        if (auto state = weak.lock()) {
          state->acceptPCM(std::move(samples));
        }
      },
      [weak = weak_from_this()] {
        if (auto state = weak.lock()) {
          state->reportAVCaptureFailure();
        }
      });
  added.setSampleBufferDelegate(
      [delegate](const lumaro::platform::AudioSampleBuffer& buffer) {
        delegate->captureOutput(buffer);
      },
      &queue);
  session->commitConfiguration();

  captureSession = std::move(session);
  captureOutput = &added;
  captureDelegate = std::move(delegate);
  deliver = std::move(onSamples);
  setFail(std::move(onFailure));

  const lumaro::MonotonicTime startStarted = clock.uptime();
  captureSession->startRunning();
  const std::int64_t elapsedMS = msSince(startStarted);
  if (captureSession->isRunning()) {
    log("phase=avcapture_started input_device_id=" + std::to_string(device.id) +
        " elapsed_ms=" + std::to_string(elapsedMS));
    scheduleFirstPCMWatchdog(operationID);
    complete(completion, std::nullopt);
    return;
  }
  log("phase=avcapture_failed reason=not_running elapsed_ms=" + std::to_string(elapsedMS));
  captureOutput->setSampleBufferDelegate(nullptr, nullptr);
  captureOutput = nullptr;
  captureSession.reset();
  captureDelegate.reset();
  deliver = nullptr;
  setFail(nullptr);
  complete(completion, MacMicrophoneFailure::capture);
}

void MacMicrophoneCapture::State::accept(const AudioPCMBuffer& buffer) {
  if (buffer.frameLength() == 0) {
    return;
  }
  std::lock_guard lock(ingressLock);
  if (!acceptingBuffers) {
    return;
  }
  if (auto copied = copy(buffer)) {
    queue.post([weak = weak_from_this(), copied = std::move(copied)] {
      if (auto state = weak.lock()) {
        state->convert(*copied);
      }
    });
  } else {
    queue.post([weak = weak_from_this()] {
      if (auto state = weak.lock()) {
        state->reportFailure();
      }
    });
  }
}

std::shared_ptr<AudioPCMBuffer> MacMicrophoneCapture::State::copy(const AudioPCMBuffer& source) {
  std::shared_ptr<AudioPCMBuffer> copied =
      AudioPCMBuffer::make(source.format(), source.frameLength());
  if (!copied) {
    return nullptr;
  }
  copied->setFrameLength(source.frameLength());
  const auto& from = source.bufferList();
  auto& to = copied->bufferList();
  if (from.size() != to.size()) {
    return nullptr;
  }
  for (std::size_t i = 0; i < from.size(); ++i) {
    if (from[i].data == nullptr || to[i].data == nullptr || to[i].byteSize < from[i].byteSize) {
      return nullptr;
    }
    std::memcpy(to[i].data, from[i].data, from[i].byteSize);
  }
  return copied;
}

std::optional<MacMicrophoneCapture::Samples> MacMicrophoneCapture::State::int16Samples(
    const lumaro::platform::AudioSampleBuffer& buffer) {
  if (buffer.sampleCount <= 0) {
    return Samples{};
  }
  if (!buffer.formatDescription) {
    return std::nullopt;
  }
  const auto& description = *buffer.formatDescription;
  if (!description.linearPCM || description.channelsPerFrame != 1 ||
      description.bitsPerChannel != 16 || description.isFloat) {
    return std::nullopt;
  }
  if (!buffer.bufferList || buffer.bufferList->size() != 1 || !buffer.bufferList->front().bytes) {
    return std::nullopt;
  }
  const auto& bytes = *buffer.bufferList->front().bytes;
  if (bytes.size() < 2) {
    return Samples{};
  }
  const std::size_t count =
      std::min<std::size_t>(static_cast<std::size_t>(buffer.sampleCount), bytes.size() / 2);
  Samples samples(count);
  std::memcpy(samples.data(), bytes.data(), count * 2);
  return samples;
}

std::optional<std::uint32_t> MacMicrophoneCapture::State::currentInputDeviceID(
    lumaro::platform::AudioInputEngine& inputEngine) {
  if (!inputEngine.hasInputUnit()) {
    return std::nullopt;
  }
  const auto current = inputEngine.currentDevice();
  if (!current || *current == 0) {
    return std::nullopt;
  }
  return *current;
}

void MacMicrophoneAudioCaptureDelegate::captureOutput(
    const lumaro::platform::AudioSampleBuffer& buffer) const {
  if (auto samples = MacMicrophoneCapture::State::int16Samples(buffer)) {
    onSamples_(std::move(*samples));
  } else {
    onFailure_();
  }
}

}  // namespace kestrune
