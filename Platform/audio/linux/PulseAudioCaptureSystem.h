#pragma once

// The capture system over a PulseAudio server (or PipeWire's Pulse server): the capture devices
// are the devices with an input side, as the PulseAudio hardware lists them (unique id: the
// device's UID; name: its display name). Making a device input finds the device's source on the
// server; when the server cannot be reached or the source is gone, the error carries libpulse's
// error code in the "pulseaudio" domain. A session with one input and one output records from the
// source through a stream in the output's format (the server converts), and hands what arrives
// to the output's delegate on the delegate's queue, one sample buffer per piece the server sends.
// Every session keeps its own connection; stopping a session, or dropping it, leaves no record
// stream of ours on the server. Any thread but libpulse's own.

#include <memory>
#include <vector>

#include "Platform/audio/AudioCaptureSession.h"
#include "Platform/audio/linux/PulseServerOptions.h"

namespace lumaro::platform {

class PulseAudioHardware;

class PulseAudioCaptureSystem final : public AudioCaptureSystem {
 public:
  using Options = PulseServerOptions;

  // Devices are listed and numbered by `hardware`, which outlives the system and its sessions.
  PulseAudioCaptureSystem(PulseAudioHardware& hardware, Options options);
  PulseAudioCaptureSystem(const PulseAudioCaptureSystem&) = delete;
  PulseAudioCaptureSystem& operator=(const PulseAudioCaptureSystem&) = delete;
  ~PulseAudioCaptureSystem() override;

  // Empty when the server cannot be reached.
  std::vector<AudioCaptureDevice> audioCaptureDevices() override;
  std::unique_ptr<AudioCaptureSession> makeSession() override;

 private:
  PulseAudioHardware& hardware_;
  Options options_;
};

}  // namespace lumaro::platform
