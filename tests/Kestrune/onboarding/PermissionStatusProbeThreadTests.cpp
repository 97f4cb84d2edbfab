// The permission probe on a real queue of its own, as the application makes it, with readings
// that block until the test lets them end. Also built and run under ThreadSanitizer.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"

namespace kestrune {
namespace {

using lumaro::platform::BluetoothAuthorization;
using Snapshot = PermissionStatusProbe::Snapshot;

// Readings that each wait for the test's release; the n-th answers n as its Bluetooth state.
// Shared with the queued work, which may outlive the test's probe.
class BlockingReadings {
 public:
  PermissionStatusProbe::Query query(lumaro::WorkQueue& queue) {
    return [this, &queue] {
      std::unique_lock lock(mutex_);
      EXPECT_TRUE(queue.isCurrent());
      const int reading = ++started_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return released_ >= reading; });
      return Snapshot{static_cast<BluetoothAuthorization>(reading), true, false};
    };
  }
  // Waits until the reading has started.
  void awaitStart(int reading) {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return started_ >= reading; }));
  }
  void release(int reading) {
    std::lock_guard lock(mutex_);
    released_ = reading;
    changed_.notify_all();
  }
  int started() {
    std::lock_guard lock(mutex_);
    return started_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int started_ = 0;
  int released_ = 0;
};

// Runs the main queue until `done` holds; the answers cross from the probe's thread, so the
// bound is a distant one.
template <class Done>
bool pumpUntil(lumaro::VirtualMainQueue& main, Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    main.runDue();
    std::this_thread::yield();
  }
  return done();
}

TEST(PermissionStatusProbeThreadTest, CallersDuringABlockedReadingShareTheNextOne) {
  lumaro::VirtualMainQueue main;
  lumaro::ThreadWorkQueue queue{std::string(PermissionStatusProbe::queueLabel)};
  BlockingReadings readings;
  PermissionStatusProbe probe(queue, main, readings.query(queue));
  std::vector<std::pair<char, int>> answers;  // caller, reading; main queue only
  auto ask = [&](char caller) {
    probe.fetch([&answers, &main, caller](Snapshot snapshot) {
      EXPECT_TRUE(main.isCurrent());
      answers.emplace_back(caller, static_cast<int>(snapshot.bluetooth));
    });
  };

  ask('A');
  readings.awaitStart(1);
  std::thread([&] {
    ask('B');
    ask('C');
  }).join();
  readings.release(1);
  readings.awaitStart(2);
  readings.release(2);
  ASSERT_TRUE(pumpUntil(main, [&] { return answers.size() == 3; }));
  EXPECT_EQ(answers, (std::vector<std::pair<char, int>>{{'A', 1}, {'B', 2}, {'C', 2}}));
  EXPECT_EQ(readings.started(), 2);
}

TEST(PermissionStatusProbeThreadTest, TheProbeMayEndWhileAReadingRuns) {
  lumaro::VirtualMainQueue main;
  lumaro::ThreadWorkQueue queue{std::string(PermissionStatusProbe::queueLabel)};
  BlockingReadings readings;
  auto probe = std::make_unique<PermissionStatusProbe>(queue, main, readings.query(queue));
  std::optional<Snapshot> answer;
  probe->fetch([&answer](Snapshot snapshot) { answer = snapshot; });
  readings.awaitStart(1);
  probe.reset();
  readings.release(1);
  ASSERT_TRUE(pumpUntil(main, [&] { return answer.has_value(); }));
  EXPECT_EQ(answer->bluetooth, static_cast<BluetoothAuthorization>(1));
}

TEST(PermissionStatusProbeThreadTest, SimulatedPermissionsAreReadOffTheMainQueue) {
  lumaro::VirtualMainQueue main;
  lumaro::ThreadWorkQueue queue{std::string(PermissionStatusProbe::queueLabel)};
  lumaro::platform::SimBluetoothLowEnergy bluetooth(main);
  lumaro::platform::SimHidDeviceLister lister;
  lumaro::platform::SimHidManagerSystem hid(lister);
  lumaro::platform::SimAccessibility accessibility;
  PermissionStatusProbe probe(queue, main,
                              PermissionStatusProbe::systemQuery(bluetooth, hid, accessibility));

  // The user changes the permissions on the main queue while readings run.
  const Snapshot states[] = {{BluetoothAuthorization::denied, false, true},
                             {BluetoothAuthorization::allowedAlways, true, false}};
  for (const Snapshot& state : states) {
    std::atomic<int> answered = 0;
    std::optional<Snapshot> last;
    for (int caller = 0; caller < 20; ++caller) {
      probe.fetch([&](Snapshot snapshot) {
        last = snapshot;
        ++answered;
      });
      if (caller == 10) {
        bluetooth.setAuthorization(state.bluetooth);
        hid.setListenAccess(state.inputMonitoring);
        accessibility.setTrusted(state.accessibility);
      }
    }
    ASSERT_TRUE(pumpUntil(main, [&] { return answered == 20; }));
    probe.fetch([&](Snapshot snapshot) {
      last = snapshot;
      ++answered;
    });
    ASSERT_TRUE(pumpUntil(main, [&] { return answered == 21; }));
    EXPECT_EQ(last, state);
  }
}

}  // namespace
}  // namespace kestrune
