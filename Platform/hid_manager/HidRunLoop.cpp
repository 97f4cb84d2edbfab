#include "Platform/hid_manager/HidRunLoop.h"

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/TaskLoop.h"

namespace lumaro::platform {

HidRunLoop HidRunLoop::onThread(std::shared_ptr<TaskLoop> loop) {
  return HidRunLoop(std::move(loop));
}

HidRunLoop HidRunLoop::onMainQueue(MainQueue& queue) {
  return HidRunLoop(&queue);
}

bool HidRunLoop::post(std::function<void()> work) const {
  if (auto* queue = std::get_if<MainQueue*>(&target_)) {
    (*queue)->post(std::move(work));
    return true;
  }
  const auto& loop = std::get<std::shared_ptr<TaskLoop>>(target_);
  return loop && !loop->add(Duration::zero(), std::nullopt, std::move(work)).isCancelled();
}

bool HidRunLoop::isCurrent() const {
  if (auto* queue = std::get_if<MainQueue*>(&target_)) {
    return (*queue)->isCurrent();
  }
  const auto& loop = std::get<std::shared_ptr<TaskLoop>>(target_);
  return loop && loop->isCurrent();
}

}  // namespace lumaro::platform
