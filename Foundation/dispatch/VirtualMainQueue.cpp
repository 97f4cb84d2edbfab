#include "Foundation/dispatch/VirtualMainQueue.h"

#include <algorithm>

namespace lumaro {

VirtualClock::VirtualClock(Date start, MonotonicTime uptime)
    : wallAtOrigin_(start), origin_(uptime), uptime_(uptime) {}

Date VirtualClock::now() const {
  std::lock_guard lock(mutex_);
  return wallAtOrigin_.addingSeconds(toSeconds(uptime_ - origin_));
}

MonotonicTime VirtualClock::uptime() const {
  std::lock_guard lock(mutex_);
  return uptime_;
}

void VirtualClock::advance(Duration by) {
  std::lock_guard lock(mutex_);
  uptime_ += by;
}

void VirtualClock::setUptime(MonotonicTime uptime) {
  std::lock_guard lock(mutex_);
  uptime_ = uptime;
}

void VirtualClock::setNow(Date now) {
  std::lock_guard lock(mutex_);
  wallAtOrigin_ = now;
  origin_ = uptime_;
}

VirtualMainQueue::VirtualMainQueue()
    : ownedClock_(std::make_unique<VirtualClock>()),
      clock_(ownedClock_.get()),
      owner_(std::this_thread::get_id()) {}

VirtualMainQueue::VirtualMainQueue(VirtualClock& clock)
    : clock_(&clock), owner_(std::this_thread::get_id()) {}

VirtualMainQueue::~VirtualMainQueue() {
  std::vector<Entry> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped = timers_.takeAll();
  }
  for (auto& entry : dropped) {
    entry.item.cancel();
  }
}

void VirtualMainQueue::post(std::function<void()> work) {
  enqueue(Duration::zero(), std::nullopt, std::move(work));
}

WorkItem VirtualMainQueue::postAfter(Duration delay, std::function<void()> work) {
  return enqueue(delay, std::nullopt, std::move(work));
}

WorkItem VirtualMainQueue::scheduleRepeating(Duration delay, Duration interval,
                                             std::function<void()> work) {
  return enqueue(delay, interval, std::move(work));
}

bool VirtualMainQueue::isCurrent() const {
  return std::this_thread::get_id() == owner_;
}

WorkItem VirtualMainQueue::enqueue(Duration delay, std::optional<Duration> interval,
                                   std::function<void()> work) {
  const MonotonicTime fireAt = TimerQueue::deadlineAfter(clock_->uptime(), delay);
  std::lock_guard lock(mutex_);
  return timers_.add(fireAt, interval, std::move(work));
}

std::optional<VirtualMainQueue::Entry> VirtualMainQueue::takeDue(MonotonicTime limit) {
  std::lock_guard lock(mutex_);
  return timers_.takeDue(limit);
}

void VirtualMainQueue::runEntry(Entry entry) {
  if (entry.fireAt > clock_->uptime()) {
    clock_->setUptime(entry.fireAt);
  }
  if (entry.interval) {
    // Re-arm before running so the work may cancel itself from inside.
    std::lock_guard lock(mutex_);
    timers_.rearm(entry);
  }
  TimerQueue::perform(entry);
}

std::size_t VirtualMainQueue::runDue() {
  std::size_t count = 0;
  while (auto entry = takeDue(clock_->uptime())) {
    runEntry(std::move(*entry));
    ++count;
  }
  return count;
}

std::size_t VirtualMainQueue::advance(Duration by) {
  const MonotonicTime target = saturatingAdd(clock_->uptime(), by);
  std::size_t count = 0;
  while (auto entry = takeDue(target)) {
    runEntry(std::move(*entry));
    ++count;
  }
  if (clock_->uptime() < target) {
    clock_->setUptime(target);
  }
  return count;
}

bool VirtualMainQueue::advanceToNext() {
  auto next = nextDeadline();
  if (!next) {
    return false;
  }
  advance(std::max(*next - clock_->uptime(), Duration::zero()));
  return true;
}

bool VirtualMainQueue::runUntil(MonotonicTime deadline, const std::function<bool()>& done) {
  while (true) {
    if (done && done()) {
      return true;
    }
    // Work due at the deadline itself would start once the deadline has passed: it stays.
    auto entry = clock_->uptime() < deadline ? takeDue(deadline - Duration(1)) : std::nullopt;
    if (!entry) {
      break;
    }
    runEntry(std::move(*entry));
  }
  if (clock_->uptime() < deadline) {
    clock_->setUptime(deadline);
  }
  return done && done();
}

std::size_t VirtualMainQueue::pendingCount() const {
  std::lock_guard lock(mutex_);
  return timers_.pendingCount();
}

std::optional<MonotonicTime> VirtualMainQueue::nextDeadline() const {
  std::lock_guard lock(mutex_);
  return timers_.nextDeadline();
}

}  // namespace lumaro
