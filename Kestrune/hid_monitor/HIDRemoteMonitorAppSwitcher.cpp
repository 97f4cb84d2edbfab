// The HID remote monitor's run of the system's application switcher: opening and stepping it,
// the arrows, OK and Back while it is open, the repeat of held arrows, the checks that it opened
// and that arrows move its highlight, its time-out and dismissal, and the end of the run with its
// summary line. The key edges are the switcher session's steps; what follows a run is in
// HIDRemoteMonitorAppSwitcherFollowUps.cpp.

#include <utility>
#include <variant>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/keyboard_output/AppSwitcherSession.h"

namespace kestrune {

namespace {

constexpr std::uint64_t kSwitcherTimeoutMs = 15000;
constexpr std::uint64_t kSwitcherStatePollMs = 500;
constexpr std::uint64_t kSwitcherOpenProbeMs = 320;
constexpr std::uint64_t kSwitcherArrowCheckMs = 250;
constexpr std::uint64_t kSwitcherRepeatDelayMs = 350;
constexpr std::uint64_t kSwitcherRepeatIntervalMs = 100;
constexpr std::uint64_t kSwitcherSingleWindowDirectMs = 150;
constexpr std::uint64_t kSwitcherSingleWindowConfirmMs = 200;
constexpr std::uint64_t kSwitcherConfirmationProbeMs = 300;
constexpr std::uint64_t kSwitcherMinimizedRestoreMs = 500;
constexpr std::uint64_t kSwitcherModifierWatchdogMs = 1000;
constexpr int kSwitcherMaxReopens = 3;

const char* switcherFlag(bool value) {
  return value ? "true" : "false";
}

std::string switcherRaw(RemoteButton button) {
  return std::string(lumaro::toRaw(button));
}

bool switcherIsArrow(RemoteButton button) {
  return button == RemoteButton::left || button == RemoteButton::right ||
         button == RemoteButton::up || button == RemoteButton::down;
}

}  // namespace

void HIDRemoteMonitor::makeAppSwitcherSession() {
  // The session's lines go to the monitor's log.
  class MonitorEdgeLog final : public AppSwitcherSession::EdgeLog {
   public:
    explicit MonitorEdgeLog(const HIDRemoteMonitor& monitor) : monitor_(monitor) {}
    void write(std::string_view line) override {
      monitor_.log("HID APP SWITCHER EVENT " + std::string(line));
    }

   private:
    const HIDRemoteMonitor& monitor_;
  };
  HIDMonitorSwitcherKeys& keys = services_.switcherKeys;
  appSwitcherSession_ = std::make_unique<AppSwitcherSession>(
      [&keys](std::uint16_t keyCode, bool keyDown, std::uint64_t flags) {
        return keys.postKeyState(keyCode, keyDown, flags);
      },
      dependencies_.mainQueue, keys, std::make_unique<MonitorEdgeLog>(*this));
}

bool HIDRemoteMonitor::isAppSwitcherActive() const {
  return appSwitcherSession_->isActive();
}

void HIDRemoteMonitor::replaceAppSwitcherTask(std::optional<HIDRemoteScheduledTask>& slot,
                                              std::uint64_t afterMilliseconds,
                                              std::function<void()> operation) {
  app_switcher_text::cancelTask(slot);
  slot = queued_.postAfter(hidDelay(afterMilliseconds), std::move(operation));
}

void HIDRemoteMonitor::armAppSwitcherTimeout() {
  replaceAppSwitcherTask(appSwitcher_.timeout, kSwitcherTimeoutMs, [this] {
    appSwitcher_.timeout.reset();
    if (isAppSwitcherActive()) {
      finishAppSwitcherLifecycle("timeout", false, false);
    }
  });
}

bool HIDRemoteMonitor::performAppSwitcherAction(RemoteButton button, ButtonTrigger trigger) {
  AppSwitcherSession& session = *appSwitcherSession_;
  const bool wasActive = session.isActive();
  if (!wasActive) {
    appSwitcher_.originBundleIdentifier = frontmostBundleIdentifier();
    appSwitcher_.dockWindowBaseline = services_.switcherReaders.dockWindowCount();
  }
  const bool success = session.advance();
  log("HID APP SWITCHER button=" + switcherRaw(button) +
      " trigger=" + std::string(lumaro::toRaw(trigger)) +
      " phase=" + (wasActive ? "tab" : "start") + " success=" + switcherFlag(success));
  if (success) {
    if (wasActive) {
      armAppSwitcherTimeout();
    } else {
      startAppSwitcherLifecycle();
      replaceAppSwitcherTask(appSwitcher_.openProbe, kSwitcherOpenProbeMs,
                             [this] { runAppSwitcherOpenVerification(); });
    }
  } else if (wasActive) {
    finishAppSwitcherLifecycle("tab_failed", false, false);
  } else {
    appSwitcher_.targetApplication.reset();
    appSwitcher_.pendingLayerClose.reset();
    appSwitcher_.originBundleIdentifier.reset();
  }
  return success;
}

void HIDRemoteMonitor::startAppSwitcherLifecycle() {
  armAppSwitcherTimeout();
  for (auto* slot : {&appSwitcher_.confirmationProbe, &appSwitcher_.minimizedRestoreProbe,
                     &appSwitcher_.modifierWatchdog, &appSwitcher_.singleWindowTask,
                     &appSwitcher_.foregroundTask, &appSwitcher_.pendingPickerEntry,
                     &appSwitcher_.frontmostMonitor}) {
    app_switcher_text::cancelTask(*slot);
  }
  appSwitcher_.observedOpen = false;
  appSwitcher_.reopenCount = 0;
  appSwitcher_.hasNavigated = false;
  appSwitcher_.diagnostics = {};
  installAppSwitcherDismissObserver();
  appSwitcher_.frontmostMonitor =
      queued_.scheduleRepeating(hidDelay(kSwitcherStatePollMs), hidDelay(kSwitcherStatePollMs),
                                [this] { pollAppSwitcherState(); });
}

void HIDRemoteMonitor::installAppSwitcherDismissObserver() {
  appSwitcher_.dismissObserver.reset();
  // The observer is removed when the run ends, or with the monitor: no click reaches it later.
  auto handler = [this] {
    if (isAppSwitcherActive()) {
      finishAppSwitcherLifecycle("mouse_click", false, true);
    }
  };
  if (auto remover = services_.switcherDismissObserver.install(std::move(handler))) {
    appSwitcher_.dismissObserver = lumaro::Subscription(std::move(*remover));
  }
}

void HIDRemoteMonitor::finishWithSingleWindow(AppSwitcherSelection selection,
                                              const std::string& reason,
                                              std::uint64_t afterMilliseconds) {
  appSwitcherSession_->dismiss(false);
  finishAppSwitcherLifecycle(reason, true, false);
  scheduleSingleWindowRestore(selection, afterMilliseconds);
  appSwitcher_.pendingLayerClose = selection;
}

void HIDRemoteMonitor::handleAppSwitcherControlPress(RemoteButton button, std::uint16_t usage) {
  AppSwitcherSession& session = *appSwitcherSession_;
  const auto hasSingleWindow = [this](const AppSwitcherSelection& selection) {
    return services_.switcherWindows.standardWindowCount(selection.processIdentifier) == 1;
  };
  const auto highlightedTitle = [this]() -> std::optional<std::string> {
    return services_.switcherReaders.highlightedTitle();
  };
  switch (button) {
    case RemoteButton::up:
    case RemoteButton::down: {
      if (!session.isWindowPickerActive()) {
        appSwitcher_.targetApplication = services_.switcherReaders.selectedApplication();
        log("HID APP SWITCHER target " +
            app_switcher_text::selectionFields(appSwitcher_.targetApplication, "unknown"));
        if (appSwitcher_.targetApplication && hasSingleWindow(*appSwitcher_.targetApplication)) {
          finishWithSingleWindow(*appSwitcher_.targetApplication, "single_window_direct",
                                 kSwitcherSingleWindowDirectMs);
          return;
        }
      }
      const bool moved = session.moveWindowSelection(button == RemoteButton::up);
      log("HID APP SWITCHER button=" + switcherRaw(button) +
          " phase=window_selection success=" + switcherFlag(moved));
      if (moved) {
        armAppSwitcherTimeout();
        startAppSwitcherRepeat(usage, button);
      } else {
        finishAppSwitcherLifecycle("window_selection_failed", false, false);
      }
      return;
    }
    case RemoteButton::left:
    case RemoteButton::right: {
      const bool left = button == RemoteButton::left;
      auto before = highlightedTitle();
      const bool moved = session.moveSelection(left);
      log("HID APP SWITCHER button=" + switcherRaw(button) +
          " phase=navigate success=" + switcherFlag(moved));
      if (!moved) {
        finishAppSwitcherLifecycle("navigate_failed", false, false);
        return;
      }
      armAppSwitcherTimeout();
      startAppSwitcherRepeat(usage, button);
      appSwitcher_.hasNavigated = true;
      if (!session.isWindowPickerActive()) {
        scheduleArrowNavigationCheck(std::move(before), left);
      }
      return;
    }
    case RemoteButton::ok: {
      if (session.isWindowPickerActive()) {
        if (appSwitcher_.targetApplication && hasSingleWindow(*appSwitcher_.targetApplication)) {
          finishWithSingleWindow(*appSwitcher_.targetApplication, "single_window_confirmed",
                                 kSwitcherSingleWindowConfirmMs);
          return;
        }
        if (!session.pickerHasHighlight()) {
          log("HID APP SWITCHER ok_ignored reason=no_highlight");
          armAppSwitcherTimeout();
          return;
        }
      }
      const auto target = appSwitcher_.targetApplication;
      const bool confirmed = session.confirm();
      finishAppSwitcherLifecycle(confirmed ? "confirmed" : "confirm_failed", confirmed, false);
      if (confirmed && target) {
        appSwitcher_.pendingLayerClose = target;
      }
      if (confirmed) {
        scheduleForegroundEnsure(target);
      }
      return;
    }
    case RemoteButton::back:
      finishAppSwitcherLifecycle("back", false, false);
      return;
    default:
      // Only the switcher's control buttons are routed here.
      return;
  }
}

void HIDRemoteMonitor::startAppSwitcherRepeat(std::uint16_t usage, RemoteButton button) {
  if (!switcherIsArrow(button)) {
    return;
  }
  if (auto found = buttons_.repeatTimers.find(usage); found != buttons_.repeatTimers.end()) {
    found->second.cancel();
    buttons_.repeatTimers.erase(found);
  }
  buttons_.repeatTimers[usage] = queued_.scheduleRepeating(
      hidDelay(kSwitcherRepeatDelayMs), hidDelay(kSwitcherRepeatIntervalMs),
      [this, usage, button] { runAppSwitcherRepeat(usage, button); });
}

void HIDRemoteMonitor::runAppSwitcherRepeat(std::uint16_t usage, RemoteButton button) {
  const auto stopRepeat = [this, usage] {
    if (auto found = buttons_.repeatTimers.find(usage); found != buttons_.repeatTimers.end()) {
      found->second.cancel();
      buttons_.repeatTimers.erase(found);
    }
  };
  if (!buttons_.activeUsages.contains(usage) || !isAppSwitcherActive()) {
    stopRepeat();
    return;
  }
  if (!services_.system.runtimePermissions()) {
    stopRepeat();
    releaseForRevokedPermissions();
    return;
  }
  AppSwitcherSession& session = *appSwitcherSession_;
  bool moved = false;
  if (button == RemoteButton::up || button == RemoteButton::down) {
    moved = session.moveWindowSelection(button == RemoteButton::up);
  } else {
    const bool left = button == RemoteButton::left;
    auto before = services_.switcherReaders.highlightedTitle();
    moved = session.moveSelection(left);
    if (moved) {
      appSwitcher_.hasNavigated = true;
      if (!session.isWindowPickerActive()) {
        scheduleArrowNavigationCheck(std::move(before), left);
      }
    }
  }
  if (moved) {
    appSwitcher_.diagnostics.recordRepeat(lumaro::toRaw(button));
    armAppSwitcherTimeout();
  } else {
    stopRepeat();
    finishAppSwitcherLifecycle("navigate_failed", false, false);
  }
}

void HIDRemoteMonitor::scheduleArrowNavigationCheck(std::optional<std::string> highlightBefore,
                                                    bool left) {
  replaceAppSwitcherTask(
      appSwitcher_.arrowCheck, kSwitcherArrowCheckMs,
      [this, before = std::move(highlightBefore), left] {
        appSwitcher_.arrowCheck.reset();
        if (!isAppSwitcherActive() || !before) {
          return;
        }
        auto after = services_.switcherReaders.highlightedTitle();
        if (!after) {
          return;
        }
        AppSwitcherSession& session = *appSwitcherSession_;
        if (*after != *before) {
          session.setArrowNavigationSupported(true);
          log("HID APP SWITCHER arrow_nav supported=true");
          return;
        }
        session.setArrowNavigationSupported(false);
        const bool cycled = session.cycleSelection(left);
        log(std::string("HID APP SWITCHER arrow_nav supported=false fallback_cycle=") +
            switcherFlag(cycled));
      });
}

void HIDRemoteMonitor::runAppSwitcherOpenVerification() {
  appSwitcher_.openProbe.reset();
  if (!isAppSwitcherActive()) {
    return;
  }
  const int dock = services_.switcherReaders.dockWindowCount();
  const AppSwitcherHudState hud = services_.switcherReaders.hudState();
  const int baseline = appSwitcher_.dockWindowBaseline.value_or(0);
  if (!std::holds_alternative<AppSwitcherHudVisible>(hud) && !(baseline < dock)) {
    const bool retried = appSwitcherSession_->advance();
    log(std::string("HID APP SWITCHER switcher_open retried=") + switcherFlag(retried) +
        " dock_windows=" + std::to_string(dock) + " baseline=" + std::to_string(baseline));
  }
}

void HIDRemoteMonitor::pollAppSwitcherState() {
  AppSwitcherSession& session = *appSwitcherSession_;
  if (!session.isActive() || session.isWindowPickerActive()) {
    return;
  }
  const AppSwitcherHudState hud = services_.switcherReaders.hudState();
  const int dock = services_.switcherReaders.dockWindowCount();
  const int baseline = appSwitcher_.dockWindowBaseline.value_or(-1);
  const std::string hudText = app_switcher_text::hudText(hud);
  const char* relation = dock > baseline ? "above" : dock == baseline ? "at" : "below";
  if (appSwitcher_.diagnostics.recordStatePoll(hudText + "|" + relation)) {
    log("HID APP SWITCHER switcher_state ax=" + hudText + " dock_windows=" + std::to_string(dock) +
        " baseline=" + std::to_string(baseline) +
        " front=" + app_switcher_text::bundleField(frontmostBundleIdentifier(), "-"));
  }
  if (baseline < 0) {
    return;
  }
  if (dock > baseline) {
    appSwitcher_.observedOpen = true;
    return;
  }
  if (!appSwitcher_.observedOpen) {
    return;
  }
  // The switcher collapsed by itself: open it again, only before the user navigated.
  appSwitcher_.observedOpen = false;
  if (!appSwitcher_.hasNavigated && appSwitcher_.reopenCount < kSwitcherMaxReopens) {
    ++appSwitcher_.reopenCount;
    const bool reopened = session.advance();
    log("HID APP SWITCHER switcher_reopen attempt=" + std::to_string(appSwitcher_.reopenCount) +
        " success=" + switcherFlag(reopened));
  }
}

void HIDRemoteMonitor::finishAppSwitcherLifecycle(const std::string& reason, bool confirmed,
                                                  bool switcherAlreadyDismissed) {
  app_switcher_text::cancelTask(appSwitcher_.timeout);
  app_switcher_text::cancelTask(appSwitcher_.frontmostMonitor);
  appSwitcher_.dismissObserver.reset();
  appSwitcher_.dockWindowBaseline.reset();
  if (appSwitcherSession_->isActive()) {
    appSwitcherSession_->dismiss(switcherAlreadyDismissed);
  }
  const auto& diagnostics = appSwitcher_.diagnostics;
  log("HID APP SWITCHER ended reason=" + reason + " confirmed=" + switcherFlag(confirmed) +
      " repeat_count=" + std::to_string(diagnostics.repeatCount) + " repeat_buttons=" +
      diagnostics.repeatBreakdown() + " state_polls=" + std::to_string(diagnostics.statePollCount) +
      " state_lines=" + std::to_string(diagnostics.stateLineCount));
  if (confirmed) {
    replaceAppSwitcherTask(appSwitcher_.confirmationProbe, kSwitcherConfirmationProbeMs,
                           [this] { runAppSwitcherConfirmationProbe(); });
    scheduleMinimizedWindowRestore(kSwitcherMinimizedRestoreMs, 0,
                                   appSwitcher_.originBundleIdentifier);
    replaceAppSwitcherTask(appSwitcher_.modifierWatchdog, kSwitcherModifierWatchdogMs,
                           [this] { runAppSwitcherModifierWatchdog(); });
  }
  appSwitcher_.targetApplication.reset();
  appSwitcher_.pendingLayerClose.reset();
  appSwitcher_.originBundleIdentifier.reset();
}

void HIDRemoteMonitor::resetAppSwitcherState() {
  if (appSwitcherSession_->isActive()) {
    appSwitcherSession_->dismiss(false);
    log("HID APP SWITCHER cancelled reason=input_reset");
  }
  resetAppSwitcherTimers();
}

void HIDRemoteMonitor::resetAppSwitcherTimers() {
  for (auto* slot :
       {&appSwitcher_.timeout, &appSwitcher_.frontmostMonitor, &appSwitcher_.confirmationProbe,
        &appSwitcher_.minimizedRestoreProbe, &appSwitcher_.modifierWatchdog,
        &appSwitcher_.singleWindowTask, &appSwitcher_.foregroundTask,
        &appSwitcher_.pendingPickerEntry, &appSwitcher_.arrowCheck, &appSwitcher_.openProbe}) {
    app_switcher_text::cancelTask(*slot);
  }
  appSwitcher_.dismissObserver.reset();
  appSwitcher_.dockWindowBaseline.reset();
  appSwitcher_.targetApplication.reset();
  appSwitcher_.pendingLayerClose.reset();
  appSwitcher_.originBundleIdentifier.reset();
}

}  // namespace kestrune
