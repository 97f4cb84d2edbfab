#include "Platform/audio/sim/SimAudioHardware.h"

#include <algorithm>
#include <utility>

namespace lumaro::platform {

namespace {

AudioHardwareProperty propertyOf(AudioDefaultDevice role) {
  switch (role) {
    case AudioDefaultDevice::input:
      return AudioHardwareProperty::defaultInput;
    case AudioDefaultDevice::output:
      return AudioHardwareProperty::defaultOutput;
    case AudioDefaultDevice::systemOutput:
      return AudioHardwareProperty::defaultSystemOutput;
  }
  return AudioHardwareProperty::defaultOutput;
}

}  // namespace

SimAudioHardware::SimAudioHardware() = default;
SimAudioHardware::~SimAudioHardware() = default;

SimAudioDevice* SimAudioHardware::find(AudioObjectId device) {
  for (auto& [id, entry] : devices_) {
    if (id == device) {
      return &entry;
    }
  }
  return nullptr;
}

bool SimAudioHardware::readFails(AudioObjectId device, Read stage) const {
  return failingReads_.contains({device, stage});
}

SimAudioDeviceSide* SimAudioHardware::side(AudioObjectId device, AudioScope scope) {
  SimAudioDevice* entry = find(device);
  if (entry == nullptr) {
    return nullptr;
  }
  switch (scope) {
    case AudioScope::input:
      return &entry->input;
    case AudioScope::output:
      return &entry->output;
    case AudioScope::global:
      return nullptr;
  }
  return nullptr;
}

Expected<std::vector<AudioObjectId>, AudioHardwareError> SimAudioHardware::devices() {
  std::lock_guard lock(mutex_);
  if (deviceListFails_) {
    return unexpected(AudioHardwareError::unspecified);
  }
  std::vector<AudioObjectId> ids;
  for (const auto& [id, entry] : devices_) {
    ids.push_back(id);
  }
  return ids;
}

Expected<std::vector<std::uint32_t>, AudioHardwareError> SimAudioHardware::streamChannelCounts(
    AudioObjectId device, AudioScope scope) {
  std::lock_guard lock(mutex_);
  if (find(device) == nullptr) {
    return unexpected(AudioHardwareError::badObject);
  }
  if (readFails(device, Read::streamConfiguration)) {
    return unexpected(AudioHardwareError::unspecified);
  }
  const SimAudioDeviceSide* deviceSide = side(device, scope);
  if (deviceSide == nullptr) {
    return unexpected(AudioHardwareError::unknownProperty);
  }
  return deviceSide->streams;
}

Expected<std::string, AudioHardwareError> SimAudioHardware::deviceUID(AudioObjectId device) {
  std::lock_guard lock(mutex_);
  const SimAudioDevice* entry = find(device);
  if (entry == nullptr) {
    return unexpected(AudioHardwareError::badObject);
  }
  if (readFails(device, Read::uid)) {
    return unexpected(AudioHardwareError::unspecified);
  }
  return entry->uid;
}

Expected<std::string, AudioHardwareError> SimAudioHardware::deviceName(AudioObjectId device) {
  std::lock_guard lock(mutex_);
  const SimAudioDevice* entry = find(device);
  if (entry == nullptr) {
    return unexpected(AudioHardwareError::badObject);
  }
  if (readFails(device, Read::name)) {
    return unexpected(AudioHardwareError::unspecified);
  }
  return entry->name;
}

Expected<std::uint32_t, AudioHardwareError> SimAudioHardware::transportType(AudioObjectId device) {
  std::lock_guard lock(mutex_);
  const SimAudioDevice* entry = find(device);
  if (entry == nullptr) {
    return unexpected(AudioHardwareError::badObject);
  }
  if (readFails(device, Read::transportType)) {
    return unexpected(AudioHardwareError::unspecified);
  }
  if (!entry->transportType) {
    return unexpected(AudioHardwareError::unknownProperty);
  }
  return *entry->transportType;
}

Expected<AudioObjectId, AudioHardwareError> SimAudioHardware::defaultDevice(
    AudioDefaultDevice role) {
  std::lock_guard lock(mutex_);
  if (failingDefaultReads_.contains(role)) {
    return unexpected(AudioHardwareError::unspecified);
  }
  auto found = defaults_.find(role);
  return found == defaults_.end() ? AudioObjectId{0} : found->second;
}

Expected<void, AudioHardwareError> SimAudioHardware::setDefaultDevice(AudioDefaultDevice role,
                                                                      AudioObjectId device) {
  {
    std::lock_guard lock(mutex_);
    if (defaultWriteError_) {
      return unexpected(*defaultWriteError_);
    }
    const SimAudioDeviceSide* deviceSide =
        side(device, role == AudioDefaultDevice::input ? AudioScope::input : AudioScope::output);
    if (deviceSide == nullptr) {
      return unexpected(AudioHardwareError::badObject);
    }
    if (deviceSide->streams.empty()) {
      return unexpected(AudioHardwareError::illegalOperation);
    }
    if (std::exchange(defaults_[role], device) == device) {
      return {};
    }
  }
  listeners_.notify({propertyOf(role)});
  return {};
}

bool SimAudioHardware::hasLevelControl(AudioObjectId device, AudioLevelControl control,
                                       AudioScope scope) {
  std::lock_guard lock(mutex_);
  const SimAudioDeviceSide* deviceSide = side(device, scope);
  if (deviceSide == nullptr) {
    return false;
  }
  return control == AudioLevelControl::mute ? deviceSide->muted.has_value()
                                            : deviceSide->volumeScalar.has_value();
}

Expected<bool, AudioHardwareError> SimAudioHardware::isLevelControlSettable(
    AudioObjectId device, AudioLevelControl control, AudioScope scope) {
  std::lock_guard lock(mutex_);
  const SimAudioDeviceSide* deviceSide = side(device, scope);
  if (deviceSide == nullptr) {
    return unexpected(AudioHardwareError::badObject);
  }
  if (readFails(device, Read::settable)) {
    return unexpected(AudioHardwareError::unspecified);
  }
  if (control == AudioLevelControl::mute) {
    if (!deviceSide->muted) {
      return unexpected(AudioHardwareError::unknownProperty);
    }
    return deviceSide->muteSettable;
  }
  if (!deviceSide->volumeScalar) {
    return unexpected(AudioHardwareError::unknownProperty);
  }
  return deviceSide->volumeSettable;
}

Expected<bool, AudioHardwareError> SimAudioHardware::isMuted(AudioObjectId device,
                                                             AudioScope scope) {
  std::lock_guard lock(mutex_);
  const SimAudioDeviceSide* deviceSide = side(device, scope);
  if (deviceSide == nullptr) {
    return unexpected(AudioHardwareError::badObject);
  }
  if (readFails(device, Read::mute)) {
    return unexpected(AudioHardwareError::unspecified);
  }
  if (!deviceSide->muted) {
    return unexpected(AudioHardwareError::unknownProperty);
  }
  return *deviceSide->muted;
}

Expected<float, AudioHardwareError> SimAudioHardware::volumeScalar(AudioObjectId device,
                                                                   AudioScope scope) {
  std::lock_guard lock(mutex_);
  const SimAudioDeviceSide* deviceSide = side(device, scope);
  if (deviceSide == nullptr) {
    return unexpected(AudioHardwareError::badObject);
  }
  if (readFails(device, Read::volumeScalar)) {
    return unexpected(AudioHardwareError::unspecified);
  }
  if (!deviceSide->volumeScalar) {
    return unexpected(AudioHardwareError::unknownProperty);
  }
  return *deviceSide->volumeScalar;
}

Expected<void, AudioHardwareError> SimAudioHardware::setMuted(AudioObjectId device,
                                                              AudioScope scope, bool muted) {
  return write(device, scope, AudioLevelControl::mute, muted ? 1.0F : 0.0F);
}

Expected<void, AudioHardwareError> SimAudioHardware::setVolumeScalar(AudioObjectId device,
                                                                     AudioScope scope,
                                                                     float volume) {
  return write(device, scope, AudioLevelControl::volumeScalar, volume);
}

Expected<void, AudioHardwareError> SimAudioHardware::write(AudioObjectId device, AudioScope scope,
                                                           AudioLevelControl control, float value) {
  std::lock_guard lock(mutex_);
  LevelWrite& record = levelWrites_.emplace_back(LevelWrite{device, scope, control, value, false});
  SimAudioDeviceSide* deviceSide = side(device, scope);
  if (deviceSide == nullptr) {
    return unexpected(AudioHardwareError::badObject);
  }
  const bool isMute = control == AudioLevelControl::mute;
  if (isMute ? !deviceSide->muted : !deviceSide->volumeScalar) {
    return unexpected(AudioHardwareError::unknownProperty);
  }
  if (!(isMute ? deviceSide->muteSettable : deviceSide->volumeSettable)) {
    return unexpected(AudioHardwareError::illegalOperation);
  }
  const ControlKey key{device, control, scope};
  if (auto refused = refusedWrites_.find(key); refused != refusedWrites_.end()) {
    return unexpected(refused->second);
  }
  record.accepted = true;
  if (ignoredWrites_.contains(key)) {
    return {};
  }
  if (isMute) {
    deviceSide->muted = value != 0;
  } else {
    deviceSide->volumeScalar = value;
  }
  return {};
}

Expected<AudioHardwareListener, AudioHardwareError> SimAudioHardware::addListener(
    AudioHardwareProperty property, AudioListenerDelivery delivery,
    AudioHardwareListenerCallback callback) {
  {
    std::lock_guard lock(mutex_);
    if (auto refused = refusedListeners_.find(property); refused != refusedListeners_.end()) {
      return unexpected(refused->second);
    }
  }
  return listeners_.add(property, std::move(delivery), std::move(callback));
}

bool SimAudioHardware::isLidClosed() {
  std::lock_guard lock(mutex_);
  return lidClosed_;
}

AudioObjectId SimAudioHardware::addDevice(SimAudioDevice device) {
  AudioObjectId id = 0;
  {
    std::lock_guard lock(mutex_);
    while (find(nextId_) != nullptr) {
      ++nextId_;
    }
    id = nextId_++;
    devices_.emplace_back(id, std::move(device));
  }
  listeners_.notify({AudioHardwareProperty::devices});
  return id;
}

void SimAudioHardware::addDeviceWithIdentifier(AudioObjectId id, SimAudioDevice device) {
  {
    std::lock_guard lock(mutex_);
    devices_.emplace_back(id, std::move(device));
  }
  listeners_.notify({AudioHardwareProperty::devices});
}

void SimAudioHardware::removeDevice(AudioObjectId device) {
  std::vector<AudioHardwareProperty> changed{AudioHardwareProperty::devices};
  {
    std::lock_guard lock(mutex_);
    std::erase_if(devices_, [device](const auto& entry) { return entry.first == device; });
    for (auto& [role, id] : defaults_) {
      if (id == device) {
        id = 0;
        changed.push_back(propertyOf(role));
      }
    }
  }
  listeners_.notify(changed);
}

void SimAudioHardware::changeLevel(AudioObjectId device, AudioScope scope,
                                   std::optional<bool> muted, std::optional<float> volumeScalar) {
  std::lock_guard lock(mutex_);
  if (SimAudioDeviceSide* deviceSide = side(device, scope)) {
    if (muted) {
      deviceSide->muted = muted;
    }
    if (volumeScalar) {
      deviceSide->volumeScalar = volumeScalar;
    }
  }
}

SimAudioDevice SimAudioHardware::device(AudioObjectId device) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, entry] : devices_) {
    if (id == device) {
      return entry;
    }
  }
  return {};
}

