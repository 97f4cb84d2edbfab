// What the button road costs on the main queue: an OK click of a Xiaomi remote, from the HID
// monitor's processing of its press and release reports to the Return key posted at the input
// session, through the whole coordinator on the simulated host (the application's object graph,
// the remote's profile with its Bluetooth and HID sides, a double click bound, so the single
// click waits for the double-click window). The main queue is driven by hand on the virtual
// clock: the hold and the double-click wait are skipped untimed, and each sample adds the press's
// processing, the release's and the step of the clock that fires the single click, up to the
// key's up posted, each measured on the steady clock. Beside it, the floor: the same key's down
// and up made and posted directly at the session. Prints both p50 and p99, the p99 against a
// 20 us budget, and the ratio of the road to the floor.
//
// The report thread's own cost, before a report reaches the main queue, is
// HIDReportIntakeBenchmark's; the two are not added.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/CoordinatorDependencies.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "Platform/events/InputEvent.h"
#include "Platform/events/InputSession.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "bench/LatencyFigures.h"
#include "bench/SimCoordinatorRun.h"

namespace {

using Clock = std::chrono::steady_clock;
using lumaro::platform::EventType;
using lumaro::platform::InputEvent;

constexpr int kClicks = 2000;
constexpr double kRoadBudgetMicroseconds = 20;
constexpr std::uint16_t kOkUsage = 0x28;  // keyboard page: Return
constexpr std::int64_t kReturnKeyCode = 36;
constexpr std::int64_t kDoubleClickMilliseconds = 300;  // a profile's default window

double microseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::micro>(duration).count();
}

// The remote's HID side as the simulated host lists it.
lumaro::platform::HidDeviceProperties remoteDevice() {
  lumaro::platform::HidDeviceProperties device;
  device.properties.emplace("VendorID", std::int64_t{0x2717});
  device.properties.emplace("ProductID", std::int64_t{0x32B8});
  device.properties.emplace("SerialNumber", std::string("XM-BENCH-OK"));
  device.properties.emplace("Product", std::string("Xiaomi Bluetooth Remote 2"));
  device.properties.emplace("Transport", std::string("Bluetooth Low Energy"));
  device.properties.emplace("LocationID", std::int64_t{0x1000});
  return device;
}

// Notes when the session takes the Return key's up.
struct ReturnKeyWatch {
  void operator()(const InputEvent& event) {
    if (event.keyCode() == kReturnKeyCode && event.type == EventType::keyUp) {
      upAt = Clock::now();
      ++ups;
    }
  }
  Clock::time_point upAt;
  int ups = 0;
};

void okClickToReturnKey(benchmark::State& state) {
  lumaro::bench::SimCoordinatorRun coordinatorRun;
  lumaro::VirtualMainQueue& queue = coordinatorRun.queue;
  std::unique_ptr<kestrune::Host> host = coordinatorRun.makeHost();
  auto& hid = static_cast<lumaro::platform::SimHidManagerSystem&>(*host->hidManagers);
  const lumaro::platform::HidDeviceProperties device = remoteDevice();
  const auto hidDevice = hid.attachRemote(device);
  kestrune::Application application(std::move(host), lumaro::threadWorkQueues(), [] {});

  const lumaro::Uuid identifier = *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-0000000000D3");
  lumaro::platform::SimXiaomiVoiceRemote remote(
      static_cast<lumaro::platform::SimBluetoothLowEnergy&>(*application.host().bluetooth),
      {.identifier = identifier, .modelNumber = "RC003"});
  kestrune::AppSettings& settings = application.settings();
  settings.preferences().customMappingEnabled = true;
  const std::optional<std::string> fingerprint = kestrune::hidRemoteFingerprint(device);
  const lumaro::Uuid profile = settings.profiles().registerBluetoothRemote(identifier);
  settings.profiles().bindHIDFingerprint(*fingerprint, profile);
  settings.profiles().selectRemoteProfile(profile);
  settings.profiles().setAction(kestrune::ButtonAction::commandCopy, kestrune::RemoteButton::ok,
                                kestrune::ButtonTrigger::doubleClick);

  auto assembly =
      std::make_unique<kestrune::CoordinatorAssembly>(kestrune::bridgeAppModelDependencies(
          application, coordinatorRun.workQueues.factory(), "bench-boot"));
  kestrune::ButtonRoad& buttonRoad = assembly->roles().buttonRoad;
  auto model = std::make_unique<kestrune::BridgeAppModel>(std::move(assembly));
  model->startIfNeeded();
  model->connectBluetoothIdentifier(identifier, false);
  coordinatorRun.run(lumaro::fromSeconds(2));
  kestrune::HIDRemoteMonitor* monitor = buttonRoad.hidMonitor(*fingerprint);
  if (monitor == nullptr) {
    state.SkipWithError("the coordinator built no HID monitor for the remote's profile");
    return;
  }
  kestrune::HIDRemoteMonitor& monitorOfRemote = *monitor;
  auto& session = static_cast<lumaro::platform::SimInputSession&>(*application.host().inputEvents);
  ReturnKeyWatch watch;
  session.whenPosted([&watch](const InputEvent& event) { watch(event); });
  const auto stamp = [&queue] {
    return static_cast<std::uint64_t>(lumaro::sinceOrigin(queue.clock().uptime()).count());
  };

  std::vector<double> costs;
  costs.reserve(kClicks);
  bool everyClickPosted = true;
  for (auto _ : state) {
    coordinatorRun.run(
        lumaro::fromMilliseconds(50));  // between clicks: the coordinator's own timers
    const int upsBefore = watch.ups;
    Clock::time_point begin = Clock::now();
    monitorOfRemote.process({kOkUsage}, stamp());
    queue.runDue();
    Clock::duration cost = Clock::now() - begin;
    queue.advance(lumaro::fromMilliseconds(80));  // the hold
    begin = Clock::now();
    monitorOfRemote.process({}, stamp());
    queue.runDue();
    cost += Clock::now() - begin;
    queue.advance(lumaro::fromMilliseconds(kDoubleClickMilliseconds - 1));
    everyClickPosted = everyClickPosted && watch.ups == upsBefore;
    begin = Clock::now();
    queue.advance(lumaro::fromMilliseconds(1));  // the double-click window closes
    everyClickPosted = everyClickPosted && watch.ups == upsBefore + 1;
    costs.push_back(microseconds(cost + (watch.upAt - begin)));
  }
  session.whenPosted({});
  model.reset();
  if (!everyClickPosted) {
    state.SkipWithError("a click's Return key was not posted as its double-click window closed");
    return;
  }
  lumaro::bench::recordLatencyFigures(state, costs);
}

