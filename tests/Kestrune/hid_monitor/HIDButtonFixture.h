#pragma once

// A HID remote monitor bound to one profile, fed report usages directly on the virtual clock,
// over the fake services of tests/support. Everything it does lands in one timeline stamped with
// milliseconds since the start: the log ("log: "), the monitor's diagnostic lines among it
// (unmarked),
// key-suppressor arms, performed actions, holds and the coordinator callbacks. Report time stamps
// read the queue's clock, which the monitor reads too. The switcher's keys are refused unless a
// test lets them through.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/hid/RuntimePermissionPoll.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/remote_buttons/KeyboardEventSuppressor.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/hid_monitor/FakeHIDMonitorServices.h"
#include "tests/support/hid_monitor/HIDMonitorDependencies.h"
#include "tests/support/hid_monitor/MonitorDiagnosticLines.h"
#include "tests/support/hid_monitor/ScriptedHIDMonitorListener.h"
#include "tests/support/settings/SettingsStoreFixture.h"
#include "tests/support/settings/StubSettingsFeatureHooks.h"

namespace kestrune::test {

// Keyboard-page usages of the remote's buttons, and the voice key's.
namespace usage {
inline constexpr std::uint16_t ok = 0x28;
inline constexpr std::uint16_t right = 0x4F;
inline constexpr std::uint16_t left = 0x50;
inline constexpr std::uint16_t down = 0x51;
inline constexpr std::uint16_t up = 0x52;
inline constexpr std::uint16_t volumeUp = 0x80;
inline constexpr std::uint16_t tv = 0x35;
inline constexpr std::uint16_t back = 0xF1;
inline constexpr std::uint16_t f5 = 0x3E;
}  // namespace usage

inline constexpr const char* kThisApplication = "com.fernwick.k4t4t";
inline constexpr const char* kOtherApplication = "com.example.editor";

class HIDButtonFixture : public ::testing::Test,
                         public lumaro::LogSink,
                         public KeyboardEventSuppressor {
 public:
  HIDButtonFixture() {
    actions.record = [this](const std::string& line) { note(line); };
    switcherKeys.postsSucceed = false;
    system.frontmost = std::string(kOtherApplication);
    monitor = makeMonitor(profileUuid(1));
  }

  // `mainQueue` replaces the fixture's queue as the monitor's (one over the same clock, so that
  // the timeline stays on it).
  std::unique_ptr<HIDRemoteMonitor> makeMonitor(std::optional<lumaro::Uuid> profileID,
                                                lumaro::MainQueue* mainQueue = nullptr) {
    auto dependencies = hidMonitorDependencies(
        {*settings, *this, poll, hid, accessibility, mainQueue ? *mainQueue : queue});
    dependencies.profileID = profileID;
    auto made = std::make_unique<HIDRemoteMonitor>(
        std::move(dependencies),
        HIDRemoteMonitorServices{.actions = actions,
                                 .nativeKeys = nativeKeys,
                                 .system = system,
                                 .switcherKeys = switcherKeys,
                                 .switcherWindows = switcherWindows,
                                 .switcherReaders = switcherReaders,
                                 .switcherDismissObserver = switcherDismissObserver},
        listener);
    ScriptedHIDMonitorListener& callbacks = listener;
    callbacks.onStatus = [this](const LocalizedMessage& status) { note("status " + status.key); };
    callbacks.onActiveButtons = [this](auto, const std::set<RemoteButton>& buttons) {
      activeButtons = buttons;
      ++activeButtonCalls;
    };
    callbacks.onInputReset = [this](auto) { note("inputReset"); };
    callbacks.onInternalAction = [this](auto, ButtonAction action) {
      note("internal " + raw(action));
    };
    callbacks.onRuntimeButton = [this](auto, RemoteButton button, RemoteButtonPhase phase,
                                       std::int64_t) {
      return consumedEdges.contains(raw(button) + " " + raw(phase));
    };
    callbacks.claimsRuntimeButton = [this](auto, RemoteButton) { return claimsButtons; };
    return made;
  }

  template <typename T>
  static std::string raw(T value) {
    return std::string(lumaro::toRaw(value));
  }

  // The log sink: the monitor's diagnostic lines unmarked, every other line marked "log: ".
  // The permission poll's own lines stay out of it.
  void write(std::string line) override {
    if (line.starts_with("RUNTIME PERMISSION POLL")) {
      return;
    }
    note(isMonitorDiagnostic(line) ? line : "log: " + line);
  }

  // The key suppressor: arms by edge and button.
  bool start() override { return true; }
  void stop() override {}
  bool isRunning() const override { return true; }
  void arm(const std::set<RemoteNativeEvent>& events, RemoteEventEdge edge) override {
    std::string which = "?";
    for (RemoteButton button : lumaro::allCases<RemoteButton>()) {
      if (!events.empty() && nativeEvents(button) == events) {
        which = raw(button);
        break;
      }
    }
    note(std::string("arm ") + (edge == RemoteEventEdge::down ? "down " : "up ") + which);
  }
  void prearm(const std::set<RemoteNativeEvent>&) override { note("prearm"); }
  bool prearmEnabled() const override { return false; }

  std::int64_t elapsed() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(queue.clock().uptime() - start_)
        .count();
  }
  std::uint64_t nanoseconds() const {
    return static_cast<std::uint64_t>(lumaro::sinceOrigin(queue.clock().uptime()).count());
  }
  void note(const std::string& what) { timeline.push_back(std::to_string(elapsed()) + " " + what); }

