#include "Foundation/dispatch/LoopThread.h"

#include <utility>

#include "Foundation/dispatch/DedicatedThread.h"

namespace lumaro {

LoopThread::LoopThread(std::string name) : name_(std::move(name)) {}

LoopThread::~LoopThread() {
  stop(fromMilliseconds(500));
}

bool LoopThread::start(Duration timeout) {
  if (isRunning()) {
    return true;
  }
  auto thread = std::make_shared<DedicatedThread>(name_);
  if (!thread->start() || !thread->waitUntilRunning(timeout)) {
    thread->stop(fromMilliseconds(500));
    return false;
  }
  std::shared_ptr<DedicatedThread> previous;
  {
    std::lock_guard guard(currentMutex_);
    previous = std::exchange(current_, std::move(thread));
  }
  return true;
}

bool LoopThread::stop(Duration waitTimeout) {
  std::shared_ptr<DedicatedThread> thread;
  {
    std::lock_guard guard(currentMutex_);
    thread = std::move(current_);
    current_.reset();
  }
  return !thread || thread->stop(waitTimeout);
}

std::shared_ptr<DedicatedThread> LoopThread::snapshot() const {
  std::lock_guard guard(currentMutex_);
  return current_;
}

bool LoopThread::isRunning() const {
  auto thread = snapshot();
  return thread && thread->isRunning();
}

bool LoopThread::isCurrent() const {
  auto thread = snapshot();
  return thread && thread->isCurrent();
}

bool LoopThread::post(std::function<void()> operation) {
  auto thread = snapshot();
  return thread && thread->post(std::move(operation));
}

WorkItem LoopThread::postAfter(Duration delay, std::function<void()> operation) {
  auto thread = snapshot();
  return thread ? thread->postAfter(delay, std::move(operation)) : WorkItem();
}

bool LoopThread::performAndWait(Duration timeout, std::function<void()> operation) {
  auto thread = snapshot();
  return thread && thread->performAndWait(timeout, std::move(operation));
}

}  // namespace lumaro
