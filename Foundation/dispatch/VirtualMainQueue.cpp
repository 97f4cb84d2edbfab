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
  std::lock_guard lock(mutex_);
  for (auto& entry : entries_) {
    entry.item.cancel();
  }
}

void VirtualMainQueue::post(std::function<void()> work) {
  enqueue(clock_->uptime(), std::nullopt, std::move(work));
}

WorkItem VirtualMainQueue::postAfter(Duration delay, std::function<void()> work) {
  return enqueue(saturatingAdd(clock_->uptime(), std::max(delay, Duration::zero())), std::nullopt,
                 std::move(work));
}

WorkItem VirtualMainQueue::scheduleRepeating(Duration delay, Duration interval,
                                             std::function<void()> work) {
  return enqueue(saturatingAdd(clock_->uptime(), std::max(delay, Duration::zero())),
                 std::max(interval, Duration(1)), std::move(work));
}

bool VirtualMainQueue::isCurrent() const {
  return std::this_thread::get_id() == owner_;
}

WorkItem VirtualMainQueue::enqueue(MonotonicTime fireAt, std::optional<Duration> interval,
                                   std::function<void()> work) {
  WorkItem item(std::move(work));
  std::lock_guard lock(mutex_);
  entries_.push_back(Entry{fireAt, nextOrder_++, item, interval});
  return item;
}

std::optional<VirtualMainQueue::Entry> VirtualMainQueue::takeDue(MonotonicTime limit) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [](const Entry& e) { return !e.item.isPending(); });
  auto earliest =
      std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
        return a.fireAt != b.fireAt ? a.fireAt < b.fireAt : a.order < b.order;
      });
  if (earliest == entries_.end() || earliest->fireAt > limit) {
    return std::nullopt;
  }
  Entry entry = std::move(*earliest);
  entries_.erase(earliest);
  return entry;
}

void VirtualMainQueue::runEntry(Entry entry) {
  if (entry.fireAt > clock_->uptime()) {
    clock_->setUptime(entry.fireAt);
  }
  if (entry.interval) {
    // Re-arm before running so the work may cancel itself from inside.
    std::lock_guard lock(mutex_);
    entries_.push_back(Entry{saturatingAdd(entry.fireAt, *entry.interval), nextOrder_++, entry.item,
                             entry.interval});
  }
  entry.item.perform();
  if (!entry.interval) {
    entry.item.markFinished();
  }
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
    auto entry = takeDue(deadline);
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
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                [](const Entry& e) { return e.item.isPending(); }));
}

std::optional<MonotonicTime> VirtualMainQueue::nextDeadline() const {
  std::lock_guard lock(mutex_);
  std::optional<MonotonicTime> next;
  for (const auto& entry : entries_) {
    if (entry.item.isPending() && (!next || entry.fireAt < *next)) {
      next = entry.fireAt;
    }
  }
  return next;
}

}  // namespace lumaro
