// The Mac microphone capture's start and stop, batch delivery, first-batch watchdog, failure
// reports and release. The two roads are in MacMicrophoneCaptureRoads.cpp.

#include "Kestrune/audio/MacMicrophoneCapture.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/audio/CoreAudioDeviceCatalog.h"
#include "Kestrune/audio/MacMicrophoneCaptureState.h"

namespace kestrune {

MacMicrophoneCapture::State::State(Services services)
    : catalog(services.catalog),
      engines(services.engines),
      captureSystem(services.captureSystem),
      queue(services.queue),
      mainQueue(services.mainQueue),
      clock(services.clock) {}

std::int64_t MacMicrophoneCapture::ms(lumaro::MonotonicTime since, lumaro::MonotonicTime now) {
  return std::max<std::int64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now - since).count(), 0);
}

bool MacMicrophoneCapture::State::isAcceptingBuffers() {
  std::lock_guard lock(ingressLock);
  return acceptingBuffers;
}

void MacMicrophoneCapture::State::log(const std::string& fields) const {
  lumaro::writeLog("MAC MICROPHONE CAPTURE operation_id=" + std::to_string(operationID) + " " +
                   fields);
}

std::int64_t MacMicrophoneCapture::State::msSince(lumaro::MonotonicTime since) const {
  return ms(since, clock.uptime());
}

void MacMicrophoneCapture::State::complete(const Completion& completion,
                                           std::optional<MacMicrophoneFailure> failure) const {
  mainQueue.post([completion, failure] {
    if (completion) {
      completion(failure);
    }
  });
}

void MacMicrophoneCapture::State::setFail(FailureCallback callback) {
  std::lock_guard lock(failLock);
  fail = std::move(callback);
}

MacMicrophoneCapture::State::FailureCallback MacMicrophoneCapture::State::currentFail() const {
  std::lock_guard lock(failLock);
  return fail;
}

void MacMicrophoneCapture::State::toOwner(std::function<void(const State&)> report) const {
  mainQueue.post([weak = weak_from_this(), report = std::move(report)] {
    const auto state = weak.lock();
    if (state && !state->captureGone) {
      report(*state);
    }
  });
}

MacMicrophoneCapture::MacMicrophoneCapture(Services services)
    : state_(std::make_shared<State>(std::move(services))) {}

MacMicrophoneCapture::~MacMicrophoneCapture() {
  state_->captureGone = true;
  std::lock_guard lock(state_->ingressLock);
  state_->acceptingBuffers = false;
  state_->queue.post([state = state_] { state->teardown(); });
}

void MacMicrophoneCapture::start(
    AudioDeviceInfo input, std::uint64_t operationID, std::function<void(const Samples&)> onSamples,
    std::function<void(MacMicrophoneFailure)> onFailure,
    std::function<void(std::optional<MacMicrophoneFailure>)> completion) {
  std::lock_guard lock(state_->ingressLock);
  state_->acceptingBuffers = true;
  state_->queue.post([weak = std::weak_ptr<State>(state_), input = std::move(input), operationID,
                      onSamples = std::move(onSamples), onFailure = std::move(onFailure),
                      completion = std::move(completion)]() mutable {
    if (auto state = weak.lock()) {
      state->startStep(input, operationID, std::move(onSamples), std::move(onFailure),
                       std::move(completion));
    }
  });
}

void MacMicrophoneCapture::stop(std::function<void()> completion) {
  std::lock_guard lock(state_->ingressLock);
  state_->acceptingBuffers = false;
  state_->queue.post([weak = std::weak_ptr<State>(state_), completion = std::move(completion)] {
    if (auto state = weak.lock()) {
      state->stopStep(completion);
    }
  });
}

void MacMicrophoneCapture::State::startStep(const AudioDeviceInfo& input,
                                            std::uint64_t newOperationID, SamplesCallback onSamples,
                                            FailureCallback onFailure, Completion completion) {
  if (!isAcceptingBuffers()) {
    complete(completion, MacMicrophoneFailure::interrupted);
    return;
  }
  operationID = newOperationID;
  startedAt = clock.uptime();
  receivedSamples = 0;
  conversionFailed = false;

  AudioDeviceInfo resolved = input;
  std::optional<std::uint32_t> transport;
  {
    std::lock_guard lock(catalog.propertyLock());
    const auto devices = catalog.devicesLocked(lumaro::platform::AudioScope::input);
    const auto found = std::find_if(devices.begin(), devices.end(),
                                    [&](const auto& device) { return device.uid == input.uid; });
    if (found != devices.end()) {
      resolved = *found;
    }
    log(std::string("phase=device_resolved result=") +
        (resolved.id == input.id ? "same" : "refreshed") + " previous_device_id=" +
        std::to_string(input.id) + " current_device_id=" + std::to_string(resolved.id));
    transport = catalog.transportTypeLocked(resolved.id);
  }
  namespace transportType = lumaro::platform::AudioTransportType;
  if (transport &&
      (*transport == transportType::bluetooth || *transport == transportType::bluetoothLE)) {
    startAVCapture(resolved, std::move(onSamples), std::move(onFailure), completion);
  } else {
    startEngine(resolved, std::move(onSamples), std::move(onFailure), completion);
  }
}

void MacMicrophoneCapture::State::convert(const lumaro::platform::AudioPCMBuffer& copied) {
  if (!converter) {
    return;
  }
  auto converted =
      converter->convert(&copied, [this](Samples samples) { deliverBatch(std::move(samples)); });
  if (!converted) {
    reportFailure();
  }
}