void SimAudioHardware::setLidClosed(bool closed) {
  std::lock_guard lock(mutex_);
  lidClosed_ = closed;
}

void SimAudioHardware::failDeviceList(bool failing) {
  std::lock_guard lock(mutex_);
  deviceListFails_ = failing;
}

void SimAudioHardware::failReads(AudioObjectId device, Read stage) {
  std::lock_guard lock(mutex_);
  failingReads_.insert({device, stage});
}

void SimAudioHardware::restoreReads(AudioObjectId device) {
  std::lock_guard lock(mutex_);
  std::erase_if(failingReads_, [device](const auto& entry) { return entry.first == device; });
}

void SimAudioHardware::failDefaultDeviceRead(AudioDefaultDevice role, bool failing) {
  std::lock_guard lock(mutex_);
  if (failing) {
    failingDefaultReads_.insert(role);
  } else {
    failingDefaultReads_.erase(role);
  }
}

void SimAudioHardware::refuseWrites(AudioObjectId device, AudioLevelControl control,
                                    AudioScope scope, AudioHardwareError error) {
  std::lock_guard lock(mutex_);
  refusedWrites_[{device, control, scope}] = error;
}

void SimAudioHardware::ignoreWrites(AudioObjectId device, AudioLevelControl control,
                                    AudioScope scope) {
  std::lock_guard lock(mutex_);
  ignoredWrites_.insert({device, control, scope});
}

void SimAudioHardware::refuseDefaultDeviceWrites(std::optional<AudioHardwareError> error) {
  std::lock_guard lock(mutex_);
  defaultWriteError_ = error;
}

void SimAudioHardware::refuseListeners(AudioHardwareProperty property,
                                       std::optional<AudioHardwareError> error) {
  std::lock_guard lock(mutex_);
  if (error) {
    refusedListeners_[property] = *error;
  } else {
    refusedListeners_.erase(property);
  }
}

std::vector<SimAudioHardware::LevelWrite> SimAudioHardware::levelWrites() const {
  std::lock_guard lock(mutex_);
  return levelWrites_;
}

void SimAudioHardware::clearLevelWrites() {
  std::lock_guard lock(mutex_);
  levelWrites_.clear();
}

std::size_t SimAudioHardware::listenerCount() const {
  return listeners_.size();
}

}  // namespace lumaro::platform
