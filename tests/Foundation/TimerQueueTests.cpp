#include "Foundation/dispatch/TimerQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace lumaro {
namespace {

using std::chrono::milliseconds;

MonotonicTime at(int ms) {
  return uptimeAt(milliseconds(ms));
}

// What a queue takes, in order, until nothing is due by `limit`: the order number of each entry.
std::vector<std::uint64_t> takeAllDue(TimerQueue& queue, MonotonicTime limit) {
  std::vector<std::uint64_t> taken;
  while (auto entry = queue.takeDue(limit)) {
    taken.push_back(entry->order);
  }
  return taken;
}

TEST(TimerQueue, TakesByDeadlineThenOrderAddedAndOnlyWhenDue) {
  TimerQueue queue;
  queue.add(at(300), std::nullopt, [] {});  // 0
  queue.add(at(100), std::nullopt, [] {});  // 1
  queue.add(at(200), std::nullopt, [] {});  // 2
  queue.add(at(100), std::nullopt, [] {});  // 3: same deadline as 1, added later

  EXPECT_EQ(queue.nextDeadline(), at(100));
  EXPECT_EQ(takeAllDue(queue, at(99)), std::vector<std::uint64_t>{});
  EXPECT_EQ(takeAllDue(queue, at(200)), (std::vector<std::uint64_t>{1, 3, 2}));
  EXPECT_EQ(queue.nextDeadline(), at(300));
  EXPECT_EQ(takeAllDue(queue, at(1000)), std::vector<std::uint64_t>{0});
  EXPECT_EQ(queue.nextDeadline(), std::nullopt);
}

TEST(TimerQueue, CancelledEntriesAreNeitherTakenNorCountedNorAwaited) {
  TimerQueue queue;
  WorkItem first = queue.add(at(100), std::nullopt, [] {});
  queue.add(at(200), std::nullopt, [] {});
  WorkItem last = queue.add(at(300), std::nullopt, [] {});
  first.cancel();
  last.cancel();

  EXPECT_EQ(queue.pendingCount(), 1u);
  EXPECT_EQ(queue.nextDeadline(), at(200));
  EXPECT_EQ(takeAllDue(queue, at(1000)), std::vector<std::uint64_t>{1});
  EXPECT_EQ(queue.nextDeadline(), std::nullopt);
  EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(TimerQueue, ARepeatingEntryComesBackAfterTheEntriesAlreadyDueThen) {
  TimerQueue queue;
  queue.add(at(100), milliseconds(100), [] {});  // 0, then every 100 ms
  queue.add(at(200), std::nullopt, [] {});       // 1

  auto repeating = queue.takeDue(at(100));
  ASSERT_TRUE(repeating);
  queue.rearm(*repeating);  // due at 200 too, but added after entry 1
  EXPECT_EQ(takeAllDue(queue, at(200)), (std::vector<std::uint64_t>{1, 2}));
}

// Random adds, cancels and takes against a plain list that finds the earliest pending entry by
// looking at every one: the two must take the same entries in the same order, across the sweeps
// that clear cancelled entries once the queue has grown.
TEST(TimerQueue, AgreesWithAPlainListOverManyAddsCancelsAndTakes) {
  struct Added {
    MonotonicTime fireAt;
    std::uint64_t order;
    WorkItem item;
    bool taken = false;
  };
  std::mt19937 random(20261217);
  TimerQueue queue;
  std::vector<Added> added;
  int now = 0;
  for (int step = 0; step < 20000; ++step) {
    const auto choice = random() % 10;
    if (choice < 6) {
      // Deadlines on a coarse grid, so many entries tie; far enough ahead that hundreds wait.
      const MonotonicTime fireAt = at(now + static_cast<int>(random() % 40) * 50);
      WorkItem item = queue.add(fireAt, std::nullopt, [] {});
      added.push_back({fireAt, added.size(), item});
    } else if (choice < 9) {
      if (!added.empty()) {
        added[random() % added.size()].item.cancel();
      }
    } else {
      now += static_cast<int>(random() % 100);
      std::vector<std::uint64_t> expected;
      std::vector<Added*> due;
      for (auto& entry : added) {
        if (!entry.taken && entry.item.isPending() && entry.fireAt <= at(now)) {
          due.push_back(&entry);
        }
      }
      std::sort(due.begin(), due.end(), [](const Added* a, const Added* b) {
        return a->fireAt != b->fireAt ? a->fireAt < b->fireAt : a->order < b->order;
      });
      for (auto* entry : due) {
        entry->taken = true;
        expected.push_back(entry->order);
      }
      ASSERT_EQ(takeAllDue(queue, at(now)), expected) << "at step " << step;
    }
  }
  const auto pending = std::count_if(added.begin(), added.end(), [](const Added& entry) {
    return !entry.taken && entry.item.isPending();
  });
  EXPECT_EQ(queue.pendingCount(), static_cast<std::size_t>(pending));
}

}  // namespace
}  // namespace lumaro
