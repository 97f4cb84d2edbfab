#include "Platform/audio/AudioListenerSet.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace lumaro::platform {

struct AudioListenerSet::State {
  // One installed listener: its property, the delivery and callback its installer handed over,
  // and the flag its handle clears.
  struct Entry {
    AudioHardwareProperty property;
    AudioListenerDelivery delivery;
    std::shared_ptr<const AudioHardwareListenerCallback> callback;
    std::shared_ptr<std::atomic<bool>> active;
  };

  std::mutex mutex;
  std::map<std::uint64_t, Entry> entries;
  std::uint64_t next = 1;
};

AudioListenerSet::AudioListenerSet() : state_(std::make_shared<State>()) {}

AudioListenerSet::~AudioListenerSet() {
  std::lock_guard lock(state_->mutex);
  for (auto& [key, entry] : state_->entries) {
    entry.active->store(false);
  }
  state_->entries.clear();
}

AudioHardwareListener AudioListenerSet::add(AudioHardwareProperty property,
                                            AudioListenerDelivery delivery,
                                            AudioHardwareListenerCallback callback) {
  auto active = std::make_shared<std::atomic<bool>>(true);
  std::uint64_t key = 0;
  {
    std::lock_guard lock(state_->mutex);
    key = state_->next++;
    state_->entries.emplace(
        key,
        State::Entry{property, std::move(delivery),
                     std::make_shared<const AudioHardwareListenerCallback>(std::move(callback)),
                     active});
  }
  std::weak_ptr<State> weakState = state_;
  return AudioHardwareListener(active, [weakState, key] {
    if (auto state = weakState.lock()) {
      std::lock_guard lock(state->mutex);
      state->entries.erase(key);
    }
  });
}

void AudioListenerSet::notify(const std::vector<AudioHardwareProperty>& changed) {
  std::vector<State::Entry> due;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& [key, entry] : state_->entries) {
      for (AudioHardwareProperty property : changed) {
        if (entry.property == property) {
          due.push_back(entry);
          break;
        }
      }
    }
  }
  for (State::Entry& entry : due) {
    entry.delivery([callback = entry.callback, active = entry.active, property = entry.property] {
      if (active->load()) {
        (*callback)({property});
      }
    });
  }
}

std::size_t AudioListenerSet::size() const {
  std::lock_guard lock(state_->mutex);
  return state_->entries.size();
}

}  // namespace lumaro::platform
