#include "Platform/poll/PollThread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/files/Files.h"

namespace lumaro::platform {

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

// One cross-thread request: exactly one of running and withdrawing takes the work.
struct PendingWork {
  std::mutex mutex;
  std::condition_variable finishedSignal;
  std::optional<std::function<void()>> work;
  bool finished = false;

  std::optional<std::function<void()>> take() {
    std::lock_guard lock(mutex);
    return std::exchange(work, std::nullopt);
  }
};

}  // namespace

struct PollThread::State {
  explicit State(std::string name) : name(std::move(name)) {}

  const std::string name;
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::function<void()>> work;
  FileDescriptor wakeUp;  // an eventfd, made at start
  std::thread::id thread;
  bool started = false;
  bool stopping = false;
  bool exited = false;

  // With `mutex`.
  bool isLive() const { return started && !stopping && !exited; }

  // With `mutex`, or once the thread has ended.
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

  // The work posted so far; none once a stop has begun.
  std::optional<std::deque<std::function<void()>>> takeWork() {
    std::lock_guard lock(mutex);
    if (stopping) {
      return std::nullopt;
    }
    return std::exchange(work, {});
  }

  void run(Body& body) {
    std::vector<pollfd> waits;
    while (true) {
      auto tasks = takeWork();
      if (!tasks) {
        return;
      }
      for (auto& task : *tasks) {
        task();
      }
      // Dropped here, on the thread, with what they hold.
      tasks->clear();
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
      if (::poll(waits.data(), waits.size(), pollMilliseconds(timeout)) < 0) {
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

  // The thread's end: the body goes first, on the thread, then the owner hears of it.
  void finish(std::shared_ptr<Body>& body) {
    body.reset();
    std::deque<std::function<void()>> left;
    {
      std::lock_guard lock(mutex);
      left.swap(work);
    }
    left.clear();
    {
      std::lock_guard lock(mutex);
      exited = true;
    }
    changed.notify_all();
  }

  bool onThread() const { return thread == std::this_thread::get_id(); }
};

PollThread::PollThread(std::string name) : state_(std::make_shared<State>(std::move(name))) {}

PollThread::~PollThread() {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) {
      return;  // its owner has stopped it, and waited as long as it would
    }
  }
  stop(kDestructionStopBound);
}

bool PollThread::start(std::shared_ptr<Body> body) {
  std::unique_lock lock(state_->mutex);
  if (state_->started || !body) {
    return false;
  }
  state_->wakeUp.reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!state_->wakeUp.isValid()) {
    return false;
  }
  try {
    std::thread thread([state = state_, body = std::move(body)]() mutable {
      setCurrentThreadName(state->name);
      state->run(*body);
      state->finish(body);
    });
    state_->thread = thread.get_id();
    thread.detach();
  } catch (const std::system_error&) {
    return false;
  }
  state_->started = true;
  return true;
}

void PollThread::wake() {
  std::lock_guard lock(state_->mutex);
  if (state_->isLive()) {
    state_->ring();
  }
}

bool PollThread::post(std::function<void()> work) {
  std::lock_guard lock(state_->mutex);
  if (!state_->isLive()) {
    return false;
  }
  state_->work.push_back(std::move(work));
  state_->ring();
  return true;
}

bool PollThread::performAndWait(Duration bound, std::function<void()> work) {
  if (isCurrent()) {
    if (!isRunning()) {
      return false;
    }
    work();
    return true;
  }
  auto pending = std::make_shared<PendingWork>();
  pending->work = std::move(work);
  const bool posted = post([pending] {
    if (auto work = pending->take()) {
      (*work)();
    }
    {
      std::lock_guard lock(pending->mutex);
      pending->finished = true;
    }
    pending->finishedSignal.notify_all();
  });
  if (!posted) {
    return false;
  }
  std::unique_lock lock(pending->mutex);
  if (pending->finishedSignal.wait_for(lock, bound, [&] { return pending->finished; })) {
    return true;
  }
  // Withdrawn: it never starts later. Work already running goes on.
  pending->work.reset();
  return false;
}

bool PollThread::stop(Duration bound) {
  std::unique_lock lock(state_->mutex);
  if (!state_->started) {
    return true;
  }
  if (!state_->stopping) {
    state_->stopping = true;
    state_->ring();
  }
  if (state_->onThread()) {
    return false;
  }
  return state_->changed.wait_for(lock, bound, [this] { return state_->exited; });
}

void PollThread::stopAndWait() {
  std::unique_lock lock(state_->mutex);
  if (!state_->started) {
    return;
  }
  if (!state_->stopping) {
    state_->stopping = true;
    state_->ring();
  }
  if (state_->onThread()) {
    return;
  }
  state_->changed.wait(lock, [this] { return state_->exited; });
}

bool PollThread::isRunning() const {
  std::lock_guard lock(state_->mutex);
  return state_->isLive();
}

bool PollThread::isCurrent() const {
  std::lock_guard lock(state_->mutex);
  return state_->started && state_->onThread();
}

}  // namespace lumaro::platform
