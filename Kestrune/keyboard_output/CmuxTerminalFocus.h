#pragma once

// The road into the cmux terminal: cmux's own command-line tool says which terminal surface is
// current and focuses it, then the terminal's text area gets the accessibility focus, with a
// keyboard shortcut as the last resort. Runs on the focus queue (a tool run blocks it for up to
// its time-out and the grace of stopping it); holds no state between calls. Any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Kestrune/keyboard_output/AccessibilityTextCandidates.h"
#include "Kestrune/keyboard_output/CmuxCommandLine.h"

namespace kestrune {

// The score of a candidate as the terminal text area: none unless it is an enabled "AXTextArea"
// whose texts say "terminal content area"; then by focus and selection, size and lying in the
// window.
std::optional<int> cmuxTerminalCandidateScore(const AccessibilityTextCandidate& candidate,
                                              const std::optional<AccessibilityRect>& windowFrame);

// The terminal text area among one window's candidates: an enabled "AXTextArea" whose texts say
// "terminal content area", scored by focus, selection, size and lying in the window; the first
// of the highest score. None when no candidate qualifies.
std::optional<std::size_t> bestCmuxTerminalCandidateIndex(
    const std::vector<AccessibilityTextCandidate>& candidates,
    const std::optional<AccessibilityRect>& windowFrame);

// The key of the command-shift shortcut that brings the focus back to the terminal: E (14) when
// the focused element lies wholly right of the terminal, A (0) when another text input has it,
// none otherwise.
std::optional<std::uint16_t> cmuxFocusRecoveryShortcutKeyCode(
    const std::optional<std::string>& focusedRole,
    const std::optional<AccessibilityRect>& focusedFrame,
    const std::optional<AccessibilityRect>& terminalFrame);

class CmuxTerminalFocus final {
 public:
  // Posts a key press with the flags.
  using KeyPoster = std::function<void(std::uint16_t keyCode, std::uint64_t flags)>;

  // Everything here outlives the instance.
  struct Dependencies {
    Accessibility& accessibility;
    lumaro::platform::ChildProcesses& processes;
    // The process's environment, whose "PATH" the tool is looked for on.
    lumaro::platform::EnvironmentVariables environment;
  };

  explicit CmuxTerminalFocus(Dependencies dependencies);

  // Asks cmux for its current terminal surface, has it focused, then hands the surface's
  // identifier to `terminalFocuser`; true when that focused the terminal. Without `cliURL` the
  // tool is looked for; an empty `runner` runs it as a child process. Stops without a line
  // whenever `canContinue` turns false between the steps.
  bool focusCmux(const std::filesystem::path& applicationURL,
                 const std::optional<std::filesystem::path>& cliURL,
                 const CmuxCommandRunner& runner, const std::function<bool()>& canContinue,
                 const std::function<bool(const std::string&)>& terminalFocuser);

  // Puts the keyboard focus into the terminal text area of the process's windows; when none
  // takes it, posts the recovery shortcut (if any) and answers false.
  bool focusCmuxTerminal(std::int32_t processIdentifier, const KeyPoster& keyPoster);

 private:
  void logFailure(std::string_view reason);

  Accessibility& accessibility_;
  lumaro::platform::ChildProcesses& processes_;
  lumaro::platform::EnvironmentVariables environment_;
};

}  // namespace kestrune
