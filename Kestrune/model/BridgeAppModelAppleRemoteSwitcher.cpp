// The coordinator's own Siri Remote application switcher: its finish, the one-line summary of
// its counters, their reset, and the visibility probes that follow a confirmed finish. Main
// queue only.

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/keyboard_output/AppSwitcherSession.h"
#include "Kestrune/keyboard_output/WindowVisibility.h"
#include "Kestrune/model/AppleRemoteAppSwitcherOutcome.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/state/SiriRemoteState.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {
namespace {

// When each probe runs after a confirmed finish, counted from the finish.
constexpr std::array<std::chrono::milliseconds, 4> kSwitcherProbeDelays{
    std::chrono::milliseconds(0), std::chrono::milliseconds(150), std::chrono::milliseconds(500),
    std::chrono::milliseconds(1000)};

std::string switcherFlag(bool value) {
  return value ? "true" : "false";
}

// Another application's identifier as a log line may print it.
std::string switcherBundleText(const std::string& bundleIdentifier) {
  return logtext::stableToken(bundleIdentifier);
}

std::string frontmostBundleOrUnknown(const lumaro::platform::Workspace& workspace) {
  const auto front = workspace.frontmostApplication();
  if (!front || !front->bundleIdentifier) {
    return "unknown";
  }
  return *front->bundleIdentifier;
}

}  // namespace

std::string BridgeAppModel::appleRemoteAppSwitcherSummary() const {
  const SiriRemoteState& state = *siriRemote_;
  std::int64_t elapsed = 0;
  if (state.appleRemoteAppSwitcherStartedUptime) {
    elapsed =
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                      clock_.uptime() - *state.appleRemoteAppSwitcherStartedUptime)
                                      .count());
  }
  return "tab_count=" + std::to_string(state.appleRemoteAppSwitcherTabCount) +
         " touch_navigation_steps=" +
         std::to_string(state.appleRemoteAppSwitcherTouchNavigationSteps) +
         " button_left_count=" + std::to_string(state.appleRemoteAppSwitcherButtonLeftCount) +
         " button_right_count=" + std::to_string(state.appleRemoteAppSwitcherButtonRightCount) +
         " touch_confirmation_count=" +
         std::to_string(state.appleRemoteAppSwitcherTouchConfirmationCount) +
         " button_confirmation_count=" +
         std::to_string(state.appleRemoteAppSwitcherButtonConfirmationCount) +
         " elapsed_ms=" + std::to_string(elapsed);
}

void BridgeAppModel::resetAppleRemoteAppSwitcherDiagnostics() {
  SiriRemoteState& state = *siriRemote_;
  state.appleRemoteAppSwitcherProfileID.reset();
  state.appleRemoteAppSwitcherOperationID.reset();
  state.appleRemoteAppSwitcherStartedUptime.reset();
  state.appleRemoteAppSwitcherOriginBundleIdentifier.reset();
  state.appleRemoteAppSwitcherTabCount = 0;
  state.appleRemoteAppSwitcherTouchNavigationSteps = 0;
  state.appleRemoteAppSwitcherButtonLeftCount = 0;
  state.appleRemoteAppSwitcherButtonRightCount = 0;
  state.appleRemoteAppSwitcherTouchConfirmationCount = 0;
  state.appleRemoteAppSwitcherButtonConfirmationCount = 0;
}

