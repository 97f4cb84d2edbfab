#include "Kestrune/keyboard_output/ComposerFocusRequests.h"

#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/keyboard_output/AccessibilityFocusing.h"
#include "Kestrune/keyboard_output/AccessibilityTextCandidates.h"
#include "Kestrune/keyboard_output/ApplicationEventMarker.h"
#include "Kestrune/keyboard_output/ApplicationFocusRequestGate.h"
#include "Kestrune/keyboard_output/KeyboardKeyPosters.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Platform/events/InputSession.h"

namespace kestrune {

namespace {

using lumaro::platform::EventSourceState;
using lumaro::platform::EventTapLocation;
using lumaro::platform::EventType;
using lumaro::platform::ScreenPoint;

constexpr std::string_view kWeChatBundleIdentifier = "com.tencent.xinWeChat";
constexpr double kWeChatMinimumWidth = 700;
constexpr double kWeChatMinimumHeight = 500;
constexpr double kWeChatClickX = 0.68;
constexpr double kWeChatClickY = 0.85;

// Another application's identifier as a log field: a stable token, so that no identifier (on
// Linux, any window's text) can forge fields or lines; an empty one stays empty.
std::string composerLogBundle(std::string_view bundleIdentifier) {
  return bundleIdentifier.empty() ? std::string() : logtext::stableToken(bundleIdentifier);
}

}  // namespace

struct ComposerFocusRequests::Request {
  std::uint64_t id = 0;
  ApplicationFocusRequestGate* gate = nullptr;
  Completion completion;
};

std::optional<AccessibilityRect> weChatComposerWindowFrame(
    const std::vector<WeChatWindow>& windows) {
  std::optional<AccessibilityRect> chosen;
  for (const WeChatWindow& window : windows) {
    if (window.title != "微信" && window.title != "WeChat") {
      continue;
    }
    const AccessibilityRect& frame = window.frame;
    if (!(frame.width >= kWeChatMinimumWidth) || !(frame.height >= kWeChatMinimumHeight)) {
      continue;
    }
    if (!chosen || frame.width * frame.height > chosen->width * chosen->height) {
      chosen = frame;
    }
  }
  return chosen;
}

std::shared_ptr<ComposerFocusRequests> ComposerFocusRequests::create(Dependencies dependencies) {
  return std::make_shared<ComposerFocusRequests>(Passkey{}, std::move(dependencies));
}

ComposerFocusRequests::ComposerFocusRequests(Passkey, Dependencies dependencies)
    : accessibility_(dependencies.accessibility),
      workspace_(dependencies.workspace),
      events_(dependencies.events),
      focusing_(dependencies.focusing),
      focusQueue_(dependencies.focusQueue),
      mainQueue_(dependencies.mainQueue),
      ownProcessIdentifier_(dependencies.ownProcessIdentifier),
      keyPoster_(std::move(dependencies.keyPoster)),
      cmux_({dependencies.accessibility, dependencies.processes,
             std::move(dependencies.environment)}) {
  if (!keyPoster_) {
    keyPoster_ = [&events = events_](std::uint16_t keyCode, std::uint64_t flags) {
      (void)postKeyPress(events, keyCode, flags);
    };
  }
}

bool ComposerFocusRequests::focusFrontmostComposer(
    ApplicationFocusRequestGate& requestGate, std::uint64_t requestID,
    std::function<bool()> accessibilityTrusted,
    std::function<std::optional<lumaro::platform::RunningApplication>()> frontmostApplication,
    Completion completion) {
  if (!requestGate.isCurrent(requestID)) {
    return false;
  }
  const bool trusted =
      accessibilityTrusted ? accessibilityTrusted() : accessibility_.isProcessTrusted();
  if (!trusted) {
    return false;
  }
  const auto frontmost =
      frontmostApplication ? frontmostApplication() : workspace_.frontmostApplication();
  if (!frontmost) {
    return false;
  }
  if (frontmost->processIdentifier == ownProcessIdentifier_) {
    lumaro::writeLog("APP FOCUS operation_id=" + std::to_string(requestID) +
                     " phase=completed result=skipped reason=self_frontmost");
    complete(false, {requestID, &requestGate, std::move(completion)});
    return true;
  }
  if (frontmost->bundleIdentifier == kCmuxBundleIdentifier) {
    if (auto url = workspace_.urlForApplication(kCmuxBundleIdentifier)) {
      scheduleCmuxFocus(std::move(*url), PresetApplication::cmux, frontmost->processIdentifier,
                        requestID, 0, requestGate, std::move(completion));
      return true;
    }
  }
  scheduleAccessibilityComposerFocus(frontmost->bundleIdentifier.value_or("unknown"),
                                     frontmost->processIdentifier, requestID, requestGate, 0,
                                     std::move(completion));
  return true;
}

void ComposerFocusRequests::scheduleAccessibilityComposerFocus(
    std::string bundleIdentifier, std::int32_t processIdentifier, std::uint64_t requestID,
    ApplicationFocusRequestGate& requestGate, int attempt, Completion completion) {
  const lumaro::Duration delay = attempt == 0 ? lumaro::Duration::zero() : kComposerRetryDelay;
  focusQueue_.postAfter(
      delay,
      [weak = weak_from_this(), bundleIdentifier = std::move(bundleIdentifier), processIdentifier,
       attempt, request = Request{requestID, &requestGate, std::move(completion)}] {
        if (const auto self = weak.lock()) {
          self->runComposerAttempt(bundleIdentifier, processIdentifier, attempt, request);
        }
      });
}

void ComposerFocusRequests::scheduleCmuxFocus(std::filesystem::path applicationURL,
                                              PresetApplication application,
                                              std::int32_t processIdentifier,
                                              std::uint64_t requestID, int attempt,
                                              ApplicationFocusRequestGate& requestGate,
                                              Completion completion) {
  const lumaro::Duration delay = attempt == 0 ? kCmuxFirstDelay : kCmuxRetryDelay;
  focusQueue_.postAfter(delay, [weak = weak_from_this(), applicationURL = std::move(applicationURL),
                                application, processIdentifier, attempt,
                                request = Request{requestID, &requestGate, std::move(completion)}] {
    if (const auto self = weak.lock()) {
      self->runCmuxAttempt(applicationURL, application, processIdentifier, attempt, request);
    }
  });
}

void ComposerFocusRequests::runComposerAttempt(const std::string& bundleIdentifier,
                                               std::int32_t processIdentifier, int attempt,
                                               const Request& request) {
  if (!request.gate->isCurrent(request.id)) {
    return;
  }
  if (isFrontmost(processIdentifier) && !accessibility_.isProcessTrusted()) {
    logBundleLine("skipped", bundleIdentifier, "method=accessibility reason=not_trusted");
    complete(false, request);
    return;
  }
  if (attempt == 0 && bundleIdentifier == kWeChatBundleIdentifier &&
      isFrontmost(processIdentifier) && focusWeChatComposer(processIdentifier)) {
    logBundleLine("succeeded", bundleIdentifier, "method=wechat_window_click");
    complete(true, request);
    return;
  }
  if (accessibility_.isProcessTrusted()) {
    focusing_.announceManualAccessibility(processIdentifier, bundleIdentifier, attempt);
  }
  if (isFrontmost(processIdentifier) && accessibility_.isProcessTrusted()) {
    if (const auto target = AccessibilityFocusPreset::target(bundleIdentifier);
        target && focusing_.focusRecordedAccessibilityTarget(*target, processIdentifier)) {
      logBundleLine("succeeded", bundleIdentifier, "method=preset_recorded");
      complete(true, request);
      return;
    }
    const bool emitDiagnostics = attempt == 0 || attempt == kComposerAttempts - 1;
    if (focusComposer(processIdentifier, emitDiagnostics)) {
      logBundleLine("succeeded", bundleIdentifier, "method=accessibility");
      complete(true, request);
      return;
    }
  }
  if (attempt + 1 < kComposerAttempts) {
    scheduleAccessibilityComposerFocus(bundleIdentifier, processIdentifier, request.id,
                                       *request.gate, attempt + 1, request.completion);
    return;
  }
  if (!request.gate->isCurrent(request.id)) {
    return;
  }
  logBundleLine("failed", bundleIdentifier, "method=accessibility reason=composer_not_found");
  complete(false, request);
}

void ComposerFocusRequests::runCmuxAttempt(const std::filesystem::path& applicationURL,
                                           PresetApplication application,
                                           std::int32_t processIdentifier, int attempt,
                                           const Request& request) {
  if (!request.gate->isCurrent(request.id)) {
    return;
  }
  const std::string_view bundle = bundleIdentifier(application);
  const bool lastAttempt = attempt + 1 >= kCmuxAttempts;
  if (!isFrontmost(processIdentifier)) {
    if (lastAttempt) {
      complete(false, request);
    } else {
      scheduleCmuxFocus(applicationURL, application, processIdentifier, request.id, attempt + 1,
                        *request.gate, request.completion);
    }
    return;
  }
  const auto canContinue = [this, &request, processIdentifier] {
    return request.gate->isCurrent(request.id) && isFrontmost(processIdentifier);
  };
  const auto terminalFocuser = [this, processIdentifier, bundle](const std::string&) {
    if (!accessibility_.isProcessTrusted()) {
      logBundleLine("failed", bundle, "method=cmux_accessibility reason=not_trusted");
      return false;
    }
    return cmux_.focusCmuxTerminal(processIdentifier, keyPoster_);
  };
  if (cmux_.focusCmux(applicationURL, std::nullopt, {}, canContinue, terminalFocuser)) {
    logBundleLine("succeeded", bundle, "method=cmux_api_accessibility");
    complete(true, request);
    return;
  }
  if (!lastAttempt) {
    scheduleCmuxFocus(applicationURL, application, processIdentifier, request.id, attempt + 1,
                      *request.gate, request.completion);
    return;
  }
  if (!request.gate->isCurrent(request.id)) {
    return;
  }
  logBundleLine("failed", bundle, "method=cmux_accessibility reason=terminal_not_focused");
  complete(false, request);
}

bool ComposerFocusRequests::focusComposer(std::int32_t processIdentifier, bool emitDiagnostics) {
  const AccessibilityElement application = accessibility_.applicationElement(processIdentifier);
  const std::vector<AccessibilityElement> windows = applicationWindows(accessibility_, application);
  std::size_t candidateCount = 0;
  std::size_t eligible = 0;
  std::size_t excludedSensitive = 0;
  bool focused = false;
  for (AccessibilityElement window : windows) {
    const std::optional<AccessibilityRect> windowFrame = axFrame(accessibility_, window);
    const auto matches = accessibilityTextCandidates(accessibility_, window);
    candidateCount += matches.size();
    std::vector<AccessibilityTextCandidate> candidates;
    candidates.reserve(matches.size());
    for (const auto& match : matches) {
      const AccessibilityTextCandidate& candidate = match.snapshot;
      if (composerCandidateScore(candidate, windowFrame)) {
        ++eligible;
      } else if (containsSensitiveAccessibilityTerms(candidate.identifier + " " + candidate.title +
                                                     " " + candidate.description + " " +
                                                     candidate.help + " " + candidate.placeholder +
                                                     " " + candidate.context)) {
        ++excludedSensitive;
      }
      candidates.push_back(candidate);
    }
    if (const auto best = bestComposerCandidateIndex(candidates, windowFrame);
        best &&
        focusing_.focusAccessibilityElement(matches[*best].element, application, false, true)) {
      focused = true;
      break;
    }
  }
  if (focused) {
    return true;
  }
  if (emitDiagnostics) {
    const auto running = workspace_.runningApplication(processIdentifier);
    const std::string bundle =
        running && running->bundleIdentifier ? *running->bundleIdentifier : "unknown";
    lumaro::writeLog("APP FOCUS scan bundle=" + composerLogBundle(bundle) +
                     " windows=" + std::to_string(windows.size()) + " candidates=" +
                     std::to_string(candidateCount) + " eligible=" + std::to_string(eligible) +
                     " excluded_sensitive=" + std::to_string(excludedSensitive));
  }
  return false;
}

bool ComposerFocusRequests::focusWeChatComposer(std::int32_t processIdentifier) {
  const AccessibilityElement application = accessibility_.applicationElement(processIdentifier);
  std::vector<WeChatWindow> windows;
  for (AccessibilityElement window : applicationWindows(accessibility_, application)) {
    if (const auto frame = axFrame(accessibility_, window)) {
      windows.push_back({axString(accessibility_, window, "AXTitle"), *frame});
    }
  }
  const std::optional<AccessibilityRect> frame = weChatComposerWindowFrame(windows);
  if (!frame) {
    return false;
  }
  const auto source = events_.createSource(EventSourceState::hidSystemState);
  if (!source) {
    return false;
  }
  const ScreenPoint click{frame->minX() + kWeChatClickX * frame->width,
                          frame->minY() + kWeChatClickY * frame->height};
  auto down = events_.createMouseEvent(&*source, EventType::leftMouseDown, click, 0);
  auto up = events_.createMouseEvent(&*source, EventType::leftMouseUp, click, 0);
  if (!down || !up) {
    return false;
  }
  const ScreenPoint pointer = events_.pointerLocation();
  markAsApplicationEvent(*down);
  markAsApplicationEvent(*up);
  const bool downPosted = events_.post(EventTapLocation::hid, *down);
  const bool upPosted = events_.post(EventTapLocation::hid, *up);
  if (auto moved = events_.createMouseEvent(&*source, EventType::mouseMoved, pointer, 0)) {
    markAsApplicationEvent(*moved);
    (void)events_.post(EventTapLocation::hid, *moved);
  }
  return downPosted && upPosted;
}

bool ComposerFocusRequests::isFrontmost(std::int32_t processIdentifier) const {
  const auto frontmost = workspace_.frontmostApplication();
  return frontmost && frontmost->processIdentifier == processIdentifier;
}

void ComposerFocusRequests::complete(bool result, const Request& request) {
  completeComposerFocus(result, request.id, *request.gate, request.completion, mainQueue_);
}

void ComposerFocusRequests::logBundleLine(std::string_view verb, std::string_view bundleIdentifier,
                                          std::string_view rest) {
  lumaro::writeLog("APP FOCUS " + std::string(verb) +
                   " bundle=" + composerLogBundle(bundleIdentifier) + " " + std::string(rest));
}

}  // namespace kestrune
