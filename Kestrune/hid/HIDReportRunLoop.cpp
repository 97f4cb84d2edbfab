#include "Kestrune/hid/HIDReportRunLoop.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "Foundation/dispatch/SerialQueue.h"
#include "Foundation/dispatch/TaskLoop.h"

namespace kestrune {

// Named rather than file-local: the guarded state, a member of an exported class, holds one.
namespace hid_report_run_loop_detail {

// A counting semaphore that starts at zero.
class ReportThreadSignal {
 public:
  void signal() {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }
  // True when a signal arrived within the time-out (and takes it).
  bool waitFor(lumaro::Duration timeout) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, std::max(timeout, lumaro::Duration::zero()),
                           [&] { return count_ > 0; })) {
      return false;
    }
    --count_;
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

}  // namespace hid_report_run_loop_detail

using hid_report_run_loop_detail::ReportThreadSignal;

namespace {

const lumaro::Duration kReportThreadStopWait = lumaro::fromMilliseconds(500);

}  // namespace

struct HIDReportRunLoop::Guarded {
  std::mutex lock;
  std::optional<std::thread::id> thread;
  std::shared_ptr<lumaro::TaskLoop> runLoop;
  std::uint64_t generation = 0;
  bool cancelled = true;
  std::shared_ptr<ReportThreadSignal> exitSignal;
  // The latest thread with the exit signal it gives, until a stop joins or leaves it.
  std::thread handle;
  std::shared_ptr<ReportThreadSignal> handleExit;

  // Stores the thread's loop, only while its start is still the current one.
  bool publish(std::shared_ptr<lumaro::TaskLoop> loop, std::uint64_t threadGeneration) {
    std::lock_guard guard(lock);
    if (cancelled || threadGeneration != generation) {
      return false;
    }
    runLoop = std::move(loop);
    return true;
  }

  // Forgets the ended thread's loop, unless a later start or stop came since.
  void clearAfterExit(std::uint64_t threadGeneration) {
    std::lock_guard guard(lock);
    if (threadGeneration == generation) {
      runLoop.reset();
      thread.reset();
    }
  }
};

HIDReportRunLoop::HIDReportRunLoop(ThreadHooks hooks)
    : guarded_(std::make_shared<Guarded>()), hooks_(std::move(hooks)) {}

HIDReportRunLoop::~HIDReportRunLoop() {
  stop(kReportThreadStopWait);
}

std::optional<lumaro::platform::HidRunLoop> HIDReportRunLoop::start(lumaro::Duration timeout) {
  {
    std::lock_guard guard(guarded_->lock);
    if (guarded_->runLoop && !guarded_->cancelled) {
      return lumaro::platform::HidRunLoop::onThread(guarded_->runLoop);
    }
  }
  if (timeout <= lumaro::Duration::zero() ||
      (hooks_.threadAvailable && !hooks_.threadAvailable())) {
    stop(kReportThreadStopWait);
    return std::nullopt;
  }

  auto ready = std::make_shared<ReportThreadSignal>();
  std::shared_ptr<ReportThreadSignal> exit;
  std::uint64_t generation = 0;
  {
    std::lock_guard guard(guarded_->lock);
    generation = ++guarded_->generation;
    guarded_->cancelled = false;
    exit = guarded_->exitSignal = std::make_shared<ReportThreadSignal>();
  }
  std::thread thread([ready, exit, owner = std::weak_ptr(guarded_), generation, hooks = hooks_] {
    lumaro::setCurrentThreadName(std::string(kThreadName));
    std::shared_ptr<lumaro::TaskLoop> loop;
    if (!hooks.loopAvailable || hooks.loopAvailable(generation)) {
      loop = std::make_shared<lumaro::TaskLoop>();
      loop->markRunner();
    }
    if (loop) {
      if (hooks.beforePublish) {
        hooks.beforePublish(generation);
      }
      bool published = false;
      if (auto guarded = owner.lock()) {
        published = guarded->publish(loop, generation);
      }
      ready->signal();
      if (published) {
        loop->run();
        if (auto guarded = owner.lock()) {
          guarded->clearAfterExit(generation);
        }
      }
    } else {
      ready->signal();
    }
    if (hooks.beforeExitSignal) {
      hooks.beforeExitSignal(generation);
    }
    exit->signal();
  });
  {
    std::lock_guard guard(guarded_->lock);
    guarded_->thread = thread.get_id();
    // The thread touches nothing of ours after its exit signal; a stop that sees it joins it.
    if (guarded_->handle.joinable()) {
      guarded_->handle.detach();
    }
    guarded_->handle = std::move(thread);
    guarded_->handleExit = exit;
  }

  if (!ready->waitFor(timeout)) {
    stop(kReportThreadStopWait);
    return std::nullopt;
  }
  std::shared_ptr<lumaro::TaskLoop> published;
  {
    std::lock_guard guard(guarded_->lock);
    if (!guarded_->cancelled) {
      published = guarded_->runLoop;
    }
  }
  if (!published) {
    stop(kReportThreadStopWait);
    return std::nullopt;
  }
  return lumaro::platform::HidRunLoop::onThread(std::move(published));
}

bool HIDReportRunLoop::stop(lumaro::Duration waitTimeout) {
  std::shared_ptr<lumaro::TaskLoop> loop;
  std::shared_ptr<ReportThreadSignal> exit;
  std::thread thread;
  std::shared_ptr<ReportThreadSignal> threadExit;
  {
    std::lock_guard guard(guarded_->lock);
    thread = std::move(guarded_->handle);
    threadExit = std::move(guarded_->handleExit);
    guarded_->handleExit.reset();
    guarded_->cancelled = true;
    ++guarded_->generation;
    exit = std::move(guarded_->exitSignal);
    guarded_->exitSignal.reset();
    guarded_->thread.reset();
    loop = std::move(guarded_->runLoop);
    guarded_->runLoop.reset();
  }
  if (loop) {
    loop->stop();
  }
  const bool ended = !exit || exit->waitFor(waitTimeout);
  // After its exit signal the thread only releases what it holds: joining it then waits for
  // that alone, so that nothing of it is left running once the holder has stopped.
  if (thread.joinable()) {
    if (ended && exit && threadExit == exit) {
      thread.join();
    } else {
      thread.detach();
    }
  }
  return ended;
}

}  // namespace kestrune
