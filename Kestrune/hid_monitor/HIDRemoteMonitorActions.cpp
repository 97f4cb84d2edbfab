// The HID remote monitor's configured actions: a recognised trigger becomes the coordinator's
// action, an internal action or a switcher step; and the rules for when a held button repeats.

#include "Foundation/Log.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Platform/bundle/BundleInformation.h"

namespace kestrune {

namespace {

bool actionIsThisApplication(const std::optional<std::string>& bundleIdentifier) {
  return bundleIdentifier == lumaro::platform::kDefaultBundleIdentifier;
}

// The Delete key without modifiers.
constexpr std::uint16_t kActionDeleteKeyCode = 51;

}  // namespace

bool HIDRemoteMonitor::performConfiguredAction(
    RemoteButton button, ButtonTrigger trigger,
    const std::optional<ConfiguredButtonAction>& captured) {
  if (!services_.system.runtimePermissions()) {
    releaseForRevokedPermissions();
    return false;
  }
  const auto profileID = dependencies_.profileID;
  const std::string fields = "button=" + std::string(lumaro::toRaw(button)) +
                             " trigger=" + std::string(lumaro::toRaw(trigger));
  if (services_.actions.performOverrideAction(profileID, button, trigger)) {
    lumaro::writeLog("HID BUTTON " + fields + " action=private_feature");
    return true;
  }
  ConfiguredButtonAction configured;
  if (captured) {
    configured = *captured;
  } else {
    const ProfileBindingStore& profiles = dependencies_.profiles;
    const std::optional<ConfiguredButtonAction> overridden =
        profiles.configuredActionOverride(profileID, button, trigger);
    configured =
        (overridden ? *overridden : profiles.configuredBaseAction(button, trigger, profileID))
            .normalizedForExecution();
  }
  const std::string action(lumaro::toRaw(configured.action));
  if ((isAppSwitcherActive() && button == RemoteButton::tv) ||
      configured.action == ButtonAction::appSwitcher) {
    return performAppSwitcherAction(button, trigger);
  }
  if (isAppSwitcherActive()) {
    finishAppSwitcherLifecycle("unrelated_action_" + action, false, false);
  }
  if (configured.action == ButtonAction::toggleLongRecording ||
      configured.action == ButtonAction::openCommonPhrases) {
    listener_->hidMonitorInternalAction(profileID, configured.action);
    lumaro::writeLog("HID BUTTON " + fields + " action=" + action);
    return true;
  }
  if (!services_.actions.performAction(button, trigger, configured)) {
    log("HID ACTION failed " + fields + " action=" + action + " path=button monitor_retained=true");
    return false;
  }
  lumaro::writeLog("HID BUTTON " + fields + " action=" + action);
  return true;
}

bool HIDRemoteMonitor::shouldRepeat(const ConfiguredButtonAction& configured,
                                    const std::optional<std::string>& frontmostBundleIdentifier) {
  const bool navigationShortcut = configured.action == ButtonAction::customShortcut &&
                                  configured.shortcut &&
                                  configured.shortcut->isRepeatableNavigationKey();
  if (!allowsRepeat(configured.action) && !navigationShortcut) {
    return false;
  }
  if (!actionIsThisApplication(frontmostBundleIdentifier)) {
    return true;
  }
  // Inside this application arrows do not repeat, Delete does.
  if (configured.action == ButtonAction::deleteBackward) {
    return true;
  }
  if (configured.action == ButtonAction::customShortcut && configured.shortcut &&
      configured.shortcut->keyCode == kActionDeleteKeyCode) {
    return true;
  }
  return !configured.isDirectionalOrDeleteBackward();
}

bool HIDRemoteMonitor::shouldRepeat(ButtonAction action,
                                    const std::optional<std::string>& frontmostBundleIdentifier) {
  return heldActionRepeats(action, frontmostBundleIdentifier);
}

}  // namespace kestrune
