#include "Kestrune/settings_window/SettingsScrollRegionEditor.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/keyboard_output/ApplicationOpening.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/ScrollRegionLearningSession.h"
#include "Kestrune/settings_window/SettingsApplicationDesktop.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsWindowCoordinator.h"
#include "Platform/accessibility/Accessibility.h"
#include "Platform/events/InputSession.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace {

constexpr std::string_view kScrollLearnSucceeded = "scroll_region.learn_succeeded";
constexpr std::string_view kScrollLearnFailed = "scroll_region.learn_failed";
constexpr std::string_view kScrollTestFailed = "scroll_region.test_failed";
constexpr std::string_view kScrollEdgeFailed = "scroll_region.edge_failed";

}  // namespace

std::string_view scrollRegionPageTestMessage(const ScrollPageResult& result) {
  switch (result.outcome) {
    case ScrollPageOutcome::scrolledByPageAction:
    case ScrollPageOutcome::scrolledByPixelWheel:
      if (!result.verifiedMovement) {
        return "scroll_region.test_sent";
      }
      return *result.verifiedMovement ? "scroll_region.test_moved"
                                      : "scroll_region.test_unconfirmed";
    case ScrollPageOutcome::queued:
      return "scroll_region.test_sent";
    case ScrollPageOutcome::needsCalibration:
      return "scroll_region.test_needs_calibration";
    case ScrollPageOutcome::scrolledToEdge:
    case ScrollPageOutcome::cancelled:
    case ScrollPageOutcome::accessibilityUnavailable:
    case ScrollPageOutcome::noFrontmostApplication:
    case ScrollPageOutcome::regionUnavailable:
    case ScrollPageOutcome::regionMismatch:
    case ScrollPageOutcome::ambiguous:
    case ScrollPageOutcome::eventFailed:
      break;
  }
  return kScrollTestFailed;
}

std::string_view scrollRegionEdgeTestMessage(ScrollEdge edge, ScrollPageOutcome outcome) {
  if (outcome != ScrollPageOutcome::scrolledToEdge) {
    return kScrollEdgeFailed;
  }
  return edge == ScrollEdge::top ? "scroll_region.edge_top_done" : "scroll_region.edge_bottom_done";
}

SettingsScrollRegionEditor::SettingsScrollRegionEditor(Services services) : services_(services) {}

SettingsScrollRegionEditor::~SettingsScrollRegionEditor() {
  scope_.end();
  for (const Session& session : sessions_) {
    ScrollRegionLearningSession::finish(*session, services_.desktop->globalEvents);
  }
}

void SettingsScrollRegionEditor::learnScrollRegion(const CustomApplicationProfile& profile) {
  const SettingsApplicationDesktop* desktop = services_.desktop;
  if (desktop && !desktop->accessibility.isProcessTrusted()) {
    services_.coordinator.requestAccessibilityPermission();
    return;
  }
  const auto location =
      desktop ? desktop->opening.resolveCustomApplicationURL(profile) : std::nullopt;
  if (!location) {
    setMessage(profile.id, kScrollLearnFailed);
    return;
  }
  removeMessage(profile.id);

  auto session = std::make_shared<ScrollRegionLearningSession>();
  session->monitor = desktop->globalEvents.addLeftMouseDownMonitor(
      [weak = std::weak_ptr(session), &events = desktop->events] {
        auto held = weak.lock();
        if (held && !held->point) {
          held->point = events.pointerLocation();
        }
      });
  sessions_.push_back(session);

  // The completion comes on the workspace's queue: only hop from there.
  desktop->opening.openApplication(
      *location, scope_.hop<std::optional<std::int32_t>, std::optional<lumaro::SystemError>>(
                     [this, profile, session](std::optional<std::int32_t>,
                                              std::optional<lumaro::SystemError> error) {
                       if (error) {
                         finish(session);
                         setCountdown(profile.id, std::nullopt);
                         setMessage(profile.id, kScrollLearnFailed);
                         return;
                       }
                       startScrollRegionCountdown(profile, session);
                     }));
}

void SettingsScrollRegionEditor::startScrollRegionCountdown(const CustomApplicationProfile& profile,
                                                            const Session& session) {
  countdownTick(profile, session, kCountdownSeconds);
}

void SettingsScrollRegionEditor::countdownTick(const CustomApplicationProfile& profile,
                                               const Session& session, int secondsLeft) {
  setCountdown(profile.id, secondsLeft);
  scope_.postAfter(kCountdownTick, [this, profile, session, secondsLeft] {
    if (session->point || secondsLeft <= 1) {
      capture(profile, session);
    } else {
      countdownTick(profile, session, secondsLeft - 1);
    }
  });
}

