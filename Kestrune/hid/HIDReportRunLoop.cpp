#include "Kestrune/hid/HIDReportRunLoop.h"

#include <mutex>
#include <string>
#include <utility>

#include "Foundation/dispatch/DedicatedThread.h"

namespace kestrune {

namespace {

const lumaro::Duration kReportThreadStopWait = lumaro::fromMilliseconds(500);

}  // namespace

struct HIDReportRunLoop::Guarded {
  std::mutex lock;
  // The latest thread, until a stop takes it; shared with the start that waits for it.
  std::shared_ptr<lumaro::DedicatedThread> thread;
  std::shared_ptr<lumaro::TaskLoop> runLoop;
  std::uint64_t generation = 0;
  bool cancelled = true;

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
    }
  }
};

namespace {

// The report thread's own steps around its loop: publish the loop as it begins, clear it as it
// ends, with the test hooks between.
class ReportThreadSteps final : public lumaro::DedicatedThread::Body {
 public:
  ReportThreadSteps(std::shared_ptr<lumaro::TaskLoop> loop,
                    std::weak_ptr<HIDReportRunLoop::Guarded> owner, std::uint64_t generation,
                    HIDReportRunLoop::ThreadHooks hooks)
      : loop_(std::move(loop)),
        owner_(std::move(owner)),
        generation_(generation),
        hooks_(std::move(hooks)) {}

  bool begin() override {
    if (hooks_.loopAvailable && !hooks_.loopAvailable(generation_)) {
      return false;
    }
    if (hooks_.beforePublish) {
      hooks_.beforePublish(generation_);
    }
    if (auto guarded = owner_.lock()) {
      published_ = guarded->publish(loop_, generation_);
    }
    return published_;
  }

  void end() override {
    if (published_) {
      if (auto guarded = owner_.lock()) {
        guarded->clearAfterExit(generation_);
      }
    }
    if (hooks_.beforeExitSignal) {
      hooks_.beforeExitSignal(generation_);
    }
  }

 private:
  const std::shared_ptr<lumaro::TaskLoop> loop_;
  const std::weak_ptr<HIDReportRunLoop::Guarded> owner_;
  const std::uint64_t generation_;
  const HIDReportRunLoop::ThreadHooks hooks_;
  bool published_ = false;
};

}  // namespace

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

  auto thread = std::make_shared<lumaro::DedicatedThread>(std::string(kThreadName));
  std::shared_ptr<lumaro::DedicatedThread> previous;
  std::uint64_t generation = 0;
  {
    std::lock_guard guard(guarded_->lock);
    generation = ++guarded_->generation;
    guarded_->cancelled = false;
    previous = std::exchange(guarded_->thread, thread);
  }
  // A thread is left here only when its loop ended by itself; it is let go now.
  previous.reset();

  auto steps = std::make_shared<ReportThreadSteps>(thread->loop(), guarded_, generation, hooks_);
  if (!thread->start(std::move(steps)) || !thread->waitUntilRunning(timeout)) {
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
  std::shared_ptr<lumaro::DedicatedThread> thread;
  {
    std::lock_guard guard(guarded_->lock);
    guarded_->cancelled = true;
    ++guarded_->generation;
    thread = std::move(guarded_->thread);
    guarded_->thread.reset();
    guarded_->runLoop.reset();
  }
  return !thread || thread->stop(waitTimeout);
}

}  // namespace kestrune
