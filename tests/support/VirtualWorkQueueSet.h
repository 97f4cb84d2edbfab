#pragma once

// Work queues made by label on one virtual clock: the factory a test gives a component that makes
// a queue per task (a recording's writer). The set owns every queue it makes and hands the
// component a handle to it, which the component may drop at any time, even from the queue's own
// work; the test runs the queues, and work left behind a dropped handle still runs there.
// Made and run on the test's thread; posting from any thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Foundation/dispatch/WorkQueue.h"

namespace lumaro::test {

class VirtualWorkQueueSet {
 public:
  // The clock outlives the set.
  explicit VirtualWorkQueueSet(VirtualClock& clock) : clock_(clock) {}
  VirtualWorkQueueSet(const VirtualWorkQueueSet&) = delete;
  VirtualWorkQueueSet& operator=(const VirtualWorkQueueSet&) = delete;

  // Makes a queue of the set per call; the set outlives the factory and what it made.
  WorkQueueFactory factory() {
    return [this](std::string_view label) -> std::unique_ptr<WorkQueue> {
      std::lock_guard lock(mutex_);
      made_.push_back({std::string(label), std::make_unique<VirtualWorkQueue>(clock_)});
      return std::make_unique<Handle>(*made_.back().second);
    };
  }

  // The labels asked for, in order.
  std::vector<std::string> labels() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> labels;
    for (const auto& [label, queue] : made_) {
      labels.push_back(label);
    }
    return labels;
  }

  std::vector<VirtualWorkQueue*> queues() const {
    std::lock_guard lock(mutex_);
    std::vector<VirtualWorkQueue*> queues;
    for (const auto& [label, queue] : made_) {
      queues.push_back(queue.get());
    }
    return queues;
  }

  // Runs every queue until none has work due now, queues made meanwhile too. Returns the count.
  std::size_t runDue() {
    std::size_t total = 0;
    for (std::size_t ran = 1; ran > 0;) {
      ran = 0;
      for (VirtualWorkQueue* queue : queues()) {
        ran += queue->runDue();
      }
      total += ran;
    }
    return total;
  }

 private:
  // What the component holds: the set's queue, which outlives it.
  class Handle final : public WorkQueue {
   public:
    explicit Handle(VirtualWorkQueue& queue) : queue_(queue) {}

    void post(std::function<void()> work) override { queue_.post(std::move(work)); }
    WorkItem postAfter(Duration delay, std::function<void()> work) override {
      return queue_.postAfter(delay, std::move(work));
    }
    WorkItem scheduleRepeating(Duration delay, Duration interval,
                               std::function<void()> work) override {
      return queue_.scheduleRepeating(delay, interval, std::move(work));
    }
    void sync(const std::function<void()>& work) override { queue_.sync(work); }
    bool syncFor(Duration timeout, std::function<void()> work) override {
      return queue_.syncFor(timeout, std::move(work));
    }
    bool isCurrent() const override { return queue_.isCurrent(); }

   private:
    VirtualWorkQueue& queue_;
  };

  VirtualClock& clock_;
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::unique_ptr<VirtualWorkQueue>>> made_;
};

}  // namespace lumaro::test