void MacMicrophoneCapture::State::acceptPCM(Samples samples) {
  if (samples.empty() || !isAcceptingBuffers()) {
    return;
  }
  queue.post([weak = weak_from_this(), samples = std::move(samples)]() mutable {
    auto state = weak.lock();
    if (!state || (!state->captureSession && !state->engine)) {
      return;
    }
    state->deliverBatch(std::move(samples));
  });
}

void MacMicrophoneCapture::State::deliverBatch(Samples samples) {
  if (receivedSamples == 0) {
    cancelWatchdog();
    log("phase=first_pcm elapsed_ms=" + std::to_string(msSince(startedAt)) +
        " samples=" + std::to_string(samples.size()));
  }
  receivedSamples += static_cast<std::int64_t>(samples.size());
  toOwner([callback = deliver, samples = std::move(samples)](const State&) {
    if (callback) {
      callback(samples);
    }
  });
}

void MacMicrophoneCapture::State::cancelWatchdog() {
  firstPCMWatchdog.cancel();
  firstPCMWatchdog = lumaro::WorkItem();
}

void MacMicrophoneCapture::State::scheduleFirstPCMWatchdog(std::uint64_t forOperation) {
  // A previous item is replaced, not cancelled: it checks its operation when it runs.
  firstPCMWatchdog =
      queue.postAfter(kFirstPCMWatchdogDelay, [weak = weak_from_this(), forOperation] {
        if (auto state = weak.lock()) {
          state->firstPCMWatchdogFired(forOperation);
        }
      });
}

void MacMicrophoneCapture::State::firstPCMWatchdogFired(std::uint64_t forOperation) {
  if (forOperation != operationID || !isAcceptingBuffers() || (!engine && !captureSession) ||
      receivedSamples != 0) {
    return;
  }
  firstPCMWatchdog = lumaro::WorkItem();
  log("phase=failed reason=no_audio");
  toOwner([](const State& state) {
    if (auto callback = state.currentFail()) {
      callback(MacMicrophoneFailure::noAudio);
    }
  });
}

void MacMicrophoneCapture::State::reportFailure() {
  if (conversionFailed) {
    return;
  }
  conversionFailed = true;
  cancelWatchdog();
  log("phase=failed reason=conversion_or_copy");
  toOwner([callback = currentFail()](const State&) {
    if (callback) {
      callback(MacMicrophoneFailure::capture);
    }
  });
}

void MacMicrophoneCapture::State::reportAVCaptureFailure() {
  log("phase=failed reason=sample_format");
  toOwner([](const State& state) {
    if (auto callback = state.currentFail()) {
      callback(MacMicrophoneFailure::capture);
    }
  });
}

void MacMicrophoneCapture::State::handleConfigurationChange(std::uint64_t notifiedSerial,
                                                            std::uint32_t chosenDeviceID,
                                                            const FailureCallback& onFailure) {
  if (!engine || engineSerial != notifiedSerial) {
    return;
  }
  const auto current = currentInputDeviceID(*engine);
  const bool failed = current && *current != chosenDeviceID;
  log(std::string("phase=configuration_changed result=") + (failed ? "failed" : "ignored") +
      " selected_device_id=" + std::to_string(chosenDeviceID) +
      " current_device_id=" + (current ? std::to_string(*current) : "unknown"));
  if (failed) {
    toOwner([onFailure](const State&) {
      if (onFailure) {
        onFailure(MacMicrophoneFailure::capture);
      }
    });
  }
}

void MacMicrophoneCapture::State::logRelease() const {
  log("phase=completed result=released samples=" + std::to_string(receivedSamples) +
      " conversion_failed=" + (conversionFailed ? "true" : "false") +
      " completion=" + (receivedSamples == 0 && !conversionFailed ? "no_audio" : "normal"));
}

void MacMicrophoneCapture::State::stopStep(const std::function<void()>& completion) {
  cancelWatchdog();
  auto finish = [this, &completion] {
    mainQueue.post([completion] {
      if (completion) {
        completion();
      }
    });
  };
  if (captureSession) {
    if (captureOutput != nullptr) {
      captureOutput->setSampleBufferDelegate(nullptr, nullptr);
    }
    captureSession->stopRunning();
    captureOutput = nullptr;
    captureSession.reset();
    captureDelegate.reset();
    logRelease();
    deliver = nullptr;
    setFail(nullptr);
    finish();
    return;
  }
  if (engine || converter) {
    configurationObserver.reset();
    if (engine) {
      engine->removeTap(0);
      engine->stop();
    }
    if (converter) {
      auto flushed = converter->convert(
          nullptr, [this](Samples samples) { deliverBatch(std::move(samples)); });
      if (!flushed) {
        reportFailure();
      }
    }
    logRelease();
    engine.reset();
    converter.reset();
    deliver = nullptr;
    setFail(nullptr);
    finish();
    return;
  }
  finish();
}

void MacMicrophoneCapture::State::teardown() {
  cancelWatchdog();
  configurationObserver.reset();
  if (captureSession) {
    if (captureOutput != nullptr) {
      captureOutput->setSampleBufferDelegate(nullptr, nullptr);
    }
    captureSession->stopRunning();
  }
  captureOutput = nullptr;
  captureSession.reset();
  captureDelegate.reset();
  if (engine) {
    engine->removeTap(0);
    engine->stop();
  }
  engine.reset();
  converter.reset();
  deliver = nullptr;
  setFail(nullptr);
}

}  // namespace kestrune
