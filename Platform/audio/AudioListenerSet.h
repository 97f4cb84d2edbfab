#pragma once

// The listeners of one audio hardware backend: installs and removes them, and hands each change
// to every listener of the changed property through that listener's delivery, never calling a
// callback itself. A call runs only while its handle is installed, also one handed over before
// the handle was removed. Any thread.

#include <cstddef>
#include <memory>
#include <vector>

#include "Platform/audio/AudioHardware.h"

namespace lumaro::platform {

class AudioListenerSet final {
 public:
  AudioListenerSet();
  AudioListenerSet(const AudioListenerSet&) = delete;
  AudioListenerSet& operator=(const AudioListenerSet&) = delete;
  // Handles still held stay safe to remove; they hear nothing more.
  ~AudioListenerSet();

  AudioHardwareListener add(AudioHardwareProperty property, AudioListenerDelivery delivery,
                            AudioHardwareListenerCallback callback);
  // Hands every listener of a property in `changed` one call naming its property.
  void notify(const std::vector<AudioHardwareProperty>& changed);
  std::size_t size() const;

 private:
  // The installed listeners, shared with the handles, which may outlive the set.
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace lumaro::platform
