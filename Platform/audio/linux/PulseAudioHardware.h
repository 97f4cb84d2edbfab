#pragma once

// The audio hardware of a PulseAudio server (or PipeWire's Pulse server, which speaks the same
// protocol), with devices as PulseAudioDevices.h makes them, and the lid from ACPI. It keeps one
// connection on libpulse's own thread: it connects at construction (waiting at most the answer
// time-out), connects again a few seconds after the server went away, and then tells its
// listeners that the devices and defaults may have changed. Every read asks the server afresh.
// Any thread except libpulse's own, where a call would wait on itself: there every call fails
// with illegalOperation, which is why listener calls are always handed to the caller's queue.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/Time.h"
#include "Platform/audio/AudioHardware.h"
#include "Platform/audio/linux/AcpiLidState.h"

namespace lumaro::platform {

class PulseAudioHardware final : public AudioHardware {
 public:
  struct Options {
    // "unix:/path/to/native" or another server address; absent: libpulse's own choice (the
    // PULSE_SERVER variable, else the user's session server).
    std::optional<std::string> server;
    std::string clientName = "Lumaro";
    // The longest wait for one answer of the server.
    Duration timeout = fromSeconds(2);
    // The pause before connecting again once the server went away or could not be reached.
    Duration reconnectDelay = fromSeconds(2);
    std::filesystem::path lidFolder = kAcpiLidFolder;
  };

  explicit PulseAudioHardware(Options options);
  PulseAudioHardware(const PulseAudioHardware&) = delete;
  PulseAudioHardware& operator=(const PulseAudioHardware&) = delete;
  ~PulseAudioHardware() override;

  // True while the connection to the server is up.
  bool isConnected() const;

  // AudioHardware
  Expected<std::vector<AudioObjectId>, AudioHardwareError> devices() override;
  Expected<std::vector<std::uint32_t>, AudioHardwareError> streamChannelCounts(
      AudioObjectId device, AudioScope scope) override;
  Expected<std::string, AudioHardwareError> deviceUID(AudioObjectId device) override;
  Expected<std::string, AudioHardwareError> deviceName(AudioObjectId device) override;
  Expected<std::uint32_t, AudioHardwareError> transportType(AudioObjectId device) override;
  Expected<AudioObjectId, AudioHardwareError> defaultDevice(AudioDefaultDevice role) override;
  Expected<void, AudioHardwareError> setDefaultDevice(AudioDefaultDevice role,
                                                      AudioObjectId device) override;
  bool hasLevelControl(AudioObjectId device, AudioLevelControl control, AudioScope scope) override;
  Expected<bool, AudioHardwareError> isLevelControlSettable(AudioObjectId device,
                                                            AudioLevelControl control,
                                                            AudioScope scope) override;
  Expected<bool, AudioHardwareError> isMuted(AudioObjectId device, AudioScope scope) override;
  Expected<void, AudioHardwareError> setMuted(AudioObjectId device, AudioScope scope,
                                              bool muted) override;
  Expected<float, AudioHardwareError> volumeScalar(AudioObjectId device, AudioScope scope) override;
  Expected<void, AudioHardwareError> setVolumeScalar(AudioObjectId device, AudioScope scope,
                                                     float volume) override;
  Expected<AudioHardwareListener, AudioHardwareError> addListener(
      AudioHardwareProperty property, AudioListenerDelivery delivery,
      AudioHardwareListenerCallback callback) override;
  bool isLidClosed() override;

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
};

}  // namespace lumaro::platform
