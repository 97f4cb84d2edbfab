#pragma once

// One fake of each service the HID remote monitor reaches (HIDRemoteMonitorServices.h), for the
// monitor's tests and fuzz target: each answers what the test sets and writes the calls that do
// something, one line each, to `record` when a test keeps a timeline. Main queue.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitorServices.h"

namespace kestrune::test {

// Takes one line per call of a fake, when a test sets it.
using HIDServiceCallRecorder = std::function<void(const std::string& line)>;

inline void recordHIDServiceCall(const HIDServiceCallRecorder& record, const std::string& line) {
  if (record) {
    record(line);
  }
}

// The coordinator: performs, holds and answers for button profiles as told. Each performed
// action is kept; "perform <button> <trigger> <action>[ shortcut]", "beginHold <action>" and
// "endHold <reason>" are recorded.
class FakeHIDMonitorActionHandlers final : public HIDMonitorActionHandlers {
 public:
  bool performAction(RemoteButton button, ButtonTrigger trigger,
                     const ConfiguredButtonAction& configured) override {
    performed.push_back(configured);
    recordHIDServiceCall(record, "perform " + std::string(lumaro::toRaw(button)) + " " +
                                     std::string(lumaro::toRaw(trigger)) + " " +
                                     std::string(lumaro::toRaw(configured.action)) +
                                     (configured.shortcut ? " shortcut" : ""));
    return performSucceeds;
  }
  bool beginHold(const ConfiguredButtonAction& configured) override {
    recordHIDServiceCall(record, "beginHold " + std::string(lumaro::toRaw(configured.action)));
    return holdBegins;
  }
  void endHold(std::string_view reason) override {
    recordHIDServiceCall(record, "endHold " + std::string(reason));
  }
  std::optional<HoldTargetActions> holdTargets(const ProfileID&, RemoteButton) const override {
    return holdTargetAnswer;
  }
  bool performOverrideAction(const ProfileID&, RemoteButton, ButtonTrigger) override {
    return overridePerforms;
  }
  bool hasOverrideBinding(const ProfileID&, RemoteButton, ButtonTrigger) const override {
    return overrideBinding;
  }

  bool performSucceeds = true;
  bool holdBegins = true;
  // What the hold-target resolution answers for every button.
  std::optional<HoldTargetActions> holdTargetAnswer;
  bool overridePerforms = false;
  bool overrideBinding = false;
  std::vector<ConfiguredButtonAction> performed;
  HIDServiceCallRecorder record;
};

// Native keys that the test says are neutralised or not, or that nothing neutralises.
class FakeHIDMonitorNativeKeys final : public HIDMonitorNativeKeys {
 public:
  HIDNativeKeyPreparation prepare() override {
    ++preparations;
    return preparation;
  }
  void restore() override { ++restores; }

  HIDNativeKeyPreparation preparation = HIDNativeKeyPreparation::unavailable;
  int preparations = 0;
  int restores = 0;
};

// The system as the test sets it: permissions granted, nothing frontmost or running.
class FakeHIDMonitorSystemReaders final : public HIDMonitorSystemReaders {
 public:
  bool runtimePermissions() const override { return permitted; }
  std::optional<std::string> frontmostBundleIdentifier() const override { return frontmost; }
  std::optional<std::int32_t> frontmostProcessIdentifier() const override { return frontPid; }
  std::vector<std::string> runningBundleIdentifiers() const override { return running; }
  bool karabinerElementsInstalled() const override { return karabinerInstalled; }

  bool permitted = true;
  std::optional<std::string> frontmost;
  std::optional<std::int32_t> frontPid;
  std::vector<std::string> running;
  bool karabinerInstalled = false;
};

// Switcher keys whose edges are kept and recorded as "key <code> <down|up> 0x<flags>"; every
// edge is posted unless refused, and a pause moves the virtual clock on.
class FakeHIDMonitorSwitcherKeys final : public HIDMonitorSwitcherKeys {
 public:
  struct Edge {
    std::uint16_t keyCode;
    bool keyDown;
    std::uint64_t flags;
  };

  explicit FakeHIDMonitorSwitcherKeys(lumaro::VirtualClock& clock) : clock_(clock) {}

  bool postKeyState(std::uint16_t keyCode, bool keyDown, std::uint64_t flags) override {
    edges.push_back({keyCode, keyDown, flags});
    char text[64];
    std::snprintf(text, sizeof text, "key %u %s 0x%llx", static_cast<unsigned>(keyCode),
                  keyDown ? "down" : "up", static_cast<unsigned long long>(flags));
    recordHIDServiceCall(record, text);
    return postsSucceed && !refused.contains({keyCode, keyDown});
  }
  void pause(lumaro::Duration duration) override { clock_.advance(duration); }

