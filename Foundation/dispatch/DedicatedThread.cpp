#include "Foundation/dispatch/DedicatedThread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>

#include "Foundation/dispatch/PendingWork.h"
#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/dispatch/TaskLoop.h"
#include "Foundation/files/Files.h"

namespace lumaro {

namespace {

// poll() takes whole milliseconds: a time-out is rounded up, so the wait never ends early.
int pollMilliseconds(std::optional<Duration> timeout) {
  if (!timeout) {
    return -1;
  }
  if (*timeout <= Duration::zero()) {
    return 0;
  }
  const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(*timeout).count();
  return static_cast<int>(std::min<std::int64_t>(milliseconds, 24 * 60 * 60 * 1000));
}

std::optional<Duration> earlier(std::optional<Duration> a, std::optional<Duration> b) {
  if (!a || !b) {
    return a ? a : b;
  }
  return std::min(*a, *b);
}

}  // namespace

bool DedicatedThread::Body::prepare(std::vector<pollfd>&, std::optional<Duration>&) {
  return true;
}

bool DedicatedThread::Body::dispatch(std::span<const pollfd>) {
  return true;
}

struct DedicatedThread::State {
  explicit State(std::string name)
      : name(std::move(name)),
        wakeUp(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        loop([this] { ring(); }) {}

  const std::string name;
  const FileDescriptor wakeUp;  // an eventfd; invalid when none could be made
  TaskLoop loop;                // the thread's work; stopped as the thread ends
  mutable std::mutex mutex;
  std::condition_variable changed;
  // With `mutex`: the thread, until its holder joins it or leaves it to end alone.
  std::thread handle;
  bool started = false;
  bool running = false;  // through the body's begin()
  bool stopping = false;
  bool exited = false;

  // With `mutex`.
  bool isLive() const { return started && !stopping && !exited; }
  bool onThread() const { return started && !exited && loop.isCurrent(); }

  void ring() const {
    if (wakeUp.isValid()) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const auto written = ::write(wakeUp.get(), &one, sizeof one);
    }
  }

  bool isStopping() const {
    std::lock_guard lock(mutex);
    return stopping;
  }

  // With `mutex`: from here on nothing of the body or the work starts, and no work is taken.
  void beginStop() {
    if (!stopping) {
      stopping = true;
      loop.close();
    }
  }

  void main(std::shared_ptr<Body> body) {
    setCurrentThreadName(name);
    loop.markRunner();
    if (body->begin()) {
      bool proceed = false;
      {
        std::lock_guard lock(mutex);
        running = proceed = !stopping;
      }
      changed.notify_all();
      if (proceed) {
        run(*body);
      }
    }
    body->end();
    finish(body);
  }

  void run(Body& body) {
    std::vector<pollfd> waits;
    while (true) {
      const std::optional<Duration> nextWork = loop.runDue();
      if (isStopping()) {
        return;
      }
      waits.clear();
      std::optional<Duration> timeout;
      if (!body.prepare(waits, timeout)) {
        return;
      }
      const std::size_t bodyWaits = waits.size();
      waits.push_back({wakeUp.get(), POLLIN, 0});
      if (::poll(waits.data(), waits.size(), pollMilliseconds(earlier(timeout, nextWork))) < 0) {
        if (errno != EINTR) {
          return;
        }
        for (auto& wait : waits) {
          wait.revents = 0;
        }
      }
      if (waits.back().revents != 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto drained = ::read(wakeUp.get(), &count, sizeof count);
      }
      if (isStopping()) {
        return;
      }
      if (!body.dispatch(std::span(waits.data(), bodyWaits))) {
        return;
      }
    }
  }

