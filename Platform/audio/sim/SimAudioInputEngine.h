#pragma once

// Deterministic input engines for tests and machines without sound. An engine binds to a device
// that the audio hardware lists with an input side and delivers, for that device, 32-bit float
// non-interleaved input at the factory's sample rate with the device's input channel count.
// Input reaches the taps of running engines only when a test hands it over, cut into buffers of
// the tap's size and delivered on the factory's tap thread. Each stage can be made to fail, and
// configuration changes and faulty buffers can be caused, on demand. Any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/audio/AudioInputEngine.h"

namespace lumaro::platform {

class SimAudioInputEngineFactory final : public AudioInputEngineFactory {
 public:
  // The status an engine gives for a device the hardware does not list with an input side.
  static constexpr std::int32_t kUnknownDeviceStatus = statusCode(AudioHardwareError::badObject);
  static constexpr double kDefaultSampleRate = 48000.0;

  // How installing a tap fails.
  enum class TapFault {
    none,
    // Raises AudioInputTapRefused.
    refuse,
    // Raises something that is no standard exception, as a foreign runtime may.
    raiseForeign,
  };

  // A buffer that breaks what the engine promises about its buffers.
  enum class FaultyBuffer {
    // The first buffer of the list has no data.
    missingData,
    // The list holds one buffer more than the format has.
    extraBuffer,
    // A well-formed buffer in another format than the tap's (one channel more).
    otherFormat,
  };

  // The stages an engine goes through as the application brings it up.
  enum class Stage {
    makeEngine,
    setCurrentDevice,
    installTap,
    prepare,
    start,
    startDeviceHardware,
  };

  // The hardware outlives the factory and its engines.
  explicit SimAudioInputEngineFactory(AudioHardware& hardware);
  SimAudioInputEngineFactory(const SimAudioInputEngineFactory&) = delete;
  SimAudioInputEngineFactory& operator=(const SimAudioInputEngineFactory&) = delete;
  // Waits for the tap calls already handed over.
  ~SimAudioInputEngineFactory() override;

  std::unique_ptr<AudioInputEngine> makeEngine() override;

  // Faults, each until told otherwise. Engines made while set have no input unit.
  void removeInputUnit(bool removed);
  void refuseDeviceSelection(std::optional<std::int32_t> status);
  // Input nodes report this format whatever device they are bound to.
  void overrideInputFormat(std::optional<AudioFormat> format);
  void failTapInstallation(TapFault fault);
  void failEngineStart(std::optional<SystemError> error);
  // Input units report (and capture from) this device whatever they were bound to.
  void captureFromOtherDevice(std::optional<AudioObjectId> device);
  void failCurrentDeviceRead(std::optional<std::int32_t> status);
  void failDeviceHardwareStart(std::optional<std::int32_t> status);
  void setSampleRate(double rate);
  // Called on the caller's thread as each stage begins, outside every lock of the factory: a
  // test moves its virtual clock there to make the stage take time.
  void setStageObserver(std::function<void(Stage)> observer);

  // Events. Every engine tells its observers that its configuration changed, on this thread.
  void changeConfiguration();
  // Hands interleaved float frames (the device's channel count each) to every running engine's
  // tap, cut into buffers of the tap's size (a last shorter one included), on the tap thread.
  void simulateInput(const std::vector<float>& interleavedFrames);
  // Hands one faulty buffer of the tap's size to every running engine's tap.
  void simulateFaultyBuffer(FaultyBuffer fault);
  // Hands an empty buffer (frame length 0) to every running engine's tap.
  void simulateEmptyBuffer();
  // Waits until every tap call handed to the tap thread so far has run.
  void waitForTaps();

  std::size_t enginesMade() const;
  std::size_t liveEngines() const;
  std::size_t runningEngines() const;
  std::size_t installedTaps() const;
  // Devices whose hardware was started, in order.
  std::vector<AudioObjectId> startedDevices() const;

 private:
  std::shared_ptr<struct SimAudioInputWorld> world_;
};

}  // namespace lumaro::platform
