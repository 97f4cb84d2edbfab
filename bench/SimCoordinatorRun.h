#pragma once

// What the benchmarks of the whole coordinator share: its work queues, all virtual on the main
// queue's clock and run by the benchmark, the application's folders for one run, and the
// simulated host a run starts from.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/app/Host.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/hid_event_system/sim/SimHidEventSystem.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"

namespace lumaro::bench {

class VirtualWorkQueues {
 public:
  explicit VirtualWorkQueues(VirtualClock& clock) : clock_(clock) {}

  WorkQueueFactory factory() {
    return [this](std::string_view) -> std::unique_ptr<WorkQueue> {
      std::lock_guard lock(mutex_);
      queues_.push_back(std::make_shared<VirtualWorkQueue>(clock_));
      return std::make_unique<Handle>(queues_.back());
    };
  }
  void runDue() {
    std::vector<std::shared_ptr<VirtualWorkQueue>> queues;
    {
      std::lock_guard lock(mutex_);
      queues = queues_;
    }
    for (const auto& queue : queues) {
      queue->runDue();
    }
  }

 private:
  // The coordinator may drop its queue while work it posted is still to run: the queue is
  // shared between the handle and this set.
  class Handle final : public WorkQueue {
   public:
    explicit Handle(std::shared_ptr<VirtualWorkQueue> queue) : queue_(std::move(queue)) {}
    void post(std::function<void()> work) override { queue_->post(std::move(work)); }
    WorkItem postAfter(Duration delay, std::function<void()> work) override {
      return queue_->postAfter(delay, std::move(work));
    }
    WorkItem scheduleRepeating(Duration delay, Duration interval,
                               std::function<void()> work) override {
      return queue_->scheduleRepeating(delay, interval, std::move(work));
    }
    void sync(const std::function<void()>& work) override { queue_->sync(work); }
    bool syncFor(Duration timeout, std::function<void()> work) override {
      return queue_->syncFor(timeout, std::move(work));
    }
    bool isCurrent() const override { return queue_->isCurrent(); }

   private:
    std::shared_ptr<VirtualWorkQueue> queue_;
  };

  VirtualClock& clock_;
  std::mutex mutex_;
  std::vector<std::shared_ptr<VirtualWorkQueue>> queues_;
};

// The application's folders for one run, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumaro-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One run of the coordinator: its folders, its main queue and work queues, all on one virtual
// clock that only the benchmark moves.
struct SimCoordinatorRun {
  // The simulated host as a user with a Xiaomi remote has it: Accessibility trusted, input
  // monitoring allowed, and the remote's keyboard service, whose keys the coordinator's mapping
  // writes.
  std::unique_ptr<kestrune::Host> makeHost() {
    platform::ProcessEnvironment process;
    process.arguments = {"/opt/k4t4t/Kestrune"};
    process.variables.emplace("LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64", "");
    std::unique_ptr<kestrune::Host> host =
        kestrune::makeSimHost(folder.path(), queue, process, {}, workQueues.factory());
    static_cast<platform::SimAccessibility&>(*host->accessibility).setTrusted(true);
    static_cast<platform::SimHidManagerSystem&>(*host->hidManagers).setListenAccess(true);
    static_cast<platform::SimHidEventSystem&>(*host->hidEventSystem)
        .addKeyboardService(0x1001, 0x2717, 0x32B8, 0x3A000001);
    return host;
  }

  // Moves the clock on by `duration`, 5 ms at a time, running whatever falls due on the way.
  void run(Duration duration) {
    const MonotonicTime end = queue.clock().uptime() + duration;
    while (queue.clock().uptime() < end) {
      workQueues.runDue();
      queue.runDue();
      queue.advance(std::min(fromMilliseconds(5), end - queue.clock().uptime()));
    }
    workQueues.runDue();
    queue.runDue();
  }

  ScratchFolder folder;
  VirtualMainQueue queue;
  VirtualWorkQueues workQueues{queue.virtualClock()};
};

}  // namespace lumaro::bench
