#pragma once

// How a Siri Remote application switcher ended, as its log lines tell it: the terminal result of
// a finish, and what each visibility probe after a confirmed finish concludes from the front
// application and the target's visibility snapshot. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

struct ApplicationVisibilitySnapshot;

// The terminal result of a finish that was not confirmed: "submission_failed" when Command was
// not released or the reason names a failure, "timed_out", "diagnostic_unknown" for a front
// change, else "cancelled".
std::string appleRemoteAppSwitcherTerminalResult(std::string_view reason, bool commandReleased);

// The application a probe checks: the one given, else the front one once it differs from a known
// origin; none while the front has not moved.
std::optional<std::string> appleRemoteSwitcherProbeTarget(
    const std::optional<std::string>& givenTarget, const std::string& origin,
    const std::string& frontmost);

// A probe's result: "awaiting_target", "frontmost_mismatch", "diagnostic_unknown", "visible" or
// "no_visible_window". The snapshot is the target's (none without a target).
std::string appleRemoteSwitcherProbeResult(const std::optional<std::string>& target,
                                           const std::string& frontmost,
                                           const std::optional<ApplicationVisibilitySnapshot>&);

// The terminal result of the last probe.
std::string appleRemoteSwitcherProbeTerminalResult(
    bool originKnown, const std::optional<std::string>& target, const std::string& frontmost,
    const std::optional<ApplicationVisibilitySnapshot>& snapshot);

// The snapshot's fields of a probe line, from "process_active=" to "user_visible=".
std::string appleRemoteSwitcherProbeFields(
    const std::optional<ApplicationVisibilitySnapshot>& snapshot);

}  // namespace kestrune
