#include "Kestrune/keyboard_output/CmuxTerminalFocus.h"

#include <algorithm>
#include <cmath>

#include "Foundation/Log.h"
#include "Kestrune/keyboard/ModifierFlags.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

using lumaro::platform::AccessibilityValue;

constexpr std::uint16_t kCmuxKeyCodeA = 0;
constexpr std::uint16_t kCmuxKeyCodeE = 14;

}  // namespace

std::optional<int> cmuxTerminalCandidateScore(const AccessibilityTextCandidate& candidate,
                                              const std::optional<AccessibilityRect>& windowFrame) {
  if (!candidate.enabled || candidate.role != "AXTextArea") {
    return std::nullopt;
  }
  const std::string text = lumaro::platform::text::lowercased(
      candidate.identifier + " " + candidate.title + " " + candidate.description + " " +
      candidate.help + " " + candidate.placeholder + " " + candidate.context);
  if (text.find("terminal content area") == std::string::npos) {
    return std::nullopt;
  }
  int score = candidate.selectedContext && candidate.focused ? 1700
              : candidate.selectedContext                    ? 700
              : candidate.focused                            ? 1200
                                                             : 200;
  if (const auto& frame = candidate.frame) {
    const double area = std::trunc(frame->width * frame->height / 10'000);
    // An unreadable or negative size adds nothing.
    score += std::isfinite(area) ? static_cast<int>(std::clamp(area, 0.0, 100.0)) : 0;
    if (windowFrame && windowFrame->intersects(*frame)) {
      score += 100;
    }
  }
  return score;
}

std::optional<std::size_t> bestCmuxTerminalCandidateIndex(
    const std::vector<AccessibilityTextCandidate>& candidates,
    const std::optional<AccessibilityRect>& windowFrame) {
  std::optional<std::size_t> best;
  int bestScore = 0;
  for (std::size_t index = 0; index < candidates.size(); ++index) {
    const std::optional<int> score = cmuxTerminalCandidateScore(candidates[index], windowFrame);
    if (score && (!best || *score > bestScore)) {
      best = index;
      bestScore = *score;
    }
  }
  return best;
}

std::optional<std::uint16_t> cmuxFocusRecoveryShortcutKeyCode(
    const std::optional<std::string>& focusedRole,
    const std::optional<AccessibilityRect>& focusedFrame,
    const std::optional<AccessibilityRect>& terminalFrame) {
  if (focusedFrame && terminalFrame && focusedFrame->minX() >= terminalFrame->maxX()) {
    return kCmuxKeyCodeE;
  }
  if (focusedRole == "AXTextArea" || focusedRole == "AXTextField") {
    return kCmuxKeyCodeA;
  }
  return std::nullopt;
}

CmuxTerminalFocus::CmuxTerminalFocus(Dependencies dependencies)
    : accessibility_(dependencies.accessibility),
      processes_(dependencies.processes),
      environment_(std::move(dependencies.environment)) {}

void CmuxTerminalFocus::logFailure(std::string_view reason) {
  lumaro::writeLog("APP FOCUS failed bundle=" + std::string(kCmuxBundleIdentifier) +
                   " method=cmux_api reason=" + std::string(reason));
}

bool CmuxTerminalFocus::focusCmux(const std::filesystem::path& applicationURL,
                                  const std::optional<std::filesystem::path>& cliURL,
                                  const CmuxCommandRunner& runner,
                                  const std::function<bool()>& canContinue,
                                  const std::function<bool(const std::string&)>& terminalFocuser) {
  if (!canContinue()) {
    return false;
  }
  const std::optional<std::filesystem::path> tool =
      cliURL ? cliURL
             : cmuxCLIURL(applicationURL, environment_, [this](const std::filesystem::path& path) {
                 return processes_.isExecutableFile(path);
               });
  if (!tool) {
    logFailure("cli_unavailable");
    return false;
  }
  auto run = [this, &runner, &tool](const std::vector<std::string>& arguments) {
    return runner ? runner(*tool, arguments, kCmuxCommandTimeout)
                  : runCmuxCommand(processes_, *tool, arguments, kCmuxCommandTimeout);
  };

  const CmuxCommandResult current = run(cmuxCurrentSurfaceArguments());
  if (current.didTimeOut || current.exitStatus != 0) {
    logFailure(current.didTimeOut ? "current_timeout" : "current_failed");
    return false;
  }
  if (!canContinue()) {
    return false;
  }
  const std::string reply(current.standardOutput.begin(), current.standardOutput.end());
  const std::optional<std::string> surface = cmuxCurrentTerminalSurface(reply);
  if (!surface) {
    logFailure("no_current_terminal");
    return false;
  }
  const std::optional<std::vector<std::string>> focusArguments =
      cmuxFocusSurfaceArguments(*surface);
  if (!focusArguments || !canContinue()) {
    return false;
  }
  const CmuxCommandResult focused = run(*focusArguments);
  if (focused.didTimeOut || focused.exitStatus != 0) {
    logFailure(focused.didTimeOut ? "focus_timeout" : "focus_failed");
    return false;
  }
  if (!canContinue()) {
    return false;
  }
  return terminalFocuser(*surface);
}

bool CmuxTerminalFocus::focusCmuxTerminal(std::int32_t processIdentifier,
                                          const KeyPoster& keyPoster) {
  const AccessibilityElement application = accessibility_.applicationElement(processIdentifier);
  auto isFocused = [&](AccessibilityElement element) {
    return accessibilityElementIsFocused(accessibility_, element, application, true);
  };
  std::optional<AccessibilityRect> terminalFrame;
  for (AccessibilityElement window : applicationWindows(accessibility_, application)) {
    const auto matches = accessibilityTextCandidates(accessibility_, window);
    std::vector<AccessibilityTextCandidate> candidates;
    candidates.reserve(matches.size());
    for (const auto& match : matches) {
      candidates.push_back(match.snapshot);
    }
    const std::optional<std::size_t> chosen =
        bestCmuxTerminalCandidateIndex(candidates, axFrame(accessibility_, window));
    if (!chosen) {
      continue;
    }
    if (!terminalFrame) {
      terminalFrame = candidates[*chosen].frame;
    }
    const AccessibilityElement element = matches[*chosen].element;
    if (isFocused(element)) {
      return true;
    }
    (void)accessibility_.setAttributeValue(element, "AXFocused", AccessibilityValue{true});
    (void)accessibility_.setAttributeValue(application, "AXFocusedUIElement",
                                           AccessibilityValue{element});
    if (isFocused(element)) {
      return true;
    }
    (void)accessibility_.performAction(element, "AXPress");
    if (isFocused(element)) {
      return true;
    }
  }

  std::optional<std::string> focusedRole;
  std::optional<AccessibilityRect> focusedFrame;
  if (const auto focused = axElement(accessibility_, application, "AXFocusedUIElement")) {
    focusedRole = axString(accessibility_, *focused, "AXRole");
    focusedFrame = axFrame(accessibility_, *focused);
  }
  if (const auto keyCode =
          cmuxFocusRecoveryShortcutKeyCode(focusedRole, focusedFrame, terminalFrame)) {
    keyPoster(*keyCode, (ModifierFlags::command | ModifierFlags::shift).rawValue);
  }
  return false;
}

}  // namespace kestrune
