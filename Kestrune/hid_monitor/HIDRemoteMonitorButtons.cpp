// The HID remote monitor's button state machine: report usages into press and release edges.
// A press is routed to the system's own key, the coordinator, the switcher and the layer it left,
// the press latch or the interaction controller: what the route depends on is read here, chosen
// by routeHIDPress (HIDPressRouting.h) and carried out here.

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "Foundation/Log.h"
#include "Kestrune/hid_monitor/HIDButtonUsage.h"
#include "Kestrune/hid_monitor/HIDPressRouting.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/settings/InteractionSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"

namespace kestrune {

namespace {

// The voice key's usages, observed for timing only.
struct EdgeVoiceUsageRow {
  std::uint16_t usage;
  std::string_view name;
};
constexpr std::array kEdgeVoiceUsageRows{EdgeVoiceUsageRow{0x3E, "f5"},
                                         EdgeVoiceUsageRow{0x0C, "letter_i"}};

// A button profile answers for the trigger.
bool edgeOverrideAnswers(const ProfileBindingStore& profiles,
                         const std::optional<lumaro::Uuid>& profileID, RemoteButton button,
                         ButtonTrigger trigger) {
  return profiles.configuredActionOverride(profileID, button, trigger).has_value();
}

template <class... Handlers>
struct PressRouteVisitor : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
PressRouteVisitor(Handlers...) -> PressRouteVisitor<Handlers...>;

}  // namespace

std::optional<std::string> HIDRemoteMonitor::frontmostBundleIdentifier() const {
  return services_.system.frontmostBundleIdentifier();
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
  listener_->hidMonitorActiveButtonsDidChange(dependencies_.profileID, buttons(usages));

  for (std::uint16_t usage : pressed) {
    if (auto button = hid_button_usage::buttonOfUsage(usage)) {
      if (!handlePress(usage, *button, timestampNanoseconds)) {
        return;
      }
    }
  }
  for (std::uint16_t usage : released) {
    if (!handleRelease(usage, timestampNanoseconds)) {
      return;
    }
  }
}

bool HIDRemoteMonitor::handlePress(std::uint16_t usage, RemoteButton button,
                                   std::uint64_t timestampNanoseconds) {
  HIDPressFacts facts{.opening = readPressOpening(button)};
  if (startHIDPress(facts.opening).armsNativeDown) {
    arm(button, RemoteEventEdge::down);
  }
  facts.coordinator = askCoordinatorAboutPress(button, timestampNanoseconds);
  facts.deviceSeized = activeDeviceIsSeized_;
  if (facts.coordinator == HIDPressCoordinatorAnswer::letThrough) {
    facts.routing = readPressRouting(button);
  }
  return runPressRoute(routeHIDPress(facts), facts, usage);
}

// ---- What a press's routing reads ----

HIDPressBinding HIDRemoteMonitor::pressBinding(RemoteButton button) const {
  const auto& profileID = dependencies_.profileID;
  auto hasOverrideBinding = [&](ButtonTrigger trigger) {
    return services_.actions.hasOverrideBinding(profileID, button, trigger);
  };
  auto hasBinding = [&](ButtonTrigger trigger) {
    const std::optional<ConfiguredButtonAction> resolved =
        dependencies_.profiles.configuredActionOverride(profileID, button, trigger);
    const auto action =
        (resolved ? *resolved
                  : dependencies_.profiles.configuredBaseAction(button, trigger, profileID))
            .normalizedForExecution()
            .action;
    return action != ButtonAction::disabled || hasOverrideBinding(trigger);
  };
  return {.hasDouble = hasBinding(ButtonTrigger::doubleClick),
          .hasLong = hasBinding(ButtonTrigger::longPress),
          .single = dependencies_.profiles.action(button, profileID),
          .singleOverridePresent = dependencies_.profiles.buttonOverrides() != nullptr
                                       ? edgeOverrideAnswers(dependencies_.profiles, profileID,
                                                             button, ButtonTrigger::singleClick)
                                       : hasOverrideBinding(ButtonTrigger::singleClick)};
}

HIDPressOpening HIDRemoteMonitor::readPressOpening(RemoteButton button) const {
  const auto& profileID = dependencies_.profileID;
  HIDPressOpening opening{.button = button,
                          .binding = pressBinding(button),
                          .frontmost = frontmostBundleIdentifier(),
                          .profileKnown = profileID.has_value(),
                          .nativeKeysNeutralized = nativeKeysNeutralized_,
                          .deviceSeized = activeDeviceIsSeized_,
                          .switcherActive = isAppSwitcherActive(),
                          .swallowsNativeKey = shouldArmNativeEvent(button)};
  if (profileID) {
    const auto raw = std::string(lumaro::toRaw(button));
    const auto interaction = dependencies_.interaction.buttonInteractionSettings(profileID);
    const auto& migrated = interaction.migratedRepeatButtons;
    opening.modeImplicit = !interaction.modes.contains(raw) ||
                           (migrated && std::ranges::find(*migrated, raw) != migrated->end());
    opening.modeOverridden =
        dependencies_.profiles.interactionModeOverride(profileID, button).has_value();
    opening.claimedByCoordinator = listener_->hidMonitorClaimsRuntimeButton(profileID, button);
  }
  return opening;
}

HIDPressCoordinatorAnswer HIDRemoteMonitor::askCoordinatorAboutPress(
    RemoteButton button, std::uint64_t timestampNanoseconds) {
  bool shouldPerform = true;
  if (deviceFingerprint_) {
    if (auto answer = listener_->hidMonitorButtonPressed(*this, dependencies_.profileID,
                                                         *deviceFingerprint_, button)) {
      if (!dependencies_.profileID) {
        dependencies_.profileID = answer->profileID;
      }
      shouldPerform = answer->shouldPerformAction;
    }
  }
  // Runtime bindings are offered only a press of a profile whose action may run.
  if (!dependencies_.profileID || !shouldPerform) {
    return HIDPressCoordinatorAnswer::unclaimed;
  }
  if (listener_->hidMonitorRuntimeButton(
          dependencies_.profileID, button, RemoteButtonPhase::press,
          static_cast<std::int64_t>(timestampNanoseconds /
                                    hid_button_usage::kNanosecondsPerMillisecond))) {
    return HIDPressCoordinatorAnswer::takenByRuntime;
  }
  return HIDPressCoordinatorAnswer::letThrough;
}

HIDPressRouting HIDRemoteMonitor::readPressRouting(RemoteButton button) {
  const auto& profileID = dependencies_.profileID;
  HIDPressRouting routing{.binding = pressBinding(button), .switcherActive = isAppSwitcherActive()};
  if (takesPendingLayerClose(button, routing.switcherActive) && appSwitcher_.pendingLayerClose) {
    const auto frontmostProcess = services_.system.frontmostProcessIdentifier();
    routing.layerClose =
        HIDPressLayerClose{.pending = *std::exchange(appSwitcher_.pendingLayerClose, std::nullopt),
                           .frontmostProcess = frontmostProcess,
                           .frontmostBundle = frontmostBundleIdentifier()};
  }
  routing.snapshot = interactionSnapshot(button, profileID);
  routing.overrideAnswersDoubleOrLong =
      edgeOverrideAnswers(dependencies_.profiles, profileID, button, ButtonTrigger::doubleClick) ||
      edgeOverrideAnswers(dependencies_.profiles, profileID, button, ButtonTrigger::longPress);
  routing.rapidPressAllowed = dependencies_.profiles.allowsRapidPress(button, profileID);
  routing.latched = buttons_.nonRepeatablePressedButtons.contains(button);
  return routing;
}

// ---- Carrying a route out ----

bool HIDRemoteMonitor::runPressRoute(const HIDPressRoute& route, HIDPressFacts& facts,
                                     std::uint16_t usage) {
  using namespace hid_press_route;
  const RemoteButton button = facts.opening.button;
  const std::string raw(lumaro::toRaw(button));
  const auto armUntakenPassthrough = [&](bool armsNativeDown) {
    if (armsNativeDown) {
      arm(button, RemoteEventEdge::down);
    }
    return true;
  };
  return std::visit(
      PressRouteVisitor{
          [&](const Unclaimed& kept) { return armUntakenPassthrough(kept.armsNativeDown); },
          [&](const TakenByRuntime& kept) { return armUntakenPassthrough(kept.armsNativeDown); },
          [&](const EscapesLayer& escape) {
            escapePendingLayer(escape.pending);
            return true;
          },
          [&](const ReentersPicker&) {
            if (reenterWindowPicker(button)) {
              return true;
            }
            HIDPressFacts withoutLayer = facts;
            withoutLayer.routing.layerClose.reset();
            return runPressRoute(routeHIDPress(withoutLayer), withoutLayer, usage);
          },
          [&](const ControlsSwitcher&) {
            handleAppSwitcherControlPress(button, usage);
            return true;
          },
          [&](const SwallowedBySwitcher&) {
            log("HID APP SWITCHER swallowed button=" + raw + " phase=session");
            return true;
          },
          [&](const AdvancesSwitcher&) {
            log("HID GESTURE button=" + raw + " trigger=singleClick path=app_switcher");
            return performAppSwitcherAction(button, ButtonTrigger::singleClick);
          },
          [&](const PassesThrough& passes) {
            buttons_.nativePassthroughUsages.insert(usage);
            log("HID NATIVE PASSTHROUGH button=" + raw +
                " action=" + std::string(lumaro::toRaw(passes.single)));
            return true;
          },
          [&](const RejectedByLatch& rejected) {
            cancelLatchRelease(button);
            log("HID PRESS rejected button=" + raw +
                " action=" + std::string(lumaro::toRaw(rejected.single)) +
                " reason=awaiting_stable_release stable_release_ms=" +
                std::to_string(hid_button_usage::kStableReleaseMilliseconds) +
                pressLatchDiagnosticSuffix(button));
            return true;
          },
          [&](const ToInteraction& interaction) {
            runPressInteraction(interaction, facts);
            return true;
          },
      },
      route);
}

void HIDRemoteMonitor::cancelLatchRelease(RemoteButton button) {
  if (auto timer = buttons_.nonRepeatableReleaseTimers.find(button);
      timer != buttons_.nonRepeatableReleaseTimers.end()) {
    timer->second.cancel();
    buttons_.nonRepeatableReleaseTimers.erase(timer);
  }
}

void HIDRemoteMonitor::runPressInteraction(const hid_press_route::ToInteraction& route,
                                           HIDPressFacts& facts) {
  using hid_press_route::Latch;
  const RemoteButton button = facts.opening.button;
  const std::string raw(lumaro::toRaw(button));
  if (route.singleClickOverride) {
    log("HID ROUTE button=" + raw +
        " trigger=singleClick path=configured reason=single_click_override override_present=true");
  }
  if (route.latch != Latch::untouched) {
    cancelLatchRelease(button);
  }
  if (route.latch == Latch::exempted) {
    buttons_.nonRepeatablePressedButtons.erase(button);
  } else if (route.latch == Latch::entered) {
    buttons_.nonRepeatablePressedButtons.insert(button);
  }

  RemoteButtonInteractionSnapshot& snapshot = facts.routing.snapshot;
  log("HID GESTURE button=" + raw + " path=raw mode=" +
      (snapshot.mode ? std::string(lumaro::toRaw(*snapshot.mode)) : std::string("invalid")) +
      " external_result=unknown");
  // The interaction controller is the monitor's own: these go with it. The check keeps its own
  // copy of the snapshot, which an init-capture lets move into the controller's function; it
  // rebuilds the button's snapshot only when a setting or an answer the snapshot reads changed.
  auto valid = [this, button, capturedProfile = dependencies_.profileID,
                capturedFrontmost = facts.opening.frontmost,
                held = HIDHeldBinding(snapshot)]() mutable {
    if (dependencies_.profileID != capturedProfile) {
      return false;
    }
    if (!services_.system.runtimePermissions()) {
      return false;
    }
    if (frontmostBundleIdentifier() != capturedFrontmost) {
      return false;
    }
    const auto& profileID = dependencies_.profileID;
    return held.stillBound(settingsAssignments_, heldBindingReads(button, profileID),
                           [&] { return interactionSnapshot(button, profileID); });
  };
  auto perform = [this, button](ButtonTrigger trigger, const ConfiguredButtonAction& configured) {
    return performConfiguredAction(button, trigger, configured);
  };
  HIDMonitorActionHandlers& actions = services_.actions;
  auto beginHold = [&actions](const ConfiguredButtonAction& configured) {
    return actions.beginHold(configured);
  };
  // A held key is let go whatever became of the monitor: the handlers outlive it.
  auto endHold = [&actions](const std::string& reason) { actions.endHold(reason); };
  // The interaction takes the routing's snapshot itself, not a copy.
  buttonInteractions().handle(
      RemoteButtonPhase::press, button, [&snapshot] { return std::move(snapshot); },
      std::move(valid), std::move(perform), std::move(beginHold), std::move(endHold));
}

bool HIDRemoteMonitor::handleRelease(std::uint16_t usage, std::uint64_t timestampNanoseconds) {
  const auto button = hid_button_usage::buttonOfUsage(usage);
  const bool wasPassthrough = buttons_.nativePassthroughUsages.erase(usage) > 0;
  if (!wasPassthrough && button &&
      (shouldArmNativeEvent(*button) ||
       dependencies_.profiles.action(*button, dependencies_.profileID) ==
           ButtonAction::appSwitcher)) {
    arm(*button, RemoteEventEdge::up);
  }
  if (auto repeat = buttons_.repeatTimers.find(usage); repeat != buttons_.repeatTimers.end()) {
    repeat->second.cancel();
    buttons_.repeatTimers.erase(repeat);
  }
  buttons_.lastPageRepeatAt.erase(usage);
  if (!button) {
    return true;
  }
  if (listener_->hidMonitorRuntimeButton(
          dependencies_.profileID, *button, RemoteButtonPhase::release,
          static_cast<std::int64_t>(timestampNanoseconds /
                                    hid_button_usage::kNanosecondsPerMillisecond))) {
    return true;
  }
  if (buttonInteractions().hasInteraction(*button)) {
    const auto profileID = dependencies_.profileID;
    buttonInteractions().handle(
        RemoteButtonPhase::release, *button,
        [&interaction = dependencies_.interaction, button = *button, profileID] {
          return interaction.interactionSnapshot(button, profileID);
        },
        [] { return false; }, [](ButtonTrigger, const ConfiguredButtonAction&) { return false; },
        nullptr, nullptr);
    scheduleNonRepeatableRelease(*button);
    return true;
  }
  scheduleNonRepeatableRelease(*button);
  return fallbackGestures_->release(*button);
}

}  // namespace kestrune