BENCHMARK(okClickToReturnKey)->Iterations(kClicks)->Unit(benchmark::kMicrosecond);

// The floor: the Return key's down and up made and posted at the session, nothing else.
void returnKeyPostedDirectly(benchmark::State& state) {
  lumaro::platform::SimInputSession session;
  ReturnKeyWatch watch;
  session.whenPosted([&watch](const InputEvent& event) { watch(event); });
  std::vector<double> costs;
  costs.reserve(kClicks);
  for (auto _ : state) {
    const Clock::time_point begin = Clock::now();
    for (const bool down : {true, false}) {
      const auto source = session.createSource(lumaro::platform::EventSourceState::hidSystemState);
      auto event =
          source ? session.createKeyboardEvent(&*source, kReturnKeyCode, down) : std::nullopt;
      if (event) {
        session.post(lumaro::platform::EventTapLocation::hid, *event);
      }
    }
    costs.push_back(microseconds(watch.upAt - begin));
  }
  if (watch.ups != static_cast<int>(costs.size())) {
    state.SkipWithError("the session did not take every Return key");
    return;
  }
  lumaro::bench::recordLatencyFigures(state, costs);
}

BENCHMARK(returnKeyPostedDirectly)->Iterations(kClicks)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  lumaro::bench::RepetitionReporter reporter;
  if (!lumaro::bench::runRepeated(argc, argv, reporter)) {
    return 1;
  }
  lumaro::bench::printLatencyFigures(reporter, "okClickToReturnKey",
                                     "OK click through the coordinator to the Return key",
                                     kRoadBudgetMicroseconds);
  const lumaro::bench::Spread floorP50 = reporter.spread("returnKeyPostedDirectly", "p50_us");
  const lumaro::bench::Spread floorP99 = reporter.spread("returnKeyPostedDirectly", "p99_us");
  if (floorP99.count == 0) {
    return 0;
  }
  std::printf("Return key posted directly (the floor): p50 %s us, p99 %s us\n",
              lumaro::bench::spreadText(floorP50, "%.2f").c_str(),
              lumaro::bench::spreadText(floorP99, "%.2f").c_str());
  const lumaro::bench::Spread roadP50 = reporter.spread("okClickToReturnKey", "p50_us");
  const lumaro::bench::Spread roadP99 = reporter.spread("okClickToReturnKey", "p99_us");
  if (roadP99.count != 0 && floorP50.median > 0 && floorP99.median > 0) {
    std::printf("OK click / direct post: p50 %.1fx, p99 %.1fx\n", roadP50.median / floorP50.median,
                roadP99.median / floorP99.median);
  }
  return 0;
}