  // The thread's end: the body goes first, then the work left queued, both here on the thread;
  // then the owner hears of it.
  void finish(std::shared_ptr<Body>& body) {
    body.reset();
    loop.stop();
    {
      std::lock_guard lock(mutex);
      exited = true;
    }
    changed.notify_all();
  }
};

DedicatedThread::DedicatedThread(std::string name)
    : state_(std::make_shared<State>(std::move(name))) {}

DedicatedThread::~DedicatedThread() {
  if (!state_->isStopping()) {
    stop(kDestructionStopBound);
  }
  release();
}

bool DedicatedThread::start(std::shared_ptr<Body> body) {
  std::lock_guard lock(state_->mutex);
  if (state_->started || state_->stopping || !state_->wakeUp.isValid()) {
    return false;
  }
  if (!body) {
    body = std::make_shared<Body>();
  }
  try {
    state_->handle = std::thread(
        [state = state_, body = std::move(body)]() mutable { state->main(std::move(body)); });
  } catch (const std::system_error&) {
    return false;
  }
  state_->started = true;
  return true;
}

bool DedicatedThread::waitUntilRunning(Duration bound) {
  std::unique_lock lock(state_->mutex);
  if (!state_->started) {
    return false;
  }
  state_->changed.wait_for(lock, std::max(bound, Duration::zero()),
                           [this] { return state_->running || state_->exited; });
  return state_->running && state_->isLive();
}

void DedicatedThread::wake() {
  std::lock_guard lock(state_->mutex);
  if (state_->isLive()) {
    state_->ring();
  }
}

bool DedicatedThread::post(std::function<void()> work) {
  const WorkItem item = postAfter(Duration::zero(), std::move(work));
  return !item.isEmpty() && !item.isCancelled();
}

WorkItem DedicatedThread::postAfter(Duration delay, std::function<void()> work) {
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->isLive()) {
      return WorkItem();
    }
  }
  // A stop that begins meanwhile has closed the loop, which then refuses the work.
  return state_->loop.add(delay, std::nullopt, std::move(work));
}

bool DedicatedThread::performAndWait(Duration bound, std::function<void()> work) {
  if (isCurrent()) {
    if (!isRunning()) {
      return false;
    }
    work();
    return true;
  }
  auto pending = std::make_shared<detail::PendingWork>();
  pending->work = std::move(work);
  if (!post([run = std::make_shared<detail::PendingRun>(pending)] { run->run(); })) {
    return false;
  }
  std::unique_lock lock(pending->mutex);
  if (pending->ended.wait_for(lock, bound, [&] { return pending->finished; })) {
    return pending->ran;
  }
  // Withdrawn: it never starts later. Work already running goes on.
  pending->work.reset();
  return false;
}

bool DedicatedThread::stop(Duration bound) {
  std::unique_lock lock(state_->mutex);
  state_->beginStop();
  if (!state_->started) {
    return true;
  }
  if (state_->onThread()) {
    return false;
  }
  const bool ended = state_->changed.wait_for(lock, std::max(bound, Duration::zero()),
                                              [this] { return state_->exited; });
  lock.unlock();
  if (ended) {
    release();
  }
  return ended;
}

void DedicatedThread::stopAndWait() {
  std::unique_lock lock(state_->mutex);
  state_->beginStop();
  if (!state_->started || state_->onThread()) {
    return;
  }
  state_->changed.wait(lock, [this] { return state_->exited; });
  lock.unlock();
  release();
}

void DedicatedThread::release() {
  std::thread thread;
  bool exited = false;
  {
    std::lock_guard lock(state_->mutex);
    thread = std::move(state_->handle);
    exited = state_->exited;
  }
  if (!thread.joinable()) {
    return;
  }
  // After it has ended the thread only lets go of what it holds: joining waits for that alone.
  if (exited && thread.get_id() != std::this_thread::get_id()) {
    thread.join();
  } else {
    thread.detach();
  }
}

bool DedicatedThread::isRunning() const {
  std::lock_guard lock(state_->mutex);
  return state_->isLive();
}

bool DedicatedThread::isCurrent() const {
  std::lock_guard lock(state_->mutex);
  return state_->onThread();
}

std::shared_ptr<TaskLoop> DedicatedThread::loop() const {
  return std::shared_ptr<TaskLoop>(state_, &state_->loop);
}

}  // namespace lumaro
