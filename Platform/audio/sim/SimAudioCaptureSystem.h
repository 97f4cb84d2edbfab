#pragma once

// A deterministic capture system for tests and machines without sound: capture devices in the
// order added, sessions that take any device input and output unless told otherwise and run
// when started, and sample buffers that reach the delegates of running sessions only when a
// test hands them over, on each delegate's own queue. Each stage can be made to fail on demand.
// Any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/audio/AudioCaptureSession.h"

namespace lumaro::platform {

class SimAudioCaptureSystem final : public AudioCaptureSystem {
 public:
  SimAudioCaptureSystem();
  SimAudioCaptureSystem(const SimAudioCaptureSystem&) = delete;
  SimAudioCaptureSystem& operator=(const SimAudioCaptureSystem&) = delete;
  ~SimAudioCaptureSystem() override;

  std::vector<AudioCaptureDevice> audioCaptureDevices() override;
  std::unique_ptr<AudioCaptureSession> makeSession() override;

  void addDevice(AudioCaptureDevice device);

  // Faults, each until told otherwise.
  void failDeviceInputs(std::optional<SystemError> error);
  void refuseInputs(bool refused);
  void refuseOutputs(bool refused);
  // Sessions started while set do not run.
  void failToRun(bool failing);
  // Called on the caller's thread as a session starts running, outside every lock of the
  // system: a test moves its virtual clock there to make starting take time.
  void setStartObserver(std::function<void()> observer);

  // Hands the buffer to the delegate of every running session's output, on its queue.
  void simulateSampleBuffer(const AudioSampleBuffer& buffer);

  // Sample buffers as a well-behaved session makes them.
  static AudioSampleBuffer pcm16(const std::vector<std::int16_t>& interleaved,
                                 std::uint32_t channels = 1);
  static AudioSampleBuffer float32(const std::vector<float>& samples);

  std::size_t runningSessions() const;
  std::size_t liveSessions() const;
  // The settings of the last output made.
  std::optional<AudioDataOutputSettings> lastOutputSettings() const;
  // Whether any live output has a delegate.
  bool hasDelegate() const;

 private:
  std::shared_ptr<struct SimAudioCaptureWorld> world_;
};

}  // namespace lumaro::platform
