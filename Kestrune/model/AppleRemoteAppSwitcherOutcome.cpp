#include "Kestrune/model/AppleRemoteAppSwitcherOutcome.h"

#include "Kestrune/keyboard_output/WindowVisibility.h"

namespace kestrune {
namespace {

// Active, shown, alive and with a window on screen; none when any of the four is unknown.
std::optional<bool> showsWindow(const ApplicationVisibilitySnapshot& snapshot) {
  if (!snapshot.processActive || !snapshot.processHidden || !snapshot.processTerminated ||
      !snapshot.onscreenWindowCount) {
    return std::nullopt;
  }
  return *snapshot.processActive && !*snapshot.processHidden && !*snapshot.processTerminated &&
         *snapshot.onscreenWindowCount >= 1;
}

std::string flagText(std::optional<bool> value) {
  if (!value) {
    return "unknown";
  }
  return *value ? "true" : "false";
}

std::string countText(std::optional<int> value) {
  return value ? std::to_string(*value) : "unknown";
}

}  // namespace

std::string appleRemoteAppSwitcherTerminalResult(std::string_view reason, bool commandReleased) {
  if (!commandReleased) {
    return "submission_failed";
  }
  if (reason == "timeout") {
    return "timed_out";
  }
  if (reason.find("failed") != std::string_view::npos) {
    return "submission_failed";
  }
  if (reason == "frontmost_changed") {
    return "diagnostic_unknown";
  }
  return "cancelled";
}

std::optional<std::string> appleRemoteSwitcherProbeTarget(
    const std::optional<std::string>& givenTarget, const std::string& origin,
    const std::string& frontmost) {
  if (givenTarget) {
    return givenTarget;
  }
  if (origin == "unknown" || frontmost == origin || frontmost == "unknown") {
    return std::nullopt;
  }
  return frontmost;
}

std::string appleRemoteSwitcherProbeResult(
    const std::optional<std::string>& target, const std::string& frontmost,
    const std::optional<ApplicationVisibilitySnapshot>& snapshot) {
  if (!target || !snapshot) {
    return "awaiting_target";
  }
  if (frontmost != *target) {
    return "frontmost_mismatch";
  }
  const auto shows = showsWindow(*snapshot);
  if (!shows) {
    return "diagnostic_unknown";
  }
  return *shows ? "visible" : "no_visible_window";
}

std::string appleRemoteSwitcherProbeTerminalResult(
    bool originKnown, const std::optional<std::string>& target, const std::string& frontmost,
    const std::optional<ApplicationVisibilitySnapshot>& snapshot) {
  if (!originKnown) {
    return "diagnostic_unknown";
  }
  if (!target) {
    return "frontmost_unchanged";
  }
  if (frontmost != *target || !snapshot) {
    return "diagnostic_unknown";
  }
  const auto shows = showsWindow(*snapshot);
  if (!shows) {
    return "diagnostic_unknown";
  }
  return *shows ? "visible_target_confirmed" : "frontmost_changed_no_visible_window";
}

std::string appleRemoteSwitcherProbeFields(
    const std::optional<ApplicationVisibilitySnapshot>& snapshot) {
  if (!snapshot) {
    return "process_active=unknown process_hidden=unknown process_terminated=unknown "
           "activation_policy=unknown ordinary_window_count=unknown "
           "onscreen_window_count=unknown visible_window_area_positive=unknown "
           "user_visible=unknown";
  }
  std::optional<bool> areaPositive;
  if (snapshot->onscreenWindowCount) {
    areaPositive = *snapshot->onscreenWindowCount >= 1;
  }
  return "process_active=" + flagText(snapshot->processActive) +
         " process_hidden=" + flagText(snapshot->processHidden) +
         " process_terminated=" + flagText(snapshot->processTerminated) + " activation_policy=" +
         (snapshot->activationPolicy.empty() ? std::string("unknown")
                                             : snapshot->activationPolicy) +
         " ordinary_window_count=" + countText(snapshot->ordinaryWindowCount) +
         " onscreen_window_count=" + countText(snapshot->onscreenWindowCount) +
         " visible_window_area_positive=" + flagText(areaPositive) +
         " user_visible=" + flagText(showsWindow(*snapshot));
}

}  // namespace kestrune
