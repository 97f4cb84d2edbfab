#pragma once

// A HID remote monitor on the simulated host for the monitor's tests: virtual main queue and
// timers, the scripted HID layer, the host's services over the simulated desktop, a fake
// coordinator and native keys, a key suppressor that records its calls and a permission poll
// whose answers the test gives. The monitor logs its diagnostic lines through the process-wide
// log, which the harness captures. Main-queue work runs only when the test drives the queue.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/hid/RuntimePermissionPoll.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorHost.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/events/sim/SimGlobalEventMonitor.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "Platform/window_list/sim/SimWindowList.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/hid_monitor/FakeHIDMonitorServices.h"
#include "tests/support/hid_monitor/HIDMonitorDependencies.h"
#include "tests/support/hid_monitor/RecordingEventSuppressor.h"
#include "tests/support/hid_monitor/ScriptedHIDMonitorListener.h"
#include "tests/support/keyboard_output/VirtualThreadPause.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune::test {

inline lumaro::platform::HidDeviceProperties xiaomiRemoteProperties(std::string serial,
                                                                    std::int64_t location = 42) {
  lumaro::platform::HidDeviceProperties properties;
  properties.properties.emplace("VendorID", std::int64_t{0x2717});
  properties.properties.emplace("ProductID", std::int64_t{0x32B8});
  properties.properties.emplace("SerialNumber", std::move(serial));
  properties.properties.emplace("LocationID", location);
  return properties;
}

class HIDMonitorHarness {
 public:
  HIDMonitorHarness() : ownedSettings_(domain.load()), settings(ownedSettings_.get()) {
    settings->preferences().customMappingEnabled = true;
  }
  // A harness over a settings store loaded elsewhere, as it stands; the store outlives it.
  explicit HIDMonitorHarness(AppSettings& shared) : settings(&shared) {}
  // A harness whose monitors reach another HID layer (a Linux backend), which outlives it.
  explicit HIDMonitorHarness(lumaro::platform::HidManagerSystem& hidSystem)
      : hidLayer_(&hidSystem), ownedSettings_(domain.load()), settings(ownedSettings_.get()) {
    settings->preferences().customMappingEnabled = true;
  }

  HIDRemoteMonitorPlatform platform() {
    return {
        .hid = hidLayer(),
        .accessibility = accessibility,
        .workspace = workspace,
        .windowList = windowList,
        .events = events,
        .fileExists = [this](const std::filesystem::path& path) { return existing.contains(path); },
        .globalEvents = globalEvents,
        .pause = switcherPause};
  }

  // A monitor bound to no profile; `reportThread` false leaves it without a report thread, so
  // that everything runs on the virtual main queue.
  std::unique_ptr<HIDRemoteMonitor> makeMonitor(bool reportThread,
                                                HIDReportRunLoop::ThreadHooks threadHooks = {}) {
    if (!reportThread) {
      threadHooks.loopAvailable = [](std::uint64_t) { return false; };
    }
    return std::make_unique<HIDRemoteMonitor>(dependencies(), services(), listener,
                                              std::move(threadHooks));
  }

  // The host's services with the fake coordinator's handlers and native keys.
  HIDRemoteMonitorServices services() { return host.services(actions, nativeKeys); }

  // The monitor's dependencies over this host's parts (HIDMonitorDependencies.h).
  HIDRemoteMonitor::Dependencies dependencies() {
    return hidMonitorDependencies({*settings, suppressor, poll, hidLayer(), accessibility, queue});
  }

  // Answers every permission query in flight.
  void answerPermissions(bool granted) {
    auto pending = std::exchange(pendingQueries, {});
    for (auto& completion : pending) {
      completion(RuntimePermissionSnapshot{granted, granted});
    }
  }

  // Runs the main queue until `done`, or at most twenty seconds of real time (a distant bound):
  // reports cross from the report thread.
  bool drainUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      queue.runDue();
      if (done()) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    queue.runDue();
    return done();
  }

  std::vector<std::string> linesStartingWith(std::string_view prefix) const {
    return log.linesStartingWith(prefix);
  }

  lumaro::ScopedLogCapture log;
  lumaro::VirtualMainQueue queue;
  // The switcher's pauses move the virtual clock on.
  test::VirtualThreadPause switcherPause{&queue.virtualClock()};
  lumaro::platform::SimHidDeviceLister lister;
  lumaro::platform::SimHidManagerSystem hid{lister};

 private:
  lumaro::platform::HidManagerSystem* hidLayer_ = nullptr;
  lumaro::platform::HidManagerSystem& hidLayer() { return hidLayer_ ? *hidLayer_ : hid; }

 public:
  lumaro::platform::SimAccessibility accessibility;
  lumaro::platform::SimWorkspace workspace;
  lumaro::platform::SimWindowList windowList{&accessibility};
  lumaro::platform::SimInputSession events;
  lumaro::platform::SimGlobalEventMonitor globalEvents{queue};
  std::set<std::filesystem::path> existing;
  HIDRemoteMonitorHost host{platform()};
  FakeHIDMonitorActionHandlers actions;
  FakeHIDMonitorNativeKeys nativeKeys;
  SettingsDomain domain;

 private:
  std::unique_ptr<AppSettings> ownedSettings_;

 public:
  AppSettings* settings;
  RecordingEventSuppressor suppressor;
  std::vector<std::function<void(RuntimePermissionSnapshot)>> pendingQueries;
  RuntimePermissionPoll poll{
      queue, [this](bool, auto completion) { pendingQueries.push_back(std::move(completion)); }};
  std::vector<std::string> statuses;
  int coordinatorCalls = 0;
  // The coordinator's side: it notes the statuses and counts the other calls.
  ScriptedHIDMonitorListener listener = [this] {
    ScriptedHIDMonitorListener made;
    made.onStatus = [this](const LocalizedMessage& status) { statuses.push_back(status.key); };
    made.onActiveButtons = [this](auto, const auto&) { ++coordinatorCalls; };
    made.onInputReset = [this](auto) { ++coordinatorCalls; };
    made.onNativeMappingVerificationFailed = [this] { ++coordinatorCalls; };
    return made;
  }();
};

}  // namespace kestrune::test
