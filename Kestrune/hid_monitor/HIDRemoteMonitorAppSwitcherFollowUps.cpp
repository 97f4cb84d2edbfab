// What the HID remote monitor does after a switcher run ends: it escapes a switcher left on
// screen, releases modifiers still held, brings back a minimised window, makes sure the chosen
// application came forward, activates the window of a single-window application, and closes or
// re-enters a window layer left over the chosen application on the next Back, Up or Down. Each
// follow-up is its own task, replaced when scheduled again and cleared when it fires.

#include "Foundation/EnumTable.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/keyboard_output/AppSwitcherSession.h"

namespace kestrune {

namespace {

constexpr std::uint64_t kFollowUpMinimizedRetryMs = 400;
constexpr std::uint64_t kFollowUpForegroundMs = 300;
constexpr std::uint64_t kFollowUpReassertMs = 400;
constexpr std::uint64_t kFollowUpPickerEntryMs = 80;

const char* followUpFlag(bool value) {
  return value ? "true" : "false";
}

}  // namespace

void HIDRemoteMonitor::runAppSwitcherConfirmationProbe() {
  appSwitcher_.confirmationProbe.reset();
  const auto frontPid = services_.system.frontmostProcessIdentifier();
  log("HID APP SWITCHER selection bundle_id=" +
      app_switcher_text::bundleField(frontmostBundleIdentifier(), "unknown") +
      " pid=" + std::to_string(frontPid.value_or(-1)));
  if (!services_.switcherReaders.selectionOnScreen()) {
    return;
  }
  // The switcher still shows a selection although the run ended: it is stuck on screen.
  const bool escaped = appSwitcherSession_->forceEscape();
  log(std::string("HID APP SWITCHER stuck_switcher escaped=") + followUpFlag(escaped));
}

void HIDRemoteMonitor::runAppSwitcherModifierWatchdog() {
  appSwitcher_.modifierWatchdog.reset();
  if (!appSwitcherSession_->hasPendingRelease()) {
    return;
  }
  const bool released = appSwitcherSession_->releaseHeldModifiers();
  log(std::string("HID APP SWITCHER watchdog released_modifiers=") + followUpFlag(released));
}

void HIDRemoteMonitor::scheduleMinimizedWindowRestore(std::uint64_t afterMilliseconds, int attempt,
                                                      std::optional<std::string> origin) {
  replaceAppSwitcherTask(
      appSwitcher_.minimizedRestoreProbe, afterMilliseconds,
      [this, attempt, origin = std::move(origin)] {
        appSwitcher_.minimizedRestoreProbe.reset();
        const auto front = frontmostBundleIdentifier();
        const auto result = services_.switcherWindows.restoreMinimizedWindow(front, origin);
        log("HID APP SWITCHER restore attempt=" + std::to_string(attempt) +
            " bundle_id=" + app_switcher_text::bundleField(front, "unknown") +
            " result=" + std::string(lumaro::toRaw(result)));
        // One retry for an application that had not come forward yet.
        if (result == MinimizedWindowRestoreResult::skippedNotFrontmost && attempt == 0) {
          scheduleMinimizedWindowRestore(kFollowUpMinimizedRetryMs, 1, origin);
        }
      });
}

void HIDRemoteMonitor::scheduleForegroundEnsure(
    const std::optional<AppSwitcherSelection>& selection) {
  if (!selection) {
    return;
  }
  replaceAppSwitcherTask(
      appSwitcher_.foregroundTask, kFollowUpForegroundMs, [this, chosen = *selection] {
        appSwitcher_.foregroundTask.reset();
        if (isAppSwitcherActive()) {
          return;
        }
        if (frontmostBundleIdentifier() == chosen.bundleIdentifier) {
          appSwitcher_.pendingLayerClose.reset();
          return;
        }
        const bool activated =
            services_.switcherWindows.activateApplication(chosen.processIdentifier);
        log("HID APP SWITCHER foreground_ensure " +
            app_switcher_text::selectionFields(chosen, "-") +
            " activated=" + followUpFlag(activated));
      });
}

void HIDRemoteMonitor::scheduleSingleWindowRestore(const AppSwitcherSelection& selection,
                                                   std::uint64_t afterMilliseconds) {
  replaceAppSwitcherTask(appSwitcher_.singleWindowTask, afterMilliseconds, [this, selection] {
    appSwitcher_.singleWindowTask.reset();
    const bool restored = services_.switcherWindows.activateWindow(selection.processIdentifier);
    log("HID APP SWITCHER single_window " + app_switcher_text::selectionFields(selection, "-") +
        " restored=" + followUpFlag(restored));
    scheduleSingleWindowReassert(selection);
  });
}

void HIDRemoteMonitor::scheduleSingleWindowReassert(const AppSwitcherSelection& selection) {
  replaceAppSwitcherTask(appSwitcher_.singleWindowTask, kFollowUpReassertMs, [this, selection] {
    appSwitcher_.singleWindowTask.reset();
    if (isAppSwitcherActive()) {
      return;
    }
    const auto frontPid = services_.system.frontmostProcessIdentifier();
    if (frontPid == selection.processIdentifier) {
      return;
    }
    const bool reasserted = services_.switcherWindows.activateWindow(selection.processIdentifier);
    log("HID APP SWITCHER single_window_reassert " +
        app_switcher_text::selectionFields(selection, "-") +
        " reasserted=" + followUpFlag(reasserted));
  });
}

void HIDRemoteMonitor::escapePendingLayer(const AppSwitcherSelection& pending) {
  appSwitcherSession_->forceEscape();
  log("HID APP SWITCHER back_escape " + app_switcher_text::selectionFields(pending, "-"));
}

bool HIDRemoteMonitor::reenterWindowPicker(RemoteButton button) {
  if (!appSwitcherSession_->advance()) {
    return false;
  }
  // Re-opened without a Dock baseline or origin: no open verification and no automatic re-open.
  startAppSwitcherLifecycle();
  armAppSwitcherTimeout();
  replaceAppSwitcherTask(appSwitcher_.pendingPickerEntry, kFollowUpPickerEntryMs, [this, button] {
    appSwitcher_.pendingPickerEntry.reset();
    AppSwitcherSession& session = *appSwitcherSession_;
    if (!session.isActive() || session.isWindowPickerActive()) {
      return;
    }
    appSwitcher_.targetApplication = services_.switcherReaders.selectedApplication();
    log("HID APP SWITCHER picker_reentered " +
        app_switcher_text::selectionFields(appSwitcher_.targetApplication, "unknown"));
    session.moveWindowSelection(button == RemoteButton::up);
    armAppSwitcherTimeout();
  });
  log("HID APP SWITCHER picker_reenter_started");
  return true;
}

}  // namespace kestrune