void BridgeAppModel::finishAppleRemoteAppSwitcher(std::string_view reason, bool confirmed) {
  SiriRemoteState& state = *siriRemote_;
  const std::optional<std::string> operationID =
      state.appleRemoteAppSwitcherOperationID
          ? std::optional(std::to_string(*state.appleRemoteAppSwitcherOperationID))
          : std::nullopt;
  const std::string origin = state.appleRemoteAppSwitcherOriginBundleIdentifier.value_or("unknown");
  const std::string summary = appleRemoteAppSwitcherSummary();
  AppSwitcherSession& session = *appleRemoteAppSwitcherSession_;
  const bool activeBefore = session.isActive();

  state.appleRemoteAppSwitcherTimeout.cancel();
  state.appleRemoteAppSwitcherFrontmostMonitor.cancel();
  state.appleRemoteCircularNavigation.pendingPixels = 0;
  (void)siriRemoteFeature();

  const bool commandRelease = activeBefore ? session.dismiss(false) : true;
  const std::string current = frontmostBundleOrUnknown(dependencies_.platform.workspace);
  const std::string activity = " is_active_before=" + switcherFlag(activeBefore) +
                               " is_active_after=" + switcherFlag(session.isActive()) +
                               " command_release=" + switcherFlag(commandRelease);
  if (operationID) {
    lumaro::writeLog("APPLE REMOTE APP SWITCHER operation_id=" + *operationID +
                     " phase=ended reason=" + std::string(reason) + " confirmed=" +
                     switcherFlag(confirmed) + " origin=" + switcherBundleText(origin) +
                     " current=" + switcherBundleText(current) + activity + " " + summary);
    if (confirmed) {
      mainQueue_.post(
          [this, alive = lifetime_.watch(), operationID = *operationID, origin, summary] {
            if (alive) {
              scheduleAppleRemoteAppSwitcherVisibilityProbe(operationID, origin, summary, 0,
                                                            std::nullopt);
            }
          });
    } else {
      lumaro::writeLog("APPLE REMOTE APP SWITCHER operation_id=" + *operationID +
                       " phase=terminal terminal_result=" +
                       appleRemoteAppSwitcherTerminalResult(reason, commandRelease) +
                       " reason=" + std::string(reason) + " " + summary);
    }
  } else {
    lumaro::writeLog(
        "APPLE REMOTE APP SWITCHER operation_id=none phase=finish_ignored "
        "result=no_active_operation reason=" +
        std::string(reason) + activity);
  }
  resetAppleRemoteAppSwitcherDiagnostics();
}

void BridgeAppModel::scheduleAppleRemoteAppSwitcherVisibilityProbe(
    const std::string& operationID, const std::string& origin, const std::string& summary,
    std::size_t probeIndex, std::optional<std::string> targetBundleIdentifier) {
  const BridgeAppModelPlatform& platform = dependencies_.platform;
  const std::string frontmost = frontmostBundleOrUnknown(platform.workspace);
  const std::optional<std::string> target =
      appleRemoteSwitcherProbeTarget(targetBundleIdentifier, origin, frontmost);
  const WindowVisibility windows(platform.accessibility, platform.workspace, platform.windowList);
  std::optional<ApplicationVisibilitySnapshot> snapshot;
  if (target) {
    snapshot = windows.applicationVisibilitySnapshot(*target);
  }
  const std::string result = appleRemoteSwitcherProbeResult(target, frontmost, snapshot);
  const std::string delay = std::to_string(kSwitcherProbeDelays[probeIndex].count());
  const std::string targetText = target ? switcherBundleText(*target) : "unknown";
  const std::string head = "APPLE REMOTE APP SWITCHER operation_id=" + operationID;
  lumaro::writeLog(head + " phase=visibility_probe result=" + result + " probe_delay_ms=" + delay +
                   " origin=" + switcherBundleText(origin) + " target_bundle=" + targetText +
                   " frontmost_bundle=" + switcherBundleText(frontmost) + " " +
                   appleRemoteSwitcherProbeFields(snapshot) +
                   " diagnostic_boundary=window_content_unavailable");
  // The terminal result reads this probe's snapshot, before any restore below.
  const std::string terminal =
      appleRemoteSwitcherProbeTerminalResult(origin != "unknown", target, frontmost, snapshot);
  if (result == "no_visible_window" && probeIndex >= 2) {
    const MinimizedWindowRestoreResult restore =
        windows.restoreMinimizedWindowIfNeeded(frontmost, origin);
    lumaro::writeLog(head + " phase=minimized_restore probe_delay_ms=" + delay + " target_bundle=" +
                     targetText + " result=" + std::string(lumaro::toRaw(restore)));
  }
  if (probeIndex + 1 < kSwitcherProbeDelays.size()) {
    // A chain is not tied to an operation: a later switcher leaves it running.
    (void)mainQueue_.postAfter(
        kSwitcherProbeDelays[probeIndex + 1] - kSwitcherProbeDelays[probeIndex],
        [this, alive = lifetime_.watch(), operationID, origin, summary, probeIndex, target] {
          if (alive) {
            scheduleAppleRemoteAppSwitcherVisibilityProbe(operationID, origin, summary,
                                                          probeIndex + 1, target);
          }
        });
    return;
  }
  lumaro::writeLog(head + " phase=terminal terminal_result=" + terminal +
                   " target_bundle=" + targetText +
                   " frontmost_bundle=" + switcherBundleText(frontmost) + " " + summary);
}

}  // namespace kestrune
