// Fuzzes a started HID remote monitor on the simulated host with arbitrary sequences of remotes
// coming and going and their reports (ids, bytes, lengths, silent device paths, gaps in time).
// Everything runs on the virtual main queue, without a report thread, so a run is
// deterministic. After stop() nothing may be pressed, latched or scheduled: advancing the clock
// a long way afterwards performs, arms and logs nothing.
//
// The settings store, which the monitor only reads, is loaded once per process
// (fuzz/FuzzSettingsStore.h); every input gets a new simulated host, queue and monitor over it.

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/keyboard_output/AppSwitcherSession.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzSettingsStore.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/FuzzWorkspace.h"
#include "tests/support/hid_monitor/HIDMonitorHarness.h"

namespace {

// The store every input's monitor reads, with custom mappings on.
lumaro::fuzz::FuzzSettingsStore& sequenceFuzzStore() {
  // Never destroyed: it outlives every input, and the process ends right after the last.
  static auto* workspace = new lumaro::fuzz::FuzzWorkspace();
  static auto* store = new lumaro::fuzz::FuzzSettingsStore(
      *workspace,
      [](kestrune::AppSettings& settings) { settings.preferences().customMappingEnabled = true; });
  return *store;
}

// The harness's host with permissions granted; its fake coordinator performs every action.
struct SequenceFuzzRun {
  kestrune::test::HIDMonitorHarness harness{sequenceFuzzStore().settings()};
  std::unique_ptr<kestrune::HIDRemoteMonitor> monitor;

  SequenceFuzzRun() {
    kestrune::HIDReportRunLoop::ThreadHooks threadHooks;
    threadHooks.threadAvailable = [] { return false; };
    // Every press belongs to one profile, so bindings and gestures run.
    harness.listener.onButtonPressed = [](auto, const std::string&, kestrune::RemoteButton) {
      return std::optional(
          kestrune::HIDRemoteMonitorListener::PressAnswer{kestrune::test::profileUuid(1), true});
    };
    monitor = std::make_unique<kestrune::HIDRemoteMonitor>(
        harness.dependencies(), harness.services(), harness.listener, std::move(threadHooks));
  }
};

}  // namespace

LUMARO_FUZZ_TARGET(hid_monitor_report_sequence)(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::FuzzBytes bytes(data, size);
  // Once the run is gone, however the input ends, the next one finds the settings as loaded.
  struct RestoreSettings {
    ~RestoreSettings() { sequenceFuzzStore().restoreAfterInput(); }
  } restoreSettings;
  SequenceFuzzRun run;
  auto& harness = run.harness;
  harness.hid.setDeviceReportCallbacksSupported((bytes.next() & 1) == 0);
  run.monitor->start(true, std::nullopt, false);

  std::vector<std::shared_ptr<lumaro::platform::HidDevice>> remotes;
  int steps = 0;
  while (!bytes.done() && ++steps < 512) {
    const std::uint8_t op = bytes.next();
    switch (op % 6) {
      case 0:
        if (remotes.size() < 4) {
          const std::uint8_t serial = bytes.next();
          auto properties = kestrune::test::xiaomiRemoteProperties(
              serial % 5 == 0 ? "" : "XM-" + std::to_string(serial % 3), bytes.next() % 4);
          remotes.push_back(harness.hid.attachRemote(std::move(properties)));
        }
        break;
      case 1:
      case 2: {
        if (remotes.empty()) {
          break;
        }
        const auto& remote = remotes[bytes.next() % remotes.size()];
        const std::uint32_t reportID = bytes.next() % 3;
        std::vector<std::uint8_t> report(bytes.next() % 10);
        for (auto& byte : report) {
          byte = bytes.next();
        }
        harness.hid.simulateReport(remote, reportID, std::move(report), bytes.next());
        break;
      }
      case 3: {
        // Gaps from a millisecond to a little over a window of ten seconds.
        const std::uint8_t gap = bytes.next();
        harness.queue.advance(gap == 0xFF ? lumaro::fromMilliseconds(10'001)
                                          : lumaro::fromMilliseconds(gap * 8));
        break;
      }
      case 4:
        if (!remotes.empty()) {
          const std::size_t index = bytes.next() % remotes.size();
          harness.hid.removeRemote(remotes[index]);
          remotes.erase(remotes.begin() + static_cast<std::ptrdiff_t>(index));
        }
        break;
      case 5:
        if (!remotes.empty()) {
          harness.hid.silenceDevicePath(remotes[bytes.next() % remotes.size()],
                                        (bytes.next() & 1) != 0);
        }
        break;
    }
    harness.queue.runDue();
  }

  run.monitor->stop();
  harness.queue.runDue();
  const auto& state = run.monitor->buttonState();
  if (!state.activeUsages.empty() || !state.nonRepeatablePressedButtons.empty() ||
      !state.repeatTimers.empty() || !state.nonRepeatableReleaseTimers.empty() ||
      !state.nativePassthroughUsages.empty() ||
      !run.monitor->buttonInteractions().buttonsWithInteraction().empty()) {
    std::abort();
  }
  const std::size_t performedAtStop = harness.actions.performed.size();
  const std::size_t callsAtStop = harness.suppressor.callCount();
  // Only the lines from here on are read: the run's own are let go rather than copied.
  harness.log.clear();
  // A switcher confirmed just before the stop still holds Option: its release is the one thing
  // that may follow, and it only lets keys go.
  const bool releasePending = run.monitor->appSwitcherSession().hasPendingRelease();
  harness.queue.advance(lumaro::fromSeconds(600));
  if (harness.actions.performed.size() != performedAtStop ||
      harness.suppressor.callCount() != callsAtStop ||
      run.monitor->appSwitcherSession().hasPendingRelease()) {
    std::abort();
  }
  for (const std::string_view line : harness.log.lines()) {
    if (!releasePending || !line.starts_with("HID APP SWITCHER EVENT role=") ||
        !line.contains(" edge=up ")) {
      std::abort();
    }
  }
  return 0;
}
