// What one input report costs the HID report thread: the manager's report callback of a remote
// that also has a callback of its own, with the deduplication cache full (every report differs,
// so each is compared against eight remembered ones and then remembered), the prearm session
// active and every report carrying volume up, so each is parsed, routed (fingerprint included)
// and pre-arms the key suppressor before it is handed to the main queue. Each sample is one
// callback, timed on the steady clock. Prints p50 and p99 and the p99 against a 50 us budget
// (keyd's evdev-to-uinput hop takes 30 to 40 us).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/hid_monitor/HIDReportIntake.h"
#include "Kestrune/remote_buttons/KeyboardEventSuppressor.h"
#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "bench/LatencyFigures.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReports = 50000;
constexpr double kBudgetMicroseconds = 50;

// Takes pre-arms under its own lock, as the real one does, and keeps only a count.
class CountingSuppressor final : public kestrune::KeyboardEventSuppressor {
 public:
  bool start() override { return true; }
  void stop() override {}
  bool isRunning() const override { return true; }
  void arm(const std::set<kestrune::RemoteNativeEvent>&, kestrune::RemoteEventEdge) override {}
  void prearm(const std::set<kestrune::RemoteNativeEvent>& events) override {
    std::lock_guard lock(mutex_);
    prearmed += events.size();
  }
  bool prearmEnabled() const override {
    std::lock_guard lock(mutex_);
    return true;
  }
  std::size_t prearmed = 0;

 private:
  mutable std::mutex mutex_;
};

// Hands each report to the main queue as the monitor does; the rest never happens here.
class QueueingReceiver final : public kestrune::HIDReportIntake::Receiver {
 public:
  QueueingReceiver(lumaro::MainQueue& queue, std::size_t& handed)
      : queue_(queue), handed_(handed) {}
  void report(kestrune::HIDReportIntake::Report report) override {
    queue_.post(
        [&handed = handed_, report = std::move(report)] { handed += report.data.size() > 0; });
  }
  void deviceMatched(std::int32_t, std::shared_ptr<lumaro::platform::HidDevice>) override {}
  void deviceRemoved(std::shared_ptr<lumaro::platform::HidDevice>) override {}
  void deviceCallbackRecovery() override {}

 private:
  lumaro::MainQueue& queue_;
  std::size_t& handed_;
};

void reportCallbackCost(benchmark::State& state) {
  lumaro::VirtualMainQueue queue;
  lumaro::platform::SimHidDeviceLister lister;
  lumaro::platform::SimHidManagerSystem hid(lister);
  lumaro::platform::HidDeviceProperties properties;
  properties.properties.emplace("VendorID", std::int64_t{0x2717});
  properties.properties.emplace("ProductID", std::int64_t{0x32B8});
  properties.properties.emplace("SerialNumber", std::string("XM-BENCH"));
  properties.properties.emplace("LocationID", std::int64_t{42});
  auto remote = hid.attachRemote(properties);
  CountingSuppressor suppressor;
  // The monitor's clock is its main queue's; reports arrive a millisecond apart on it.
  lumaro::VirtualClock& arrivals = queue.virtualClock();
  std::size_t handed = 0;

  auto intake = std::make_shared<kestrune::HIDReportIntake>(kestrune::HIDReportIntake::Dependencies{
      .hid = hid,
      .suppressor = suppressor,
      .clock = arrivals,
      .receiver = std::make_shared<QueueingReceiver>(queue, handed)});
  intake->registerDevice(remote,
                         [&queue] { return lumaro::platform::HidRunLoop::onMainQueue(queue); });
  intake->prearmSession().begin(
      kestrune::PrearmRouting{.enabled = true,
                              .activeFingerprint = kestrune::hidRemoteFingerprint(properties),
                              .targetFingerprint = kestrune::hidRemoteFingerprint(properties),
                              .excludedFingerprints = {},
                              .allowedLocationIDs = std::set<std::uint32_t>{42},
                              .deviceSeized = false,
                              .nativeKeysNeutralized = false,
                              .permissionsGranted = true});

  std::vector<double> costs;
  costs.reserve(kReports);
  std::uint8_t report[6] = {0x80, 0, 0, 0, 0, 0};
  std::uint8_t next = 0;
  for (auto _ : state) {
    report[2] = static_cast<std::uint8_t>(1 + next++ % 16);  // never a repeat within the cache
    arrivals.advance(lumaro::fromMilliseconds(1));
    const auto stamp = static_cast<std::uint64_t>(lumaro::sinceOrigin(arrivals.uptime()).count());
    const Clock::time_point begin = Clock::now();
    kestrune::HIDReportIntake::managerReportCallback(
        intake.get(), 0, remote, lumaro::platform::HidReportType::input, 1, report, 6, stamp);
    costs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - begin).count());
    if (costs.size() % 1000 == 0) {
      queue.runDue();
    }
  }
  queue.runDue();
  intake->unregisterAllDevices(lumaro::platform::HidRunLoop::onMainQueue(queue));
  if (handed != costs.size() || suppressor.prearmed != costs.size()) {
    state.SkipWithError("reports were dropped or not pre-armed");
    return;
  }
  lumaro::bench::recordLatencyFigures(state, costs);
}

BENCHMARK(reportCallbackCost)->Iterations(kReports)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  lumaro::bench::RepetitionReporter reporter;
  if (!lumaro::bench::runRepeated(argc, argv, reporter)) {
    return 1;
  }
  lumaro::bench::printLatencyFigures(reporter, "reportCallbackCost",
                                     "report thread cost, cache full", kBudgetMicroseconds);
  return 0;
}
