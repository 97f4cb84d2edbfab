#include "Kestrune/hid_monitor/HIDPressRouting.h"

#include "Kestrune/hid_monitor/HIDButtonUsage.h"
#include "Platform/bundle/BundleInformation.h"

namespace kestrune {

namespace {

bool pressIsArrowAction(ButtonAction action) {
  return action == ButtonAction::arrowUp || action == ButtonAction::arrowDown ||
         action == ButtonAction::arrowLeft || action == ButtonAction::arrowRight;
}

bool frontmostIsThisApplication(const std::optional<std::string>& frontmost) {
  return frontmost == lumaro::platform::kDefaultBundleIdentifier;
}

// Where a press the coordinator let through goes once the switcher and the layer it left had
// their say: the press latch, then the interaction controller.
HIDPressRoute routeToInteraction(const HIDPressFacts& facts) {
  using namespace hid_press_route;
  const HIDPressRouting& routing = facts.routing;
  const RemoteButtonInteractionSnapshot& snapshot = routing.snapshot;
  const bool singleClickOverride = routing.binding.singleOverridePresent;
  const bool latchApplies = snapshot.mode == RemoteButtonHoldMode::once && !snapshot.opaqueDouble &&
                            snapshot.doubleClick.action == ButtonAction::disabled &&
                            !snapshot.opaqueLong &&
                            snapshot.longPress.action == ButtonAction::disabled;
  if (!latchApplies) {
    return ToInteraction{.latch = Latch::untouched, .singleClickOverride = singleClickOverride};
  }
  const bool exempt =
      singleClickOverride || routing.overrideAnswersDoubleOrLong ||
      allowsRepeat(snapshot.single.action) ||
      (snapshot.single.action == ButtonAction::customShortcut && snapshot.single.shortcut &&
       snapshot.single.shortcut->isRepeatableNavigationKey()) ||
      routing.rapidPressAllowed;
  // A single that repeats where it is pressed skips the latch.
  if (heldActionRepeats(snapshot.single.action, facts.opening.frontmost)) {
    return ToInteraction{.latch = Latch::untouched, .singleClickOverride = singleClickOverride};
  }
  if (exempt) {
    return ToInteraction{.latch = Latch::exempted, .singleClickOverride = singleClickOverride};
  }
  if (routing.latched) {
    return RejectedByLatch{routing.binding.single};
  }
  return ToInteraction{.latch = Latch::entered, .singleClickOverride = singleClickOverride};
}

}  // namespace

HIDPressStart startHIDPress(const HIDPressOpening& opening) {
  const RemoteButton button = opening.button;
  const HIDPressBinding& binding = opening.binding;
  const bool ownArrowKey =
      (button == RemoteButton::left && binding.single == ButtonAction::arrowLeft) ||
      (button == RemoteButton::right && binding.single == ButtonAction::arrowRight);
  const bool nativePassthrough = opening.profileKnown && opening.modeImplicit &&
                                 !opening.modeOverridden && !binding.singleOverridePresent &&
                                 !opening.claimedByCoordinator && !opening.nativeKeysNeutralized &&
                                 !opening.deviceSeized && !binding.hasDouble && !binding.hasLong &&
                                 !opening.switcherActive &&
                                 !frontmostIsThisApplication(opening.frontmost) && ownArrowKey;
  const bool armsNativeDown =
      !nativePassthrough &&
      (opening.swallowsNativeKey || binding.single == ButtonAction::appSwitcher) &&
      !hid_button_usage::armsOnReportPath(button);
  return {.nativePassthrough = nativePassthrough, .armsNativeDown = armsNativeDown};
}

HIDPressRoute routeHIDPress(const HIDPressFacts& facts) {
  using namespace hid_press_route;
  const RemoteButton button = facts.opening.button;
  const HIDPressStart start = startHIDPress(facts.opening);
  // A passthrough key that goes no further has its down swallowed after all.
  const bool armsUntakenPassthrough = start.nativePassthrough && !facts.deviceSeized;
  switch (facts.coordinator) {
    case HIDPressCoordinatorAnswer::unclaimed:
      return Unclaimed{armsUntakenPassthrough};
    case HIDPressCoordinatorAnswer::takenByRuntime:
      return TakenByRuntime{armsUntakenPassthrough};
    case HIDPressCoordinatorAnswer::letThrough:
      break;
  }
  const HIDPressRouting& routing = facts.routing;
  if (const auto& layer = routing.layerClose;
      layer && layer->frontmostProcess != layer->pending.processIdentifier) {
    // The chosen application is not in front: a window layer is still open over it.
    const auto& bundle = layer->pending.bundleIdentifier;
    if (button == RemoteButton::back && !(bundle && bundle == layer->frontmostBundle)) {
      return EscapesLayer{layer->pending};
    }
    if (button == RemoteButton::up || button == RemoteButton::down) {
      return ReentersPicker{};
    }
  }
  if (routing.switcherActive) {
    if (isSwitcherControlButton(button)) {
      return ControlsSwitcher{};
    }
    const bool swallowsOthers = routing.binding.single == ButtonAction::appSwitcher
                                    ? routing.binding.hasDouble || routing.binding.hasLong
                                    : true;
    if (swallowsOthers) {
      return SwallowedBySwitcher{};
    }
    return AdvancesSwitcher{};
  }
  if (start.nativePassthrough) {
    return PassesThrough{routing.binding.single};
  }
  return routeToInteraction(facts);
}

bool takesPendingLayerClose(RemoteButton button, bool switcherActive) {
  return !switcherActive && (button == RemoteButton::back || button == RemoteButton::up ||
                             button == RemoteButton::down);
}

bool isSwitcherControlButton(RemoteButton button) {
  switch (button) {
    case RemoteButton::up:
    case RemoteButton::down:
    case RemoteButton::left:
    case RemoteButton::right:
    case RemoteButton::ok:
    case RemoteButton::back:
      return true;
    default:
      return false;
  }
}

bool heldActionRepeats(ButtonAction action, const std::optional<std::string>& frontmost) {
  return allowsRepeat(action) &&
         !(frontmostIsThisApplication(frontmost) && pressIsArrowAction(action));
}

}  // namespace kestrune
