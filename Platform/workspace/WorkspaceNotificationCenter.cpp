#include "Platform/workspace/WorkspaceNotificationCenter.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "Foundation/dispatch/MainQueue.h"

namespace lumaro::platform {

struct WorkspaceNotificationCenter::State {
  struct Observer {
    std::uint64_t id = 0;
    WorkspaceNotification notification{};
    MainQueue* queue = nullptr;
    std::shared_ptr<const std::function<void()>> block;
    // Cleared when the token ends, so that a delivery already queued does nothing.
    std::shared_ptr<std::atomic<bool>> active;
  };

  std::mutex mutex;
  std::uint64_t nextID = 1;
  std::vector<Observer> observers;
};

WorkspaceNotificationCenter::WorkspaceNotificationCenter() : state_(std::make_shared<State>()) {}

WorkspaceNotificationCenter::~WorkspaceNotificationCenter() = default;

Subscription WorkspaceNotificationCenter::addObserver(WorkspaceNotification notification,
                                                      MainQueue& queue,
                                                      std::function<void()> block) {
  auto active = std::make_shared<std::atomic<bool>>(true);
  std::uint64_t id = 0;
  {
    std::lock_guard lock(state_->mutex);
    id = state_->nextID++;
    state_->observers.push_back({id, notification, &queue,
                                 std::make_shared<const std::function<void()>>(std::move(block)),
                                 active});
  }
  return Subscription([weakState = std::weak_ptr<State>(state_), id, active] {
    active->store(false);
    if (auto state = weakState.lock()) {
      std::lock_guard lock(state->mutex);
      std::erase_if(state->observers,
                    [id](const State::Observer& observer) { return observer.id == id; });
    }
  });
}

void WorkspaceNotificationCenter::post(WorkspaceNotification notification) {
  std::vector<State::Observer> receivers;
  {
    std::lock_guard lock(state_->mutex);
    for (const State::Observer& observer : state_->observers) {
      if (observer.notification == notification) {
        receivers.push_back(observer);
      }
    }
  }
  for (State::Observer& observer : receivers) {
    observer.queue->post([block = std::move(observer.block), active = std::move(observer.active)] {
      if (active->load()) {
        (*block)();
      }
    });
  }
}

}  // namespace lumaro::platform
