#include "Kestrune/keyboard_output/ApplicationOpening.h"

#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/diagnostics/LogLineFormat.h"
#include "Kestrune/keyboard_output/AccessibilityFocusing.h"
#include "Kestrune/keyboard_output/ApplicationFocusRequestGate.h"
#include "Kestrune/keyboard_output/ComposerFocusRequests.h"
#include "Platform/accessibility/Accessibility.h"

namespace kestrune {

bool focusesAfterOpen(PresetApplication application) {
  switch (application) {
    case PresetApplication::codex:
    case PresetApplication::workBuddy:
    case PresetApplication::claude:
    case PresetApplication::dimAgent:
    case PresetApplication::cmux:
      return true;
    default:
      return false;
  }
}

std::shared_ptr<ApplicationOpening> ApplicationOpening::create(Dependencies dependencies) {
  return std::make_shared<ApplicationOpening>(Passkey{}, std::move(dependencies));
}

ApplicationOpening::ApplicationOpening(Passkey, Dependencies dependencies)
    : accessibility_(dependencies.accessibility),
      workspace_(dependencies.workspace),
      focusRequests_(dependencies.focusRequests),
      focusing_(dependencies.focusing),
      composerFocus_(dependencies.composerFocus),
      focusQueue_(dependencies.focusQueue),
      mainQueue_(dependencies.mainQueue),
      keyPoster_(std::move(dependencies.keyPoster)) {}

void ApplicationOpening::logAction(std::string_view verb, std::string_view bundleIdentifier,
                                   std::string_view rest) {
  std::string line =
      "APP ACTION " + std::string(verb) + " bundle=" + logtext::stableToken(bundleIdentifier);
  if (!rest.empty()) {
    line += " ";
    line += rest;
  }
  lumaro::writeLog(std::move(line));
}

void ApplicationOpening::logFocus(std::string_view verb, std::string_view bundleIdentifier,
                                  std::string_view rest) {
  lumaro::writeLog("APP FOCUS " + std::string(verb) +
                   " bundle=" + logtext::stableToken(bundleIdentifier) + " " + std::string(rest));
}

void ApplicationOpening::open(PresetApplication application, std::uint64_t focusRequestID,
                              ApplicationLauncher& launcher, ApplicationFocuser& focuser) {
  const std::string bundle(bundleIdentifier(application));
  auto url = launcher.presetApplicationURL(bundle);
  if (!url) {
    logAction("unavailable", bundle);
    return;
  }
  if (auto frontmost = launcher.frontmostApplication();
      frontmost && frontmost->bundleIdentifier == bundle) {
    logAction("skipped", bundle, "reason=already_frontmost");
    if (focusesAfterOpen(application)) {
      focuser.focusApplication(*url, application, frontmost->processIdentifier, focusRequestID);
    }
    return;
  }
  launcher.openPresetApplication(
      *url, application,
      [weak = weak_from_this(), url = *url, application, bundle, focusRequestID, &focuser](
          std::optional<std::int32_t> process, std::optional<lumaro::SystemError> error) {
        auto self = weak.lock();
        if (!self) {
          return;
        }
        if (error) {
          self->logAction("failed", bundle, logtext::errorFields(*error));
          return;
        }
        self->logAction("opened", bundle);
        if (focusesAfterOpen(application) && process) {
          focuser.focusApplication(url, application, *process, focusRequestID);
        }
      });
}

void ApplicationOpening::open(const CustomApplicationProfile& application,
                              std::uint64_t focusRequestID, ApplicationLauncher& launcher,
                              ApplicationFocuser& focuser, bool focusAllowed) {
  const std::string& bundle = application.bundleIdentifier;
  auto url = launcher.customApplicationURL(application);
  if (!url) {
    logAction("unavailable", bundle, "custom=true");
    return;
  }
  const bool hasStrategy = application.focusStrategy != CustomApplicationFocusStrategy::none;
  if (auto frontmost = launcher.frontmostApplication();
      frontmost && frontmost->bundleIdentifier == bundle) {
    logAction("skipped", bundle, "reason=already_frontmost custom=true");
    if (!focusAllowed) {
      logCustomApplicationFocusSkipped(application);
    } else if (hasStrategy) {
      focuser.focusCustomApplication(application, frontmost->processIdentifier, focusRequestID);
    }
    return;
  }
  launcher.openCustomApplication(
      *url, application,
      [weak = weak_from_this(), profile = application, focusRequestID, focusAllowed, hasStrategy,
       &focuser](std::optional<std::int32_t> process, std::optional<lumaro::SystemError> error) {
        auto self = weak.lock();
        if (!self) {
          return;
        }
        if (error) {
          self->logAction("failed", profile.bundleIdentifier,
                          "custom=true " + logtext::errorFields(*error));
          return;
        }
        self->logAction("opened", profile.bundleIdentifier, "custom=true");
        if (!focusAllowed) {
          self->logCustomApplicationFocusSkipped(profile);
        } else if (hasStrategy && process) {
          focuser.focusCustomApplication(profile, *process, focusRequestID);
        }
      });
}

void ApplicationOpening::openApplication(const URL& url, OpenCompletion completion) const {
  workspace_.openApplication(url, {.activates = true, .createsNewApplicationInstance = false},
                             std::move(completion));
}

void ApplicationOpening::focusApplication(const URL& url, PresetApplication application,
                                          std::int32_t processIdentifier, std::uint64_t requestID) {
  if (!focusRequests_.isCurrent(requestID)) {
    return;
  }
  switch (application) {
    case PresetApplication::codex:
    case PresetApplication::workBuddy:
    case PresetApplication::claude:
    case PresetApplication::dimAgent:
      composerFocus_.scheduleAccessibilityComposerFocus(std::string(bundleIdentifier(application)),
                                                        processIdentifier, requestID,
                                                        focusRequests_, 0, {});
      return;
    case PresetApplication::cmux:
      composerFocus_.scheduleCmuxFocus(url, application, processIdentifier, requestID, 0,
                                       focusRequests_, {});
      return;
    default:
      return;
  }
}

std::optional<ApplicationOpening::URL> ApplicationOpening::resolveCustomApplicationURL(
    const CustomApplicationProfile& profile) const {
  const URL path(profile.applicationPath);
  if (!profile.applicationPath.empty() &&
      workspace_.bundleIdentifierOfApplication(path) == profile.bundleIdentifier) {
    return path;
  }
  return workspace_.urlForApplication(profile.bundleIdentifier);
}

void ApplicationOpening::focusCustomApplication(const CustomApplicationProfile& profile,
                                                std::int32_t processIdentifier,
                                                std::uint64_t requestID) {
  scheduleCustomApplicationFocus(profile, processIdentifier, requestID, 0);
}

void ApplicationOpening::scheduleCustomApplicationFocus(const CustomApplicationProfile& profile,
                                                        std::int32_t processIdentifier,
                                                        std::uint64_t requestID, int attempt) {
  const lumaro::Duration delay = attempt == 0 ? lumaro::Duration::zero() : kCustomFocusRetryDelay;
  focusQueue_.postAfter(
      delay, [weak = weak_from_this(), profile, processIdentifier, requestID, attempt] {
        if (auto self = weak.lock()) {
          self->runCustomFocusAttempt(profile, processIdentifier, requestID, attempt);
        }
      });
}

void ApplicationOpening::runCustomFocusAttempt(const CustomApplicationProfile& profile,
                                               std::int32_t processIdentifier,
                                               std::uint64_t requestID, int attempt) {
  if (!focusRequests_.isCurrent(requestID)) {
    return;
  }
  const std::string& bundle = profile.bundleIdentifier;
  const bool trusted = accessibility_.isProcessTrusted();
  const auto strategy = profile.focusStrategy;
  if (trusted && strategy == CustomApplicationFocusStrategy::recordedAccessibility) {
    focusing_.announceManualAccessibility(processIdentifier, bundle, attempt);
  }
  auto frontmost = workspace_.frontmostApplication();
  if (frontmost && frontmost->processIdentifier == processIdentifier) {
    if (!trusted) {
      logFocus("skipped", bundle, "method=custom reason=not_trusted");
      return;
    }
    if (strategy == CustomApplicationFocusStrategy::none) {
      return;
    }
    if (strategy == CustomApplicationFocusStrategy::keyboardShortcut && profile.focusShortcut) {
      keyPoster_(profile.focusShortcut->keyCode, profile.focusShortcut->cgEventFlags());
      logFocus("succeeded", bundle, "method=custom_shortcut");
      return;
    }
    if (strategy == CustomApplicationFocusStrategy::recordedAccessibility &&
        profile.accessibilityTarget &&
        focusing_.focusRecordedAccessibilityTarget(*profile.accessibilityTarget,
                                                   processIdentifier)) {
      logFocus("succeeded", bundle, "method=custom_accessibility");
      return;
    }
  }
  const int next = attempt + 1;
  if (next < kCustomFocusAttempts) {
    scheduleCustomApplicationFocus(profile, processIdentifier, requestID, next);
  } else if (focusRequests_.isCurrent(requestID)) {
    logFocus("failed", bundle, "method=custom reason=target_not_focused");
  }
}

void ApplicationOpening::testCustomApplicationInput(const CustomApplicationProfile& profile,
                                                    std::function<void(bool)> completion) {
  auto url = profile.accessibilityTarget ? resolveCustomApplicationURL(profile) : std::nullopt;
  if (!url) {
    completion(false);
    return;
  }
  workspace_.openApplication(
      *url, {.activates = true, .createsNewApplicationInstance = false},
      [weak = weak_from_this(), target = *profile.accessibilityTarget,
       completion = std::move(completion)](std::optional<std::int32_t> process,
                                           std::optional<lumaro::SystemError> error) {
        if (error || !process) {
          completion(false);
          return;
        }
        auto self = weak.lock();
        if (!self) {
          return;
        }
        self->focusQueue_.postAfter(kInputTestDelay, [weak, target, process = *process,
                                                      completion] {
          auto opening = weak.lock();
          if (!opening) {
            return;
          }
          const bool focused = opening->focusing_.focusRecordedAccessibilityTarget(target, process);
          opening->mainQueue_.post([completion, focused] { completion(focused); });
        });
      });
}

void ApplicationOpening::logCustomApplicationFocusSkipped(const CustomApplicationProfile& profile) {
  logAction("focus skipped", profile.bundleIdentifier, "custom=true reason=verification_pending");
}

}  // namespace kestrune