void SettingsScrollRegionEditor::capture(const CustomApplicationProfile& profile,
                                         const Session& session) {
  const SettingsApplicationDesktop& desktop = *services_.desktop;
  finish(session);
  setCountdown(profile.id, std::nullopt);
  const lumaro::platform::ScreenPoint point =
      session->point.value_or(desktop.events.pointerLocation());
  const auto target = desktop.captureScrollRegion(profile.bundleIdentifier, point);
  auto stored = target ? services_.profiles.customApplicationProfile(profile.id) : std::nullopt;
  if (stored) {
    stored->scrollRegionTarget = *target;
    services_.profiles.updateCustomApplicationProfile(*stored);
    setMessage(profile.id, kScrollLearnSucceeded);
  } else {
    setMessage(profile.id, kScrollLearnFailed);
  }
  if (desktop.activateApplication) {
    desktop.activateApplication();
  }
}

void SettingsScrollRegionEditor::finish(const Session& session) {
  ScrollRegionLearningSession::finish(*session, services_.desktop->globalEvents);
  std::erase(sessions_, session);
}

void SettingsScrollRegionEditor::testScrollRegion(const CustomApplicationProfile& profile,
                                                  ScrollPageDirection direction) {
  const SettingsApplicationDesktop* desktop = services_.desktop;
  runTest(
      profile, kScrollTestFailed,
      [scroll = desktop ? desktop->scrollPage : nullptr, direction,
       learned = profile.scrollRegionTarget] { return scroll(direction, learned); },
      [](const ScrollPageResult& result) { return scrollRegionPageTestMessage(result); });
}

void SettingsScrollRegionEditor::testScrollEdge(const CustomApplicationProfile& profile,
                                                ScrollEdge edge) {
  const SettingsApplicationDesktop* desktop = services_.desktop;
  runTest(
      profile, kScrollEdgeFailed,
      [scroll = desktop ? desktop->scrollToEdge : nullptr, edge,
       learned = profile.scrollRegionTarget] { return scroll(edge, learned); },
      [edge](const ScrollPageResult& result) {
        return scrollRegionEdgeTestMessage(edge, result.outcome);
      });
}

void SettingsScrollRegionEditor::runTest(const CustomApplicationProfile& profile,
                                         std::string_view failedMessage, TestScroll scroll,
                                         TestMessage message) {
  const SettingsApplicationDesktop* desktop = services_.desktop;
  const auto location =
      desktop ? desktop->workspace.urlForApplication(profile.bundleIdentifier) : std::nullopt;
  if (!location) {
    setMessage(profile.id, failedMessage);
    return;
  }
  removeMessage(profile.id);
  // The completion comes on the workspace's queue: only hop from there.
  desktop->opening.openApplication(
      *location, scope_.hop<std::optional<std::int32_t>, std::optional<lumaro::SystemError>>(
                     [this, profileID = profile.id, failedMessage, scroll = std::move(scroll),
                      message = std::move(message)](std::optional<std::int32_t>,
                                                    std::optional<lumaro::SystemError> error) {
                       if (error) {
                         setMessage(profileID, failedMessage);
                         return;
                       }
                       auto report = scope_.hop<ScrollPageResult>(
                           [this, profileID, message](ScrollPageResult result) {
                             setMessage(profileID, message(result));
                             if (services_.desktop->activateApplication) {
                               services_.desktop->activateApplication();
                             }
                           });
                       // The scroll blocks while it pages and checks the movement.
                       services_.desktop->scrollTestQueue.postAfter(
                           kTestDelay, [scroll, report = std::move(report)] { report(scroll()); });
                     }));
}

void SettingsScrollRegionEditor::resetScrollRegion(const CustomApplicationProfile& profile) {
  auto stored = services_.profiles.customApplicationProfile(profile.id);
  if (!stored) {
    return;
  }
  stored->scrollRegionTarget = std::nullopt;
  services_.profiles.updateCustomApplicationProfile(*stored);
  removeMessage(profile.id);
}

void SettingsScrollRegionEditor::setMessage(const lumaro::Uuid& profileID,
                                            std::string_view message) {
  auto messages = services_.applications.scrollRegionMessages.get();
  messages[profileID] = std::string(message);
  services_.applications.scrollRegionMessages = std::move(messages);
}

void SettingsScrollRegionEditor::removeMessage(const lumaro::Uuid& profileID) {
  auto messages = services_.applications.scrollRegionMessages.get();
  if (messages.erase(profileID) > 0) {
    services_.applications.scrollRegionMessages = std::move(messages);
  }
}

void SettingsScrollRegionEditor::setCountdown(const lumaro::Uuid& profileID,
                                              std::optional<int> secondsLeft) {
  auto countdowns = services_.applications.scrollRegionCountdowns.get();
  if (secondsLeft) {
    countdowns[profileID] = *secondsLeft;
  } else if (countdowns.erase(profileID) == 0) {
    return;
  }
  services_.applications.scrollRegionCountdowns = std::move(countdowns);
}

}  // namespace kestrune
