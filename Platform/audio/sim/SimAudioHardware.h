#pragma once

// A deterministic audio hardware for tests and machines without sound: an in-memory table of
// devices in the order added, default devices, level controls that keep what is written, and
// listeners told of every change the table makes. Each read stage, write and listener can be
// made to fail on demand. Any thread; listener calls go through their delivery, never inline.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/audio/AudioHardware.h"
#include "Platform/audio/AudioListenerSet.h"

namespace lumaro::platform {

// One side (input or output) of a simulated device. A control that is absent is not there.
struct SimAudioDeviceSide {
  // The channel count of each stream buffer; empty: the device has no stream on this side.
  std::vector<std::uint32_t> streams;
  std::optional<bool> muted;
  bool muteSettable = true;
  std::optional<float> volumeScalar;
  bool volumeSettable = true;
};

struct SimAudioDevice {
  std::string uid;
  std::string name;
  std::optional<std::uint32_t> transportType;
  SimAudioDeviceSide input;
  SimAudioDeviceSide output;
};

class SimAudioHardware final : public AudioHardware {
 public:
  // The read stages of one device that can be made to fail.
  enum class Read {
    streamConfiguration,
    uid,
    name,
    transportType,
    mute,
    volumeScalar,
    settable,
  };

  // One level write a caller made, in the order made.
  struct LevelWrite {
    AudioObjectId device = 0;
    AudioScope scope = AudioScope::output;
    AudioLevelControl control = AudioLevelControl::mute;
    // The volume written, or 1 for a mute and 0 for an unmute.
    float value = 0;
    bool accepted = false;
    friend bool operator==(const LevelWrite&, const LevelWrite&) = default;
  };

  SimAudioHardware();
  SimAudioHardware(const SimAudioHardware&) = delete;
  SimAudioHardware& operator=(const SimAudioHardware&) = delete;
  ~SimAudioHardware() override;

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

  // The table. A device plugged in is listed last, under the next free identifier (from 2 up);
  // device-list listeners are told.
  AudioObjectId addDevice(SimAudioDevice device);
  // Lists a device under an identifier of the caller's choice, even 0 or one already listed,
  // as a faulty system might.
  void addDeviceWithIdentifier(AudioObjectId id, SimAudioDevice device);
  // The device is unplugged; a default it was stops being one (0), and listeners are told.
  void removeDevice(AudioObjectId device);
  // The user or another program changes the level of a side; no write is recorded.
  void changeLevel(AudioObjectId device, AudioScope scope, std::optional<bool> muted,
                   std::optional<float> volumeScalar);
  SimAudioDevice device(AudioObjectId device) const;
  void setLidClosed(bool closed);

  // Faults. Reads of the device list fail while set.
  void failDeviceList(bool failing);
  // The device's read stage fails until told otherwise.
  void failReads(AudioObjectId device, Read stage);
  void restoreReads(AudioObjectId device);
  // Reading the default device of that role fails while set.
  void failDefaultDeviceRead(AudioDefaultDevice role, bool failing);
  // Writes of the control on that side fail with `error` until told otherwise.
  void refuseWrites(AudioObjectId device, AudioLevelControl control, AudioScope scope,
                    AudioHardwareError error = AudioHardwareError::illegalOperation);
  // Writes of the control on that side report success but change nothing, as a driver that
  // keeps its own level does.
  void ignoreWrites(AudioObjectId device, AudioLevelControl control, AudioScope scope);
  // Setting a default device fails with `error` while set.
  void refuseDefaultDeviceWrites(std::optional<AudioHardwareError> error);
  // Installing a listener of the property fails with `error` while set.
  void refuseListeners(AudioHardwareProperty property, std::optional<AudioHardwareError> error);

  std::vector<LevelWrite> levelWrites() const;
  void clearLevelWrites();
  std::size_t listenerCount() const;

 private:
  using ControlKey = std::tuple<AudioObjectId, AudioLevelControl, AudioScope>;

  // The entry of a listed identifier (the first one listed under it); null when none is.
  SimAudioDevice* find(AudioObjectId device);
  bool readFails(AudioObjectId device, Read stage) const;
  SimAudioDeviceSide* side(AudioObjectId device, AudioScope scope);
  Expected<void, AudioHardwareError> write(AudioObjectId device, AudioScope scope,
                                           AudioLevelControl control, float value);

  mutable std::mutex mutex_;
  std::vector<std::pair<AudioObjectId, SimAudioDevice>> devices_;
  AudioObjectId nextId_ = 2;
  std::map<AudioDefaultDevice, AudioObjectId> defaults_;
  bool lidClosed_ = false;
  bool deviceListFails_ = false;
  std::set<std::pair<AudioObjectId, Read>> failingReads_;
  std::set<AudioDefaultDevice> failingDefaultReads_;
  std::map<ControlKey, AudioHardwareError> refusedWrites_;
  std::set<ControlKey> ignoredWrites_;
  std::optional<AudioHardwareError> defaultWriteError_;
  std::map<AudioHardwareProperty, AudioHardwareError> refusedListeners_;
  std::vector<LevelWrite> levelWrites_;
  AudioListenerSet listeners_;
};

}  // namespace lumaro::platform
