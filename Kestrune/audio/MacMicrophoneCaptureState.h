#pragma once

// The state behind MacMicrophoneCapture and the steps that run on its queue. Private to the
// capture's files.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/audio/MacMicrophoneCapture.h"
#include "Kestrune/audio/MacMicrophonePCMConverter.h"
#include "Platform/audio/AudioCaptureSession.h"
#include "Platform/audio/AudioInputEngine.h"

namespace kestrune {

// The capture session output's sample-buffer delegate: turns each sample buffer into a batch,
// or reports one it cannot read. Kept alive by the capture; runs on the capture queue.
class MacMicrophoneAudioCaptureDelegate final {
 public:
  MacMicrophoneAudioCaptureDelegate(std::function<void(MacMicrophoneCapture::Samples)> onSamples,
                                    std::function<void()> onFailure)
      : onSamples_(std::move(onSamples)), onFailure_(std::move(onFailure)) {}

  void captureOutput(const lumaro::platform::AudioSampleBuffer& buffer) const;

 private:
  std::function<void(MacMicrophoneCapture::Samples)> onSamples_;
  std::function<void()> onFailure_;
};

struct MacMicrophoneCapture::State : std::enable_shared_from_this<State> {
  using Completion = std::function<void(std::optional<MacMicrophoneFailure>)>;
  using FailureCallback = std::function<void(MacMicrophoneFailure)>;
  using SamplesCallback = std::function<void(const Samples&)>;

  explicit State(Services services);

  // Any thread.
  bool isAcceptingBuffers();
  void log(const std::string& fields) const;
  std::int64_t msSince(lumaro::MonotonicTime since) const;
  void complete(const Completion& completion, std::optional<MacMicrophoneFailure> failure) const;
  void setFail(FailureCallback fail);
  FailureCallback currentFail() const;
  // Runs `report` (a batch or a failure for the owner) on the main queue, unless the capture is
  // gone by then.
  void toOwner(std::function<void(const State&)> report) const;

  // The capture queue.
  void startStep(const AudioDeviceInfo& input, std::uint64_t operationID, SamplesCallback onSamples,
                 FailureCallback onFailure, Completion completion);
  void startEngine(const AudioDeviceInfo& device, SamplesCallback onSamples,
                   FailureCallback onFailure, const Completion& completion);
  void startAVCapture(const AudioDeviceInfo& device, SamplesCallback onSamples,
                      FailureCallback onFailure, const Completion& completion);
  void convert(const lumaro::platform::AudioPCMBuffer& copy);
  void deliverBatch(Samples samples);
  void scheduleFirstPCMWatchdog(std::uint64_t operationID);
  void firstPCMWatchdogFired(std::uint64_t operationID);
  void handleConfigurationChange(std::uint64_t engineSerial, std::uint32_t chosenDeviceID,
                                 const FailureCallback& onFailure);
  void reportFailure();
  void reportAVCaptureFailure();
  void stopStep(const std::function<void()>& completion);
  void logRelease() const;
  void cancelWatchdog();
  // Releases everything held, without logging or calling back.
  void teardown();

  // The engine's tap thread.
  void accept(const lumaro::platform::AudioPCMBuffer& buffer);
  // A batch of the capture session road, on the capture queue.
  void acceptPCM(Samples samples);

  static std::shared_ptr<lumaro::platform::AudioPCMBuffer> copy(
      const lumaro::platform::AudioPCMBuffer& source);
  static std::optional<Samples> int16Samples(const lumaro::platform::AudioSampleBuffer& buffer);
  static std::optional<std::uint32_t> currentInputDeviceID(
      lumaro::platform::AudioInputEngine& engine);

  CoreAudioDeviceCatalog& catalog;
  lumaro::platform::AudioInputEngineFactory& engines;
  lumaro::platform::AudioCaptureSystem& captureSystem;
  lumaro::WorkQueue& queue;
  lumaro::MainQueue& mainQueue;
  const lumaro::Clock& clock;

  std::mutex ingressLock;
  bool acceptingBuffers = false;  // guarded by ingressLock

  // The capture queue only.
  std::unique_ptr<lumaro::platform::AudioInputEngine> engine;
  // Names the engine held, for configuration notices that outlive it.
  std::uint64_t engineSerial = 0;
  std::unique_ptr<MacMicrophonePCMConverter> converter;
  std::unique_ptr<lumaro::platform::AudioCaptureSession> captureSession;
  lumaro::platform::AudioDataOutput* captureOutput = nullptr;  // owned by captureSession
  std::shared_ptr<MacMicrophoneAudioCaptureDelegate> captureDelegate;
  lumaro::Subscription configurationObserver;
  lumaro::WorkItem firstPCMWatchdog;
  std::uint64_t operationID = 0;
  lumaro::MonotonicTime startedAt{};
  std::int64_t receivedSamples = 0;
  bool conversionFailed = false;

  // Set on the main queue when the capture goes: batches and failures still queued for the
  // owner are dropped from then on.
  std::atomic<bool> captureGone{false};

 private:
  // The running operation's receivers, as start() was given them. The capture queue only.
  SamplesCallback deliver;
  // Set on the capture queue, read on the main queue when a late report runs.
  mutable std::mutex failLock;
  FailureCallback fail;
};

}  // namespace kestrune
