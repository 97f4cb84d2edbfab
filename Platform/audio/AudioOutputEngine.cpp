#include "Platform/audio/AudioOutputEngine.h"

#include <map>
#include <mutex>

namespace lumaro::platform {

struct AudioConfigurationObservers::State {
  std::mutex mutex;
  std::map<std::uint64_t, std::shared_ptr<const std::function<void()>>> observers;
  std::uint64_t next = 1;
};

AudioConfigurationObservers::AudioConfigurationObservers() : state_(std::make_shared<State>()) {}

Subscription AudioConfigurationObservers::add(std::function<void()> observer) {
  std::uint64_t key = 0;
  {
    std::lock_guard lock(state_->mutex);
    key = state_->next++;
    state_->observers.emplace(key,
                              std::make_shared<const std::function<void()>>(std::move(observer)));
  }
  return Subscription([weakState = std::weak_ptr<State>(state_), key] {
    if (auto state = weakState.lock()) {
      std::lock_guard lock(state->mutex);
      state->observers.erase(key);
    }
  });
}

void AudioConfigurationObservers::notify() const {
  std::vector<std::shared_ptr<const std::function<void()>>> due;
  {
    std::lock_guard lock(state_->mutex);
    for (const auto& [key, observer] : state_->observers) {
      due.push_back(observer);
    }
  }
  for (const auto& observer : due) {
    (*observer)();
  }
}

}  // namespace lumaro::platform
