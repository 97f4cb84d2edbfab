#include "Foundation/dispatch/LoopThread.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/dispatch/TaskLoop.h"

namespace lumaro {

struct LoopThread::Shared {
  TaskLoop loop;
  mutable std::mutex mutex;
  std::condition_variable changed;
  bool published = false;
  bool exited = false;
};

namespace {

// One cross-thread request: exactly one of running and withdrawing takes the body.
struct PendingOperation {
  std::mutex mutex;
  std::condition_variable finishedSignal;
  std::optional<std::function<void()>> body;
  bool finished = false;

  std::optional<std::function<void()>> take() {
    std::lock_guard lock(mutex);
    auto taken = std::move(body);
    body.reset();
    return taken;
  }
};

}  // namespace

LoopThread::LoopThread(std::string name) : name_(std::move(name)) {}

LoopThread::~LoopThread() {
  stop(fromMilliseconds(500));
}

bool LoopThread::start(Duration timeout) {
  if (isRunning()) {
    return true;
  }
  auto shared = std::make_shared<Shared>();
  std::thread([shared, name = name_] {
    setCurrentThreadName(name);
    shared->loop.markRunner();
    {
      std::lock_guard lock(shared->mutex);
      shared->published = true;
    }
    shared->changed.notify_all();
    shared->loop.run();
    {
      std::lock_guard lock(shared->mutex);
      shared->exited = true;
    }
    shared->changed.notify_all();
  }).detach();

  std::unique_lock lock(shared->mutex);
  const bool ready = shared->changed.wait_for(lock, timeout, [&] { return shared->published; });
  lock.unlock();
  {
    std::lock_guard guard(currentMutex_);
    current_ = shared;
  }
  if (!ready) {
    stop(fromMilliseconds(500));
    return false;
  }
  return true;
}

bool LoopThread::stop(Duration waitTimeout) {
  std::shared_ptr<Shared> shared;
  {
    std::lock_guard guard(currentMutex_);
    shared = std::move(current_);
    current_.reset();
  }
  if (!shared) {
    return true;
  }
  shared->loop.stop();
  std::unique_lock lock(shared->mutex);
  return shared->changed.wait_for(lock, waitTimeout, [&] { return shared->exited; });
}

std::shared_ptr<LoopThread::Shared> LoopThread::snapshot() const {
  std::lock_guard guard(currentMutex_);
  return current_;
}

bool LoopThread::isLive(const Shared& shared) {
  if (shared.loop.isStopped()) {
    return false;
  }
  std::lock_guard lock(shared.mutex);
  return shared.published && !shared.exited;
}

bool LoopThread::isRunning() const {
  auto shared = snapshot();
  return shared && isLive(*shared);
}

bool LoopThread::isCurrent() const {
  auto shared = snapshot();
  return shared && shared->loop.isCurrent();
}

bool LoopThread::post(std::function<void()> operation) {
  auto shared = snapshot();
  if (!shared || !isLive(*shared)) {
    return false;
  }
  return !shared->loop.add(Duration::zero(), std::nullopt, std::move(operation)).isCancelled();
}

WorkItem LoopThread::postAfter(Duration delay, std::function<void()> operation) {
  auto shared = snapshot();
  if (!shared || !isLive(*shared)) {
    return WorkItem();
  }
  return shared->loop.add(delay, std::nullopt, std::move(operation));
}

bool LoopThread::performAndWait(Duration timeout, std::function<void()> operation) {
  auto shared = snapshot();
  if (!shared || !isLive(*shared)) {
    return false;
  }
  if (shared->loop.isCurrent()) {
    operation();
    return true;
  }
  auto pending = std::make_shared<PendingOperation>();
  pending->body = std::move(operation);
  WorkItem queued = shared->loop.add(Duration::zero(), std::nullopt, [pending] {
    if (auto body = pending->take()) {
      (*body)();
    }
    {
      std::lock_guard lock(pending->mutex);
      pending->finished = true;
    }
    pending->finishedSignal.notify_all();
  });
  if (queued.isCancelled()) {
    return false;
  }
  std::unique_lock lock(pending->mutex);
  if (pending->finishedSignal.wait_for(lock, timeout, [&] { return pending->finished; })) {
    return true;
  }
  // Timed out: withdraw the body so it never starts later. Work already running goes on.
  pending->body.reset();
  return false;
}

}  // namespace lumaro
