// Fuzzes a started Chromecast HID monitor on the simulated HID layer and the virtual main queue
// with sequences of remotes of each layout coming and going, their reports (any ID, length and
// bytes), mapping switches, learning sessions, access changes, restarts and gaps in time. Edges
// are numbered one by one, a control begins only when it is not held and ends only when it is,
// nothing begins while a control is learned, native input is neutralised only while the monitor
// is open, the remote present and mapping or learning; once stopped nothing is held, the remote
// is absent and destroying the monitor leaves nothing to run. Only the first 384 bytes count.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/chromecast_driver/K4T4THIDMonitor.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzTarget.h"
#include "tests/support/chromecast_driver/K4T4THIDMonitorHost.h"

namespace {

using kestrune::ChromecastRemoteControl;
using kestrune::ChromecastRemoteControlEvent;
using kestrune::ChromecastRemoteControlPhase;
using kestrune::K4T4THIDMonitor;

constexpr std::size_t kMonitorFuzzMaximumInput = 384;

void monitorFuzzCheck(bool condition) {
  if (!condition)
    std::abort();
}

// One of three remotes, each Jieli, A0 or of unknown layout.
lumaro::platform::HidDeviceProperties monitorFuzzRemote(std::uint8_t pick) {
  const std::string serial = "remote-" + std::to_string(pick % 3);
  switch ((pick >> 2) % 3) {
    case 0:
      return kestrune::test::chromecastRemoteProperties(serial, "Zhuhai Jieli");
    case 1:
      return kestrune::test::chromecastRemoteProperties(serial, std::nullopt, "A0");
    default:
      return kestrune::test::chromecastRemoteProperties(serial, std::nullopt);
  }
}

struct MonitorFuzzRun final : kestrune::ChromecastNativeInput {
  kestrune::test::K4T4THIDMonitorHost host;
  lumaro::VirtualMainQueue& queue = host.queue;
  lumaro::platform::SimHidManagerSystem& hid = host.hid;
  std::unique_ptr<K4T4THIDMonitor> monitor;
  std::vector<std::shared_ptr<lumaro::platform::HidDevice>> remotes;
  std::set<ChromecastRemoteControl> held;
  std::int64_t sequence = 0;
  bool present = false;
  bool prepareAnswer = true;
  // Declared last: they end first, so the monitor's last edges on its way down reach nobody.
  std::vector<lumaro::Subscription> subscriptions;

  MonitorFuzzRun() {
    monitor = std::make_unique<K4T4THIDMonitor>(host.defaults, hid, queue, *this);
    subscriptions.push_back(
        monitor->controlEvent().connect([this](const ChromecastRemoteControlEvent& event) {
          monitorFuzzCheck(event.sequence == ++sequence);
          if (event.phase == ChromecastRemoteControlPhase::began) {
            monitorFuzzCheck(!monitor->learning());
            monitorFuzzCheck(held.insert(event.control).second);
            monitorFuzzCheck(!event.cancellationReason);
          } else {
            monitorFuzzCheck(held.erase(event.control) == 1);
            monitorFuzzCheck(event.cancellationReason.has_value() ==
                             (event.phase == ChromecastRemoteControlPhase::cancelled));
          }
        }));
    subscriptions.push_back(monitor->presenceChanged().connect([this](bool value) {
      monitorFuzzCheck(value != present);
      present = value;
    }));
  }

  bool prepareNativeInput(const std::vector<std::uint64_t>&) override {
    monitorFuzzCheck(monitor->opened() && monitor->isPresent() &&
                     (monitor->enabled() || monitor->learning()));
    return prepareAnswer;
  }
  void restoreNativeInput() override {}

  void checkHeld() const {
    monitorFuzzCheck(monitor->pressed().size() == held.size());
    for (const auto control : monitor->pressed())
      monitorFuzzCheck(held.contains(control));
    monitorFuzzCheck(present == monitor->isPresent());
    if (!monitor->opened() || !monitor->isPresent())
      monitorFuzzCheck(!monitor->isNativeMappingPrepared());
  }

  void checkStopped() const {
    monitorFuzzCheck(held.empty() && !present && !monitor->isNativeMappingPrepared());
    monitorFuzzCheck(!monitor->learning());
  }
};

}  // namespace

LUMARO_FUZZ_TARGET(k4t4t_hid_monitor)(const std::uint8_t* data, std::size_t size) {
  // Longer sequences find nothing shorter ones cannot, and would slow every run down.
  lumaro::fuzz::FuzzBytes bytes(data, std::min(size, kMonitorFuzzMaximumInput));
  MonitorFuzzRun run;
  run.monitor->start();
  while (!bytes.done()) {
    const std::uint8_t step = bytes.next();
    const std::uint8_t argument = bytes.next();
    switch (step % 8) {
      case 0:
        if (run.remotes.size() < 4)
          run.remotes.push_back(run.hid.attachRemote(monitorFuzzRemote(argument)));
        break;
      case 1:
        if (!run.remotes.empty()) {
          const std::size_t index = argument % run.remotes.size();
          run.hid.removeRemote(run.remotes[index]);
          run.remotes.erase(run.remotes.begin() + static_cast<std::ptrdiff_t>(index));
        }
        break;
      case 2:
      case 3:
        if (!run.remotes.empty()) {
          const auto& remote = run.remotes[argument % run.remotes.size()];
          const std::uint32_t reportID = (argument >> 2) % 4;
          const std::uint8_t length = bytes.next();
          const auto report = bytes.take(length > 200 ? 64 + length % 2 : length % 12);
          run.hid.simulateReport(remote, reportID, {report.begin(), report.end()}, 0);
        }
        break;
      case 4:
        run.monitor->setMappingEnabled(argument & 1);
        run.prepareAnswer = (argument & 2) == 0;
        break;
      case 5:
        run.monitor->beginLearning(lumaro::allCases<ChromecastRemoteControl>()[argument % 14]);
        break;
      case 6:
        run.hid.setListenAccess(static_cast<lumaro::platform::HidListenAccess>(argument % 3));
        if (argument & 4)
          run.hid.failNextManagerOpen(lumaro::platform::kHidNotPermitted);
        run.monitor->refreshAccess();
        break;
      default:
        if (argument & 1) {
          run.monitor->stop();
          run.checkStopped();
          run.monitor->start();
        } else {
          run.queue.advance(std::chrono::milliseconds(argument) * 100);
        }
        break;
    }
    run.queue.runDue();
    run.checkHeld();
  }
  run.monitor->stop();
  run.checkStopped();
  for (const auto& remote : run.remotes)
    run.hid.simulateReport(remote, 2, {0x41, 0x00, 0x00}, 0);
  run.monitor.reset();
  run.queue.advance(std::chrono::seconds(60));
  monitorFuzzCheck(run.held.empty() && !run.present);
  return 0;
}
