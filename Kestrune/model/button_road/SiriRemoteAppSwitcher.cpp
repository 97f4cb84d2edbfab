#include "Kestrune/model/button_road/SiriRemoteAppSwitcher.h"

#include <algorithm>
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
#include "Kestrune/keyboard_output/KeyboardKeyPosters.h"
#include "Kestrune/keyboard_output/WindowVisibility.h"
#include "Kestrune/model/AppleRemoteAppSwitcherOutcome.h"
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

SiriRemoteAppSwitcher::SiriRemoteAppSwitcher(Services services)
    : mainQueue_(services.mainQueue),
      workspace_(services.workspace),
      accessibility_(services.accessibility),
      windowList_(services.windowList),
      queued_(services.mainQueue) {
  // The session belongs to the switcher: its lines name the switcher's operation.
  class OperationEdgeLog final : public AppSwitcherSession::EdgeLog {
   public:
    explicit OperationEdgeLog(const SiriRemoteAppSwitcher& switcher) : switcher_(switcher) {}
    void write(std::string_view line) override {
      const auto& operationID = switcher_.operationID_;
      lumaro::writeLog("APPLE REMOTE APP SWITCHER EVENT operation_id=" +
                       (operationID ? std::to_string(*operationID) : std::string("none")) + " " +
                       std::string(line));
    }

   private:
    const SiriRemoteAppSwitcher& switcher_;
  };
  session_ = std::make_unique<AppSwitcherSession>(
      [&events = services.inputEvents](std::uint16_t keyCode, bool keyDown, std::uint64_t flags) {
        return postKeyState(events, keyCode, keyDown, flags);
      },
      mainQueue_, services.pause, std::make_unique<OperationEdgeLog>(*this));
}

SiriRemoteAppSwitcher::~SiriRemoteAppSwitcher() = default;

bool SiriRemoteAppSwitcher::isActive() const {
  return session_->isActive();
}

void SiriRemoteAppSwitcher::open(const std::optional<lumaro::Uuid>& profileID,
                                 std::optional<std::string> origin) {
  resetDiagnostics();
  operationID_ = ++operationCounter_;
  profileID_ = profileID;
  startedUptime_ = mainQueue_.clock().uptime();
  originBundleIdentifier_ = std::move(origin);
}

void SiriRemoteAppSwitcher::countTab() {
  ++tabCount_;
}

std::string SiriRemoteAppSwitcher::summary() const {
  std::int64_t elapsed = 0;
  if (startedUptime_) {
    elapsed = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            mainQueue_.clock().uptime() - *startedUptime_)
                                            .count());
  }
  return "tab_count=" + std::to_string(tabCount_) +
         " touch_navigation_steps=" + std::to_string(touchNavigationSteps_) +
         " button_left_count=" + std::to_string(buttonLeftCount_) +
         " button_right_count=" + std::to_string(buttonRightCount_) +
         " touch_confirmation_count=" + std::to_string(touchConfirmationCount_) +
         " button_confirmation_count=" + std::to_string(buttonConfirmationCount_) +
         " elapsed_ms=" + std::to_string(elapsed);
}

void SiriRemoteAppSwitcher::resetDiagnostics() {
  profileID_.reset();
  operationID_.reset();
  startedUptime_.reset();
  originBundleIdentifier_.reset();
  tabCount_ = 0;
  touchNavigationSteps_ = 0;
  buttonLeftCount_ = 0;
  buttonRightCount_ = 0;
  touchConfirmationCount_ = 0;
  buttonConfirmationCount_ = 0;
}

void SiriRemoteAppSwitcher::finish(std::string_view reason, bool confirmed) {
  const std::optional<std::string> operationID =
      operationID_ ? std::optional(std::to_string(*operationID_)) : std::nullopt;
  const std::string origin = originBundleIdentifier_.value_or("unknown");
  const std::string summaryText = summary();
  AppSwitcherSession& session = *session_;
  const bool activeBefore = session.isActive();

  finishing_.emit();

  const bool commandRelease = activeBefore ? session.dismiss(false) : true;
  const std::string current = frontmostBundleOrUnknown(workspace_);
  const std::string activity = " is_active_before=" + switcherFlag(activeBefore) +
                               " is_active_after=" + switcherFlag(session.isActive()) +
                               " command_release=" + switcherFlag(commandRelease);
  if (operationID) {
    lumaro::writeLog("APPLE REMOTE APP SWITCHER operation_id=" + *operationID +
                     " phase=ended reason=" + std::string(reason) + " confirmed=" +
                     switcherFlag(confirmed) + " origin=" + switcherBundleText(origin) +
                     " current=" + switcherBundleText(current) + activity + " " + summaryText);
    if (confirmed) {
      queued_.post([this, operationID = *operationID, origin, summaryText] {
        scheduleVisibilityProbe(operationID, origin, summaryText, 0, std::nullopt);
      });
    } else {
      lumaro::writeLog("APPLE REMOTE APP SWITCHER operation_id=" + *operationID +
                       " phase=terminal terminal_result=" +
                       appleRemoteAppSwitcherTerminalResult(reason, commandRelease) +
                       " reason=" + std::string(reason) + " " + summaryText);
    }
  } else {
    lumaro::writeLog(
        "APPLE REMOTE APP SWITCHER operation_id=none phase=finish_ignored "
        "result=no_active_operation reason=" +
        std::string(reason) + activity);
  }
  resetDiagnostics();
}

void SiriRemoteAppSwitcher::scheduleVisibilityProbe(
    const std::string& operationID, const std::string& origin, const std::string& summary,
    std::size_t probeIndex, std::optional<std::string> targetBundleIdentifier) {
  const std::string frontmost = frontmostBundleOrUnknown(workspace_);
  const std::optional<std::string> target =
      appleRemoteSwitcherProbeTarget(targetBundleIdentifier, origin, frontmost);
  const WindowVisibility windows(accessibility_, workspace_, windowList_);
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
    (void)queued_.postAfter(kSwitcherProbeDelays[probeIndex + 1] - kSwitcherProbeDelays[probeIndex],
                            [this, operationID, origin, summary, probeIndex, target] {
                              scheduleVisibilityProbe(operationID, origin, summary, probeIndex + 1,
                                                      target);
                            });
    return;
  }
  lumaro::writeLog(head + " phase=terminal terminal_result=" + terminal +
                   " target_bundle=" + targetText +
                   " frontmost_bundle=" + switcherBundleText(frontmost) + " " + summary);
}

}  // namespace kestrune
