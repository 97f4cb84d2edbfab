#include "Kestrune/hid/HIDReportRunLoop.h"

#include <string>
#include <utility>

#include "Foundation/dispatch/DedicatedThread.h"

namespace kestrune {

namespace {

const lumaro::Duration kReportThreadStopWait = lumaro::fromMilliseconds(500);

// The report thread's own steps around its loop, with the test hooks. They reach nothing of the
// owner, so a thread that outlives it touches nothing freed.
class ReportThreadSteps final : public lumaro::DedicatedThread::Body {
 public:
  ReportThreadSteps(std::uint64_t generation, HIDReportRunLoop::ThreadHooks hooks)
      : generation_(generation), hooks_(std::move(hooks)) {}

  bool begin() override {
    if (hooks_.loopAvailable && !hooks_.loopAvailable(generation_)) {
      return false;
    }
    if (hooks_.beforePublish) {
      hooks_.beforePublish(generation_);
    }
    return true;
  }

  void end() override {
    if (hooks_.beforeExitSignal) {
      hooks_.beforeExitSignal(generation_);
    }
  }

 private:
  const std::uint64_t generation_;
  const HIDReportRunLoop::ThreadHooks hooks_;
};

}  // namespace

HIDReportRunLoop::HIDReportRunLoop(ThreadHooks hooks) : hooks_(std::move(hooks)) {}

HIDReportRunLoop::~HIDReportRunLoop() {
  stop(kReportThreadStopWait);
}

std::optional<lumaro::platform::HidRunLoop> HIDReportRunLoop::start(lumaro::Duration timeout) {
  {
    std::lock_guard guard(mutex_);
    if (thread_ && thread_->waitUntilRunning(lumaro::Duration::zero())) {
      return lumaro::platform::HidRunLoop::onThread(thread_->loop());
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
    // Stored before the wait below, so that a stop meanwhile reaches the new thread.
    std::lock_guard guard(mutex_);
    generation = ++generation_;
    previous = std::exchange(thread_, thread);
  }
  // A thread is left here only when its loop ended by itself; it is let go now.
  previous.reset();

  if (!thread->start(std::make_shared<ReportThreadSteps>(generation, hooks_)) ||
      !thread->waitUntilRunning(timeout)) {
    stop(kReportThreadStopWait);
    return std::nullopt;
  }
  return lumaro::platform::HidRunLoop::onThread(thread->loop());
}

bool HIDReportRunLoop::stop(lumaro::Duration waitTimeout) {
  std::shared_ptr<lumaro::DedicatedThread> thread;
  {
    std::lock_guard guard(mutex_);
    thread = std::exchange(thread_, nullptr);
  }
  return !thread || thread->stop(waitTimeout);
}

}  // namespace kestrune
