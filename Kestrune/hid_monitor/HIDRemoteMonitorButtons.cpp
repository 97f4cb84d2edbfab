// The HID remote monitor's button state machine: report usages into press and release edges,
// and the routing of each edge to the system's own key, the coordinator, the switcher, the press
// latch or the interaction controller.

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "Foundation/Log.h"
#include "Kestrune/hid_monitor/HIDButtonUsage.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/bundle/BundleInformation.h"

namespace kestrune {

namespace {

// The voice key's usages, observed for timing only.
struct EdgeVoiceUsageRow {
  std::uint16_t usage;
  std::string_view name;
};
constexpr std::array kEdgeVoiceUsageRows{EdgeVoiceUsageRow{0x3E, "f5"},
                                         EdgeVoiceUsageRow{0x0C, "letter_i"}};

bool edgeIsArrowAction(ButtonAction action) {
  return action == ButtonAction::arrowUp || action == ButtonAction::arrowDown ||
         action == ButtonAction::arrowLeft || action == ButtonAction::arrowRight;
}

// How a press's binding looks to the state machine for one profile.
struct EdgePressBinding {
  bool hasDouble = false;
  bool hasLong = false;
  ButtonAction single = ButtonAction::disabled;
  bool singleOverridePresent = false;
};

}  // namespace

std::optional<std::string> HIDRemoteMonitor::frontmostBundleIdentifier() const {
  return hooks_.frontmostBundleIdentifier ? hooks_.frontmostBundleIdentifier() : std::nullopt;
}

void HIDRemoteMonitor::process(const std::set<std::uint16_t>& usages,
                               std::uint64_t timestampNanoseconds) {
  const auto pressed = hid_button_usage::usagesMinus(usages, buttons_.activeUsages);
  const auto released = hid_button_usage::usagesMinus(buttons_.activeUsages, usages);
  if (!pressed.empty() || !released.empty()) {
    const auto suffix = recordPhysicalEdgeTiming(pressed, released, timestampNanoseconds);
    log("HID EDGE pressed=" + buttonList(pressed) + " released=" + buttonList(released) + suffix);
  }
  for (const auto& row : kEdgeVoiceUsageRows) {
    const char* edge = pressed.contains(row.usage)    ? "down"
                       : released.contains(row.usage) ? "up"
                                                      : nullptr;
    if (edge) {
      log("HID VOICE_USAGE source_kind=" + std::string(row.name) + " edge=" + edge +
          " phase=observed correlation=timing_only system_fn_delivery=unknown");
    }
  }
  buttons_.activeUsages = usages;
  if (callbacks_.onActiveButtons) {
    callbacks_.onActiveButtons(dependencies_.profileID, buttons(usages));
  }

  bool abandon = false;
  for (std::uint16_t usage : pressed) {
    if (auto button = hid_button_usage::buttonOfUsage(usage)) {
      handlePress(usage, *button, timestampNanoseconds, abandon);
      if (abandon) {
        return;
      }
    }
  }
  for (std::uint16_t usage : released) {
    handleRelease(usage, timestampNanoseconds, abandon);
    if (abandon) {
      return;
    }
  }
}

void HIDRemoteMonitor::handlePress(std::uint16_t usage, RemoteButton button,
                                   std::uint64_t timestampNanoseconds, bool& abandon) {
  AppSettings& settings = dependencies_.settings;
  auto overrideAnswers = [&](ButtonTrigger trigger) {
    return settings.configuredActionOverride &&
           settings.configuredActionOverride(dependencies_.profileID, button, trigger).has_value();
  };
  auto hasOverrideBinding = [&](ButtonTrigger trigger) {
    return hooks_.hasOverrideBinding &&
           hooks_.hasOverrideBinding(dependencies_.profileID, button, trigger);
  };
  auto hasBinding = [&](ButtonTrigger trigger) {
    const auto profileID = dependencies_.profileID;
    std::optional<ConfiguredButtonAction> resolved;
    if (settings.configuredActionOverride) {
      resolved = settings.configuredActionOverride(profileID, button, trigger);
    }
    const auto action =
        (resolved ? *resolved : settings.configuredBaseAction(button, trigger, profileID))
            .normalizedForExecution()
            .action;
    return action != ButtonAction::disabled || hasOverrideBinding(trigger);
  };
  auto singleOverridePresent = [&] {
    return settings.configuredActionOverride ? overrideAnswers(ButtonTrigger::singleClick)
                                             : hasOverrideBinding(ButtonTrigger::singleClick);
  };
  auto bindingNow = [&] {
    return EdgePressBinding{.hasDouble = hasBinding(ButtonTrigger::doubleClick),
                            .hasLong = hasBinding(ButtonTrigger::longPress),
                            .single = settings.action(button, dependencies_.profileID),
                            .singleOverridePresent = singleOverridePresent()};
  };
  const auto raw = std::string(lumaro::toRaw(button));
  const auto frontmost = frontmostBundleIdentifier();
  const bool thisApplicationFrontmost = frontmost == lumaro::platform::kDefaultBundleIdentifier;

  EdgePressBinding binding = bindingNow();
  // The remote's own left and right arrow keys may reach the system untouched when nothing else
  // wants the button.
  const auto passthroughAllowed = [&] {
    const auto& profileID = dependencies_.profileID;
    if (!profileID) {
      return false;
    }
    const auto interaction = settings.buttonInteractionSettings(profileID);
    const auto& migrated = interaction.migratedRepeatButtons;
    const bool modeImplicit = !interaction.modes.contains(raw) ||
                              (migrated && std::ranges::find(*migrated, raw) != migrated->end());
    const bool modeOverridden = settings.interactionModeOverride &&
                                settings.interactionModeOverride(profileID, button).has_value();
    const bool claimed =
        callbacks_.claimsRuntimeButton && callbacks_.claimsRuntimeButton(profileID, button);
    return modeImplicit && !modeOverridden && !binding.singleOverridePresent && !claimed &&
           !nativeKeysNeutralized_ && !activeDeviceIsSeized_ && !binding.hasDouble &&
           !binding.hasLong && !isAppSwitcherActive() && !thisApplicationFrontmost &&
           ((button == RemoteButton::left && binding.single == ButtonAction::arrowLeft) ||
            (button == RemoteButton::right && binding.single == ButtonAction::arrowRight));
  }();

  if (!passthroughAllowed &&
      (shouldArmNativeEvent(button) || binding.single == ButtonAction::appSwitcher) &&
      !hid_button_usage::armsOnReportPath(button)) {
    arm(button, RemoteEventEdge::down);
  }
  // The passthrough key was not armed above; an edge that goes no further swallows it too.
  auto armUntakenPassthrough = [&] {
    if (passthroughAllowed && !activeDeviceIsSeized_) {
      arm(button, RemoteEventEdge::down);
    }
  };

  bool shouldPerform = true;
  if (deviceFingerprint_ && callbacks_.onButtonPressed) {
    if (auto answer =
            callbacks_.onButtonPressed(dependencies_.profileID, *deviceFingerprint_, button)) {
      if (!dependencies_.profileID) {
        dependencies_.profileID = answer->profileID;
      }
      shouldPerform = answer->shouldPerformAction;
    }
  }
  if (!dependencies_.profileID || !shouldPerform) {
    armUntakenPassthrough();
    return;
  }
  const auto profileID = dependencies_.profileID;
  binding.singleOverridePresent = singleOverridePresent();
  if (callbacks_.onRuntimeButton &&
      callbacks_.onRuntimeButton(
          profileID, button, RemoteButtonPhase::press,
          static_cast<std::int64_t>(timestampNanoseconds /
                                    hid_button_usage::kNanosecondsPerMillisecond))) {
    armUntakenPassthrough();
    return;
  }
  binding = bindingNow();

  if (button == RemoteButton::back && handlePendingLayerCloseBack()) {
    return;
  }
  if ((button == RemoteButton::up || button == RemoteButton::down) &&
      handlePendingLayerCloseArrow(button)) {
    return;
  }
  if (isAppSwitcherActive()) {
    const bool swallowsOthers =
        binding.single == ButtonAction::appSwitcher ? binding.hasDouble || binding.hasLong : true;
    if (handleAppSwitcherControlPress(button, usage, swallowsOthers)) {
      return;
    }
    log("HID GESTURE button=" + raw + " trigger=singleClick path=app_switcher");
    if (!performAppSwitcherAction(button, ButtonTrigger::singleClick)) {
      abandon = true;
    }
    return;
  }
  const std::string single(lumaro::toRaw(binding.single));
  if (passthroughAllowed) {
    buttons_.nativePassthroughUsages.insert(usage);
    log("HID NATIVE PASSTHROUGH button=" + raw + " action=" + single);
    return;
  }
  if (binding.singleOverridePresent) {
    log("HID ROUTE button=" + raw +
        " trigger=singleClick path=configured reason=single_click_override override_present=true");
  }

  const auto snapshot = interactionSnapshot(button, profileID);
  const bool latchApplies = snapshot.mode == RemoteButtonHoldMode::once && !snapshot.opaqueDouble &&
                            snapshot.doubleClick.action == ButtonAction::disabled &&
                            !snapshot.opaqueLong &&
                            snapshot.longPress.action == ButtonAction::disabled;
  if (latchApplies) {
    const bool singleRepeats = allowsRepeat(snapshot.single.action);
    const bool exempt =
        binding.singleOverridePresent || overrideAnswers(ButtonTrigger::doubleClick) ||
        overrideAnswers(ButtonTrigger::longPress) || singleRepeats ||
        (snapshot.single.action == ButtonAction::customShortcut && snapshot.single.shortcut &&
         snapshot.single.shortcut->isRepeatableNavigationKey()) ||
        settings.allowsRapidPress(button, profileID);
    // A repeatable single skips the latch, except an arrow inside this application, where it
    // does not repeat.
    const bool skipsLatch =
        singleRepeats && !(thisApplicationFrontmost && edgeIsArrowAction(snapshot.single.action));
    if (!skipsLatch) {
      if (auto timer = buttons_.nonRepeatableReleaseTimers.find(button);
          timer != buttons_.nonRepeatableReleaseTimers.end()) {
        timer->second.cancel();
        buttons_.nonRepeatableReleaseTimers.erase(timer);
      }
      if (exempt) {
        buttons_.nonRepeatablePressedButtons.erase(button);
      } else if (!buttons_.nonRepeatablePressedButtons.insert(button).second) {
        log("HID PRESS rejected button=" + raw + " action=" + single +
            " reason=awaiting_stable_release stable_release_ms=" +
            std::to_string(hid_button_usage::kStableReleaseMilliseconds) +
            pressLatchDiagnosticSuffix(button));
        return;
      }
    }
  }

  log("HID GESTURE button=" + raw + " path=raw mode=" +
      (snapshot.mode ? std::string(lumaro::toRaw(*snapshot.mode)) : std::string("invalid")) +
      " external_result=unknown");
  const lumaro::LifetimeToken::Watch alive = lifetime_.watch();
  const auto capturedProfile = profileID;
  const auto capturedFrontmost = frontmost;
  auto valid = [alive, this, button, capturedProfile, capturedFrontmost, snapshot] {
    if (!alive.alive() || dependencies_.profileID != capturedProfile) {
      return false;
    }
    if (hooks_.runtimePermissions && !hooks_.runtimePermissions()) {
      return false;
    }
    if (frontmostBundleIdentifier() != capturedFrontmost) {
      return false;
    }
    return interactionSnapshot(button, dependencies_.profileID).hasSameBinding(snapshot);
  };
  auto perform = [alive, this, button](ButtonTrigger trigger,
                                       const ConfiguredButtonAction& configured) {
    return alive.alive() && performConfiguredAction(button, trigger, configured);
  };
  RemoteButtonInteractionController::HoldStarter beginHold;
  if (hooks_.holdBeginPerformer) {
    beginHold = hooks_.holdBeginPerformer;
  }
  RemoteButtonInteractionController::HoldEnder endHold;
  if (hooks_.holdEndPerformer) {
    // A held key is let go whatever became of the monitor.
    endHold = [end = hooks_.holdEndPerformer](const std::string& reason) { end(reason); };
  }
  buttonInteractions().handle(
      RemoteButtonPhase::press, button, [&snapshot] { return snapshot; }, std::move(valid),
      std::move(perform), std::move(beginHold), std::move(endHold));
}

void HIDRemoteMonitor::handleRelease(std::uint16_t usage, std::uint64_t timestampNanoseconds,
                                     bool& abandon) {
  AppSettings& settings = dependencies_.settings;
  const auto button = hid_button_usage::buttonOfUsage(usage);
  const bool wasPassthrough = buttons_.nativePassthroughUsages.erase(usage) > 0;
  if (!wasPassthrough && button &&
      (shouldArmNativeEvent(*button) ||
       settings.action(*button, dependencies_.profileID) == ButtonAction::appSwitcher)) {
    arm(*button, RemoteEventEdge::up);
  }
  if (auto repeat = buttons_.repeatTimers.find(usage); repeat != buttons_.repeatTimers.end()) {
    repeat->second.cancel();
    buttons_.repeatTimers.erase(repeat);
  }
  buttons_.lastPageRepeatAt.erase(usage);
  if (!button) {
    return;
  }
  if (callbacks_.onRuntimeButton &&
      callbacks_.onRuntimeButton(
          dependencies_.profileID, *button, RemoteButtonPhase::release,
          static_cast<std::int64_t>(timestampNanoseconds /
                                    hid_button_usage::kNanosecondsPerMillisecond))) {
    return;
  }
  if (buttonInteractions().hasInteraction(*button)) {
    const auto profileID = dependencies_.profileID;
    buttonInteractions().handle(
        RemoteButtonPhase::release, *button,
        [&settings, button = *button, profileID] {
          return settings.interactionSnapshot(button, profileID);
        },
        [] { return false; }, [](ButtonTrigger, const ConfiguredButtonAction&) { return false; },
        nullptr, nullptr);
    scheduleNonRepeatableRelease(*button);
    return;
  }
  scheduleNonRepeatableRelease(*button);
  if (!fallbackGestures_->release(*button)) {
    abandon = true;
  }
}

}  // namespace kestrune
