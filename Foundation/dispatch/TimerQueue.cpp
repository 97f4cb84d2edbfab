#include "Foundation/dispatch/TimerQueue.h"

#include <algorithm>
#include <utility>

namespace lumaro {

namespace {

// The heap's order: the entry that comes later sinks, so the earliest is at the front.
bool later(const TimerQueue::Entry& a, const TimerQueue::Entry& b) {
  return a.fireAt != b.fireAt ? a.fireAt > b.fireAt : a.order > b.order;
}

bool cancelled(const TimerQueue::Entry& entry) {
  return !entry.item.isPending();
}

}  // namespace

WorkItem TimerQueue::add(MonotonicTime fireAt, std::optional<Duration> interval,
                         std::function<void()> work) {
  WorkItem item(std::move(work));
  if (interval) {
    interval = std::max(*interval, Duration(1));
  }
  push(Entry{fireAt, nextOrder_++, item, interval});
  return item;
}

void TimerQueue::push(Entry entry) {
  if (entries_.size() >= sweepAt_) {
    std::erase_if(entries_, cancelled);
    std::make_heap(entries_.begin(), entries_.end(), later);
    sweepAt_ = std::max(kSmallestSweep, 2 * entries_.size());
  }
  entries_.push_back(std::move(entry));
  std::push_heap(entries_.begin(), entries_.end(), later);
}

void TimerQueue::dropCancelledFront() const {
  while (!entries_.empty() && cancelled(entries_.front())) {
    std::pop_heap(entries_.begin(), entries_.end(), later);
    entries_.pop_back();
  }
}

std::optional<TimerQueue::Entry> TimerQueue::takeDue(MonotonicTime limit) {
  dropCancelledFront();
  if (entries_.empty() || entries_.front().fireAt > limit) {
    return std::nullopt;
  }
  std::pop_heap(entries_.begin(), entries_.end(), later);
  Entry entry = std::move(entries_.back());
  entries_.pop_back();
  return entry;
}

void TimerQueue::rearm(const Entry& entry) {
  push(Entry{saturatingAdd(entry.fireAt, *entry.interval), nextOrder_++, entry.item,
             entry.interval});
}

std::vector<TimerQueue::Entry> TimerQueue::takeAll() {
  sweepAt_ = kSmallestSweep;
  return std::exchange(entries_, {});
}

std::optional<MonotonicTime> TimerQueue::nextDeadline() const {
  dropCancelledFront();
  if (entries_.empty()) {
    return std::nullopt;
  }
  return entries_.front().fireAt;
}

std::size_t TimerQueue::pendingCount() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                [](const Entry& e) { return !cancelled(e); }));
}

void TimerQueue::perform(const Entry& entry) {
  entry.item.perform();
  if (!entry.interval) {
    entry.item.markFinished();
  }
}

}  // namespace lumaro
