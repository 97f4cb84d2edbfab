#include "Kestrune/onboarding/PermissionStatusProbe.h"

#include <mutex>
#include <utility>
#include <vector>

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/hid_manager/HidManager.h"

namespace kestrune {

struct PermissionStatusProbe::State {
  using Completion = std::function<void(Snapshot)>;

  State(lumaro::WorkQueue& queue, lumaro::MainQueue& mainQueue, Query query)
      : queue(queue), mainQueue(mainQueue), query(std::move(query)) {}

  // On the probe's queue: one reading for every caller waiting when it starts, until no caller
  // waits. The flag is cleared under the lock, so no caller is left between the last look and it.
  static void drain(const std::shared_ptr<State>& state) {
    std::unique_lock lock(state->mutex);
    std::vector<Completion> batch = std::exchange(state->waiting, {});
    while (!batch.empty()) {
      lock.unlock();
      const Snapshot snapshot = state->query();
      state->mainQueue.post([batch = std::move(batch), snapshot] {
        for (const auto& completion : batch) {
          completion(snapshot);
        }
      });
      lock.lock();
      batch = std::exchange(state->waiting, {});
    }
    state->isQuerying = false;
  }

  lumaro::WorkQueue& queue;
  lumaro::MainQueue& mainQueue;
  const Query query;
  std::mutex mutex;
  bool isQuerying = false;          // guarded by mutex
  std::vector<Completion> waiting;  // guarded by mutex; in order of arrival
};

PermissionStatusProbe::PermissionStatusProbe(lumaro::WorkQueue& queue, lumaro::MainQueue& mainQueue,
                                             Query query)
    : state_(std::make_shared<State>(queue, mainQueue, std::move(query))) {}

PermissionStatusProbe::~PermissionStatusProbe() = default;

PermissionStatusProbe::Query PermissionStatusProbe::systemQuery(
    const lumaro::platform::BluetoothLowEnergy& bluetooth,
    const lumaro::platform::HidManagerSystem& hid,
    const lumaro::platform::Accessibility& accessibility) {
  return [&bluetooth, &hid, &accessibility] {
    return Snapshot{bluetooth.authorization(), hid.checkListenAccess(),
                    accessibility.isProcessTrusted()};
  };
}

void PermissionStatusProbe::fetch(std::function<void(Snapshot)> completion) {
  {
    std::lock_guard lock(state_->mutex);
    state_->waiting.push_back(std::move(completion));
    if (std::exchange(state_->isQuerying, true)) {
      return;
    }
  }
  state_->queue.post([state = state_] { State::drain(state); });
}

}  // namespace kestrune
