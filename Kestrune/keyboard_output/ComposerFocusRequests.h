#pragma once

// The focus requests of composers: the `focusInput` action puts the keyboard focus into the
// message composer of the application in front, and opening a chat or terminal application
// does the same for it. A request is a series of attempts on the focus queue, each trying the
// roads in order (a built-in recorded target, a click into WeChat's message area, the scan for
// the best composer, and for cmux its terminal); only the newest request of its gate acts, and
// its result reaches its completion on the main queue. Owned through a shared pointer because
// the attempts on the focus queue may outlive the owner's hold on it: each attempt keeps the
// instance alive while it runs, and one that finds it gone does nothing. Any thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Kestrune/keyboard_output/AccessibilityReaders.h"
#include "Kestrune/keyboard_output/CmuxTerminalFocus.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Platform/workspace/Workspace.h"

namespace lumaro {
class MainQueue;
class WorkQueue;
}  // namespace lumaro
namespace lumaro::platform {
class InputSession;
}

namespace kestrune {

class AccessibilityFocusing;
class ApplicationFocusRequestGate;

// One window of WeChat as its click road sees it: the title ("" when unreadable) and the frame.
struct WeChatWindow {
  std::string title;
  AccessibilityRect frame;
};

// The frame of WeChat's main window: the largest (the earlier of equal ones) titled "微信" or
// "WeChat" and at least 700 × 500. None when no window qualifies.
std::optional<AccessibilityRect> weChatComposerWindowFrame(
    const std::vector<WeChatWindow>& windows);

class ComposerFocusRequests final : public std::enable_shared_from_this<ComposerFocusRequests> {
  struct Passkey {};

 public:
  using Completion = std::function<void(bool)>;

  static constexpr int kComposerAttempts = 12;
  static constexpr lumaro::Duration kComposerRetryDelay = std::chrono::milliseconds(250);
  static constexpr int kCmuxAttempts = 4;
  static constexpr lumaro::Duration kCmuxFirstDelay = std::chrono::milliseconds(100);
  static constexpr lumaro::Duration kCmuxRetryDelay = std::chrono::milliseconds(200);

  // Everything here outlives the instance and every attempt it schedules.
  struct Dependencies {
    Accessibility& accessibility;
    const lumaro::platform::Workspace& workspace;
    lumaro::platform::InputSession& events;
    AccessibilityFocusing& focusing;
    lumaro::platform::ChildProcesses& processes;
    // Where every attempt runs, one at a time.
    lumaro::WorkQueue& focusQueue;
    lumaro::MainQueue& mainQueue;
    // The process's environment, whose "PATH" the cmux tool is looked for on.
    lumaro::platform::EnvironmentVariables environment;
    // This application's own process.
    std::int32_t ownProcessIdentifier = 0;
    // Posts the terminal's recovery shortcut; empty: a marked key press at the HID level.
    CmuxTerminalFocus::KeyPoster keyPoster;
  };

  static std::shared_ptr<ComposerFocusRequests> create(Dependencies dependencies);
  ComposerFocusRequests(Passkey, Dependencies dependencies);
  ComposerFocusRequests(const ComposerFocusRequests&) = delete;
  ComposerFocusRequests& operator=(const ComposerFocusRequests&) = delete;

  // Takes on the request of the application in front; false, scheduling nothing, when the
  // request is already stale, without accessibility trust, or with nothing in front. Empty
  // functions read the trust and the frontmost application from the host. Caller's thread; the
  // gate outlives the request.
  bool focusFrontmostComposer(
      ApplicationFocusRequestGate& requestGate, std::uint64_t requestID,
      std::function<bool()> accessibilityTrusted,
      std::function<std::optional<lumaro::platform::RunningApplication>()> frontmostApplication,
      Completion completion);

  // Puts composer attempt `attempt` for the application on the focus queue: at once for the
  // first, after 250 ms for later ones.
  void scheduleAccessibilityComposerFocus(std::string bundleIdentifier,
                                          std::int32_t processIdentifier, std::uint64_t requestID,
                                          ApplicationFocusRequestGate& requestGate, int attempt,
                                          Completion completion);
  // Puts cmux attempt `attempt` on the focus queue: after 100 ms for the first, 200 ms later.
  void scheduleCmuxFocus(std::filesystem::path applicationURL, PresetApplication application,
                         std::int32_t processIdentifier, std::uint64_t requestID, int attempt,
                         ApplicationFocusRequestGate& requestGate, Completion completion);

  // Scans the process's windows for the best composer and focuses it, keeping its caret; logs
  // the scan's counts when asked. Focus queue.
  bool focusComposer(std::int32_t processIdentifier, bool emitDiagnostics);
  // Clicks into the message area of WeChat's main window and puts the pointer back; true when
  // the click was posted. Focus queue.
  bool focusWeChatComposer(std::int32_t processIdentifier);

  CmuxTerminalFocus& cmux() { return cmux_; }

 private:
  // A request with its gate and completion, as each of its attempts carries it.
  struct Request;

  void runComposerAttempt(const std::string& bundleIdentifier, std::int32_t processIdentifier,
                          int attempt, const Request& request);
  void runCmuxAttempt(const std::filesystem::path& applicationURL, PresetApplication application,
                      std::int32_t processIdentifier, int attempt, const Request& request);
  bool isFrontmost(std::int32_t processIdentifier) const;
  void complete(bool result, const Request& request);
  // A line of the "APP FOCUS" area; the bundle identifier is written as a stable token.
  void logBundleLine(std::string_view verb, std::string_view bundleIdentifier,
                     std::string_view rest);

  Accessibility& accessibility_;
  const lumaro::platform::Workspace& workspace_;
  lumaro::platform::InputSession& events_;
  AccessibilityFocusing& focusing_;
  lumaro::WorkQueue& focusQueue_;
  lumaro::MainQueue& mainQueue_;
  std::int32_t ownProcessIdentifier_;
  CmuxTerminalFocus::KeyPoster keyPoster_;
  CmuxTerminalFocus cmux_;
};

}  // namespace kestrune
