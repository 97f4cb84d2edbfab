#include "Platform/audio/AudioHardware.h"

#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/SerialQueue.h"

namespace lumaro::platform {

AudioListenerDelivery deliverOn(MainQueue& queue) {
  return [&queue](std::function<void()> work) { queue.post(std::move(work)); };
}

AudioListenerDelivery deliverOn(SerialQueue& queue) {
  return [&queue](std::function<void()> work) { queue.async(std::move(work)); };
}

AudioHardwareListener::AudioHardwareListener(std::shared_ptr<std::atomic<bool>> active,
                                             std::function<void()> remove)
    : active_(std::move(active)), remove_(std::move(remove)) {}

AudioHardwareListener::AudioHardwareListener(AudioHardwareListener&& other) noexcept
    : active_(std::move(other.active_)), remove_(std::move(other.remove_)) {}

AudioHardwareListener& AudioHardwareListener::operator=(AudioHardwareListener&& other) noexcept {
  if (this != &other) {
    remove();
    active_ = std::move(other.active_);
    remove_ = std::move(other.remove_);
  }
  return *this;
}

AudioHardwareListener::~AudioHardwareListener() {
  remove();
}

void AudioHardwareListener::remove() {
  if (active_) {
    active_->store(false);
    active_.reset();
  }
  if (remove_) {
    auto remove = std::move(remove_);
    remove_ = nullptr;
    remove();
  }
}

bool AudioHardwareListener::isActive() const {
  return active_ && active_->load();
}

}  // namespace lumaro::platform