  // Moves the clock to the given milliseconds since the start, running due timers.
  void at(std::int64_t milliseconds) {
    queue.advance(start_ + std::chrono::milliseconds(milliseconds) - queue.clock().uptime());
  }
  // One report at the given time with exactly these usages down.
  void report(std::int64_t milliseconds, std::set<std::uint16_t> usages) {
    at(milliseconds);
    monitor->process(usages, nanoseconds());
  }
  void bind(RemoteButton button, ButtonTrigger trigger, ConfiguredButtonAction action) {
    settings->profiles().setBaseBinding(action, button, trigger, profileUuid(1));
  }
  void bind(RemoteButton button, ButtonAction action) {
    bind(button, ButtonTrigger::singleClick, configured(action));
  }
  std::vector<std::string> linesStartingWith(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const auto& entry : timeline) {
      const auto text = entry.substr(entry.find(' ') + 1);
      if (text.starts_with(prefix)) {
        found.push_back(entry);
      }
    }
    return found;
  }

  lumaro::VirtualMainQueue queue;
  lumaro::MonotonicTime start_ = queue.clock().uptime();
  lumaro::platform::SimHidDeviceLister lister;
  lumaro::platform::SimHidManagerSystem hid{lister};
  lumaro::platform::SimAccessibility accessibility;
  SettingsDomain domain;
  // What a test's button profile answers, once installed in the settings.
  StubButtonOverrides overrides;
  std::unique_ptr<AppSettings> settings =
      domain.loadWithProfiles({remoteProfile(1)}, profileUuid(1));
  RuntimePermissionPoll poll{queue, [](bool, auto) {}};
  lumaro::ScopedLogSink logGuard{*this};

  // The monitor's services; `system` has another application frontmost.
  FakeHIDMonitorActionHandlers actions;
  FakeHIDMonitorNativeKeys nativeKeys;
  FakeHIDMonitorSystemReaders system;
  FakeHIDMonitorSwitcherKeys switcherKeys{queue.virtualClock()};
  FakeHIDMonitorSwitcherWindows switcherWindows;
  FakeHIDMonitorSwitcherReaders switcherReaders;
  FakeHIDMonitorSwitcherDismissObserver switcherDismissObserver{queue};

  bool claimsButtons = false;
  std::set<std::string> consumedEdges;  // "<button> <phase>" that onRuntimeButton takes

  std::vector<std::string> timeline;
  std::set<RemoteButton> activeButtons;
  int activeButtonCalls = 0;
  ScriptedHIDMonitorListener listener;
  std::unique_ptr<HIDRemoteMonitor> monitor;
};

}  // namespace kestrune::test
