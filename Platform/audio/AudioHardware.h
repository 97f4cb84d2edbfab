#pragma once

// The system's audio hardware as the application reaches it: the devices present, each with an
// input and an output side (channels per stream buffer), their identity and transport, the
// default devices, the mute and volume of each side, listeners for changes of the device list
// and of the defaults, and the state of the laptop lid. Every read is its own stage and fails
// on its own, so callers decide what a missing answer means. Numbers (device identifiers,
// transport types, status codes, selectors) keep the audio system's own numbering.
// Backends: SimAudioHardware, PulseAudioHardware. Any thread; callers serialise their sequences
// of calls themselves.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Expected.h"

namespace lumaro {
class MainQueue;
class SerialQueue;
}  // namespace lumaro

namespace lumaro::platform {

// A four-character code as the audio system packs it: the first character in the high byte.
constexpr std::uint32_t fourCharCode(const char (&code)[5]) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// A device's identifier. 0 names no device; a listed device never has it.
using AudioObjectId = std::uint32_t;

enum class AudioScope : std::uint32_t {
  global = fourCharCode("glob"),
  input = fourCharCode("inpt"),
  output = fourCharCode("outp"),
};

enum class AudioDefaultDevice : std::uint32_t {
  input = fourCharCode("dIn "),
  output = fourCharCode("dOut"),
  // The output of alert sounds.
  systemOutput = fourCharCode("sOut"),
};

// The properties of the hardware as a whole that a listener can follow.
enum class AudioHardwareProperty : std::uint32_t {
  devices = fourCharCode("dev#"),
  defaultInput = fourCharCode("dIn "),
  defaultOutput = fourCharCode("dOut"),
  defaultSystemOutput = fourCharCode("sOut"),
};

// The level controls of one side of a device.
enum class AudioLevelControl : std::uint32_t {
  mute = fourCharCode("mute"),
  volumeScalar = fourCharCode("volm"),
};

// Transport types a device may report; other values pass through unchanged.
namespace AudioTransportType {
inline constexpr std::uint32_t unknown = 0;
inline constexpr std::uint32_t builtIn = fourCharCode("bltn");
inline constexpr std::uint32_t aggregate = fourCharCode("grup");
inline constexpr std::uint32_t virtualDevice = fourCharCode("virt");
inline constexpr std::uint32_t usb = fourCharCode("usb ");
inline constexpr std::uint32_t bluetooth = fourCharCode("blue");
inline constexpr std::uint32_t bluetoothLE = fourCharCode("blea");
}  // namespace AudioTransportType

// Why a call failed, as the audio system's status code (logged as a signed decimal).
enum class AudioHardwareError : std::int32_t {
  unspecified = static_cast<std::int32_t>(fourCharCode("what")),
  // No audio server answers.
  notRunning = static_cast<std::int32_t>(fourCharCode("stop")),
  unknownProperty = static_cast<std::int32_t>(fourCharCode("who?")),
  illegalOperation = static_cast<std::int32_t>(fourCharCode("nope")),
  badObject = static_cast<std::int32_t>(fourCharCode("!obj")),
  unsupportedOperation = static_cast<std::int32_t>(fourCharCode("unop")),
};

constexpr std::int32_t statusCode(AudioHardwareError error) {
  return static_cast<std::int32_t>(error);
}

// Hands one listener call to the queue the listener asked for. It must not run the call inline
// on the backend's thread.
using AudioListenerDelivery = std::function<void(std::function<void()>)>;
AudioListenerDelivery deliverOn(MainQueue& queue);
AudioListenerDelivery deliverOn(SerialQueue& queue);

// Told which properties changed; runs through the listener's delivery.
using AudioHardwareListenerCallback =
    std::function<void(const std::vector<AudioHardwareProperty>& changed)>;

// An installed listener; removed when this handle is removed or destroyed, after which no call
// runs any more, also none already handed to its queue. Move-only; any thread.
class AudioHardwareListener {
 public:
  AudioHardwareListener() = default;
  // For backends: `active` is read before every call; `remove` takes the listener out.
  AudioHardwareListener(std::shared_ptr<std::atomic<bool>> active, std::function<void()> remove);
  AudioHardwareListener(AudioHardwareListener&& other) noexcept;
  AudioHardwareListener& operator=(AudioHardwareListener&& other) noexcept;
  AudioHardwareListener(const AudioHardwareListener&) = delete;
  AudioHardwareListener& operator=(const AudioHardwareListener&) = delete;
  ~AudioHardwareListener();

  void remove();
  bool isActive() const;

 private:
  std::shared_ptr<std::atomic<bool>> active_;
  std::function<void()> remove_;
};

class AudioHardware {
 public:
  virtual ~AudioHardware() = default;

  // The devices present, in the system's order.
  virtual Expected<std::vector<AudioObjectId>, AudioHardwareError> devices() = 0;
  // The channel count of each stream buffer of the device's side in `scope` (input or output);
  // empty when the device has no stream on that side.
  virtual Expected<std::vector<std::uint32_t>, AudioHardwareError> streamChannelCounts(
      AudioObjectId device, AudioScope scope) = 0;
  // The persistent identifier that names the device across restarts.
  virtual Expected<std::string, AudioHardwareError> deviceUID(AudioObjectId device) = 0;
  // The display name.
  virtual Expected<std::string, AudioHardwareError> deviceName(AudioObjectId device) = 0;
  // One of AudioTransportType, or another code the system reports.
  virtual Expected<std::uint32_t, AudioHardwareError> transportType(AudioObjectId device) = 0;

  // The default device of that role; 0 when there is none.
  virtual Expected<AudioObjectId, AudioHardwareError> defaultDevice(AudioDefaultDevice role) = 0;
  virtual Expected<void, AudioHardwareError> setDefaultDevice(AudioDefaultDevice role,
                                                              AudioObjectId device) = 0;

  // Whether the device's side in `scope` has the control.
  virtual bool hasLevelControl(AudioObjectId device, AudioLevelControl control,
                               AudioScope scope) = 0;
  virtual Expected<bool, AudioHardwareError> isLevelControlSettable(AudioObjectId device,
                                                                    AudioLevelControl control,
                                                                    AudioScope scope) = 0;
  virtual Expected<bool, AudioHardwareError> isMuted(AudioObjectId device, AudioScope scope) = 0;
  virtual Expected<void, AudioHardwareError> setMuted(AudioObjectId device, AudioScope scope,
                                                      bool muted) = 0;
  // 0.0 (silent) … 1.0 (full), as the device reports it.
  virtual Expected<float, AudioHardwareError> volumeScalar(AudioObjectId device,
                                                           AudioScope scope) = 0;
  virtual Expected<void, AudioHardwareError> setVolumeScalar(AudioObjectId device, AudioScope scope,
                                                             float volume) = 0;

  // Calls `callback` through `delivery` each time the property changes, until the returned
  // handle is removed.
  virtual Expected<AudioHardwareListener, AudioHardwareError> addListener(
      AudioHardwareProperty property, AudioListenerDelivery delivery,
      AudioHardwareListenerCallback callback) = 0;

  // True while the laptop's lid is closed; false when the machine has no lid or it cannot be
  // read.
  virtual bool isLidClosed() = 0;
};

}  // namespace lumaro::platform