  // How many down edges of the key were asked for.
  int downs(std::uint16_t keyCode) const {
    int count = 0;
    for (const Edge& edge : edges) {
      count += edge.keyCode == keyCode && edge.keyDown ? 1 : 0;
    }
    return count;
  }

  // False refuses every edge.
  bool postsSucceed = true;
  // The (key code, down) edges refused.
  std::set<std::pair<std::uint16_t, bool>> refused;
  std::vector<Edge> edges;
  HIDServiceCallRecorder record;

 private:
  lumaro::VirtualClock& clock_;
};

// Windows counted as the test says; activations succeed and are recorded as
// "activateWindow <pid>", "activateApplication <pid>" and
// "restoreMinimized front=<bundle|none> origin=<bundle|none>".
class FakeHIDMonitorSwitcherWindows final : public HIDMonitorSwitcherWindows {
 public:
  MinimizedWindowRestoreResult restoreMinimizedWindow(std::optional<std::string> front,
                                                      std::optional<std::string> origin) override {
    recordHIDServiceCall(record, "restoreMinimized front=" + front.value_or("none") +
                                     " origin=" + origin.value_or("none"));
    return restoreResult;
  }
  std::optional<int> standardWindowCount(std::int32_t processIdentifier) const override {
    auto found = windowCounts.find(processIdentifier);
    return found == windowCounts.end() ? std::nullopt : std::optional<int>(found->second);
  }
  bool activateWindow(std::int32_t processIdentifier) override {
    recordHIDServiceCall(record, "activateWindow " + std::to_string(processIdentifier));
    return true;
  }
  bool activateApplication(std::int32_t processIdentifier) override {
    recordHIDServiceCall(record, "activateApplication " + std::to_string(processIdentifier));
    return true;
  }

  // Standard windows by process; unreadable for the others.
  std::map<std::int32_t, int> windowCounts;
  MinimizedWindowRestoreResult restoreResult = MinimizedWindowRestoreResult::noMinimizedWindow;
  HIDServiceCallRecorder record;
};

// A switcher on screen as the test sets it; by default nothing is read.
class FakeHIDMonitorSwitcherReaders final : public HIDMonitorSwitcherReaders {
 public:
  std::optional<AppSwitcherSelection> selectedApplication() const override { return selected; }
  std::optional<AppSwitcherSelection> selectionOnScreen() const override { return onScreen; }
  AppSwitcherHudState hudState() const override { return hud; }
  std::optional<std::string> highlightedTitle() const override { return highlight(); }
  int dockWindowCount() const override { return dockWindows(); }

  std::optional<AppSwitcherSelection> selected;
  std::optional<AppSwitcherSelection> onScreen;
  AppSwitcherHudState hud = AppSwitcherHudUnreadable{};
  // Asked at each read, for a title or count that follows the test's state.
  std::function<std::optional<std::string>()> highlight = [] {
    return std::optional<std::string>();
  };
  std::function<int()> dockWindows = [] { return 0; };
};

// Mouse clicks the test makes: each installed observer's handler is posted to the queue, and
// runs when the queue does if the observer is still installed. A removal is recorded as
// "clickObserver removed".
class FakeHIDMonitorSwitcherDismissObserver final : public HIDMonitorSwitcherDismissObserver {
 public:
  explicit FakeHIDMonitorSwitcherDismissObserver(lumaro::MainQueue& queue) : queue_(queue) {}

  std::optional<Remover> install(std::function<void()> handler) override {
    if (refusesInstallation) {
      return std::nullopt;
    }
    const int identifier = nextIdentifier_++;
    handlers_->emplace(identifier, std::move(handler));
    return Remover([this, identifier] {
      recordHIDServiceCall(record, "clickObserver removed");
      handlers_->erase(identifier);
    });
  }

  void click() {
    for (const auto& [identifier, handler] : *handlers_) {
      queue_.post([weak = std::weak_ptr<Handlers>(handlers_), identifier = identifier] {
        auto handlers = weak.lock();
        if (!handlers) {
          return;
        }
        if (auto found = handlers->find(identifier); found != handlers->end()) {
          auto handler = found->second;
          handler();
        }
      });
    }
  }
  std::size_t installedCount() const { return handlers_->size(); }

  bool refusesInstallation = false;
  HIDServiceCallRecorder record;

 private:
  using Handlers = std::map<int, std::function<void()>>;

  lumaro::MainQueue& queue_;
  // Held weakly by the posted clicks, which may outlive the fake on the queue.
  std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
  int nextIdentifier_ = 0;
};

}  // namespace kestrune::test
