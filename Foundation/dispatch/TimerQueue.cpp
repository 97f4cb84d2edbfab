#include "Foundation/dispatch/TimerQueue.h"

#include <algorithm>
#include <utility>

namespace lumaro {

WorkItem TimerQueue::add(MonotonicTime fireAt, std::optional<Duration> interval,
                         std::function<void()> work) {
  WorkItem item(std::move(work));
  if (interval) {
    interval = std::max(*interval, Duration(1));
  }
  entries_.push_back(Entry{fireAt, nextOrder_++, item, interval});
  return item;
}

std::optional<TimerQueue::Entry> TimerQueue::takeDue(MonotonicTime limit) {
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

void TimerQueue::rearm(const Entry& entry) {
  entries_.push_back(Entry{saturatingAdd(entry.fireAt, *entry.interval), nextOrder_++, entry.item,
                           entry.interval});
}

std::vector<TimerQueue::Entry> TimerQueue::takeAll() {
  return std::exchange(entries_, {});
}

std::optional<MonotonicTime> TimerQueue::nextDeadline() const {
  std::optional<MonotonicTime> next;
  for (const auto& entry : entries_) {
    if (entry.item.isPending() && (!next || entry.fireAt < *next)) {
      next = entry.fireAt;
    }
  }
  return next;
}

std::size_t TimerQueue::pendingCount() const {
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                [](const Entry& e) { return e.item.isPending(); }));
}

void TimerQueue::perform(const Entry& entry) {
  entry.item.perform();
  if (!entry.interval) {
    entry.item.markFinished();
  }
}

}  // namespace lumaro
