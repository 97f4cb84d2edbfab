#pragma once

// A capture session over one audio capture device, as the application drives it: the capture
// devices by unique id and name, a device input that may fail to be made, asking whether the
// session can take an input and an output, an audio data output asked for a linear PCM format
// that hands sample buffers to a delegate on a given queue, and starting (after which the
// session says whether it runs). Numbers keep the audio system's own numbering.
// Backends: SimAudioCaptureSystem. A session is driven from one thread at a time.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/SystemError.h"

namespace lumaro {
class WorkQueue;
}

namespace lumaro::platform {

struct AudioCaptureDevice {
  std::string uniqueID;
  std::string localizedName;
  friend bool operator==(const AudioCaptureDevice&, const AudioCaptureDevice&) = default;
};

// The linear PCM format an audio data output is asked to deliver.
struct AudioDataOutputSettings {
  double sampleRate = 0;
  std::uint32_t channels = 0;
  std::uint32_t bitDepth = 0;
  bool isFloat = false;
  bool isBigEndian = false;
  bool isNonInterleaved = false;
  friend bool operator==(const AudioDataOutputSettings&, const AudioDataOutputSettings&) = default;
};

// The stream description of a sample buffer's format.
struct AudioStreamDescription {
  bool linearPCM = true;
  std::uint32_t channelsPerFrame = 0;
  std::uint32_t bitsPerChannel = 0;
  bool isFloat = false;
  friend bool operator==(const AudioStreamDescription&, const AudioStreamDescription&) = default;
};

// One buffer of a sample buffer's audio buffer list; absent data: a buffer without data.
struct AudioSampleBufferData {
  std::optional<std::vector<std::uint8_t>> bytes;
};

// A buffer of captured samples as the session hands it over.
struct AudioSampleBuffer {
  std::int64_t sampleCount = 0;
  std::optional<AudioStreamDescription> formatDescription;
  // The audio buffer list the sample buffer gives with a retained block buffer; absent when
  // getting it fails.
  std::optional<std::vector<AudioSampleBufferData>> bufferList;
};

using AudioSampleBufferDelegate = std::function<void(const AudioSampleBuffer& buffer)>;

// A device input; added to a session, which then owns it.
class AudioCaptureDeviceInput {
 public:
  virtual ~AudioCaptureDeviceInput() = default;
  virtual const AudioCaptureDevice& device() const = 0;
};

// An audio data output; added to a session, which then owns it.
class AudioDataOutput {
 public:
  virtual ~AudioDataOutput() = default;
  virtual const AudioDataOutputSettings& settings() const = 0;
  // Hands each sample buffer to `delegate` on `queue` (which outlives the output or the
  // delegate's removal); an empty delegate removes it, after which no call starts.
  virtual void setSampleBufferDelegate(AudioSampleBufferDelegate delegate, WorkQueue* queue) = 0;
};

class AudioCaptureSession {
 public:
  virtual ~AudioCaptureSession() = default;

  virtual void beginConfiguration() = 0;
  virtual void commitConfiguration() = 0;
  // The device's input, or the audio system's error for why none was made.
  virtual Expected<std::unique_ptr<AudioCaptureDeviceInput>, SystemError> makeDeviceInput(
      const AudioCaptureDevice& device) = 0;
  virtual bool canAddInput(const AudioCaptureDeviceInput& input) = 0;
  virtual void addInput(std::unique_ptr<AudioCaptureDeviceInput> input) = 0;
  virtual std::unique_ptr<AudioDataOutput> makeAudioDataOutput(
      const AudioDataOutputSettings& settings) = 0;
  virtual bool canAddOutput(const AudioDataOutput& output) = 0;
  // The session keeps the output; the reference stays valid while the session lives.
  virtual AudioDataOutput& addOutput(std::unique_ptr<AudioDataOutput> output) = 0;
  // Starts capturing; returns when the session runs or gave up.
  virtual void startRunning() = 0;
  virtual bool isRunning() = 0;
  virtual void stopRunning() = 0;
};

// The audio capture devices present and new sessions. Any thread.
class AudioCaptureSystem {
 public:
  virtual ~AudioCaptureSystem() = default;
  virtual std::vector<AudioCaptureDevice> audioCaptureDevices() = 0;
  virtual std::unique_ptr<AudioCaptureSession> makeSession() = 0;
};

}  // namespace lumaro::platform
