// The HID remote monitor's button bookkeeping: edge times and their log suffixes, the press
// latch's release, the snapshot a press works from, native-key arming, and the resets.

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/hid/HIDReportClock.h"
#include "Kestrune/hid_monitor/HIDButtonUsage.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/remote_buttons/KeyboardEventSuppressor.h"
#include "Kestrune/settings/InteractionSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"

namespace kestrune {

namespace {

std::string bookkeepingTimingItem(RemoteButton button, std::uint64_t milliseconds) {
  return std::string(lumaro::toRaw(button)) + ":" + std::to_string(milliseconds);
}

std::string bookkeepingJoined(const std::vector<std::string>& items) {
  std::string joined;
  for (const auto& item : items) {
    joined += (joined.empty() ? "" : ",") + item;
  }
  return joined;
}

void bookkeepingCancelAll(auto& timers) {
  for (auto& entry : timers) {
    entry.second.cancel();
  }
  timers.clear();
}

}  // namespace

std::string HIDRemoteMonitor::buttonList(const std::set<std::uint16_t>& usages) {
  std::vector<std::string> names;
  for (RemoteButton button : buttons(usages)) {
    names.push_back(std::string(lumaro::toRaw(button)));
  }
  std::ranges::sort(names);
  if (names.empty()) {
    return "none";
  }
  std::string list;
  for (const auto& name : names) {
    list += (list.empty() ? "" : ",") + name;
  }
  return list;
}

void HIDRemoteMonitor::arm(RemoteButton button, RemoteEventEdge edge) {
  dependencies_.eventSuppressor.arm(nativeEvents(button), edge);
}

bool HIDRemoteMonitor::shouldArmNativeEvent(RemoteButton button) const {
  if (hid_button_usage::armsOnReportPath(button)) {
    return !activeDeviceIsSeized_ || !nativeKeysNeutralized_;
  }
  return !nativeKeysNeutralized_;
}

std::string HIDRemoteMonitor::recordPhysicalEdgeTiming(const std::set<std::uint16_t>& pressed,
                                                       const std::set<std::uint16_t>& released,
                                                       std::uint64_t now) {
  std::vector<std::string> sinceRelease;
  for (std::uint16_t usage : pressed) {
    if (auto button = hid_button_usage::buttonOfUsage(usage)) {
      if (auto last = buttons_.lastPhysicalReleaseAt.find(*button);
          last != buttons_.lastPhysicalReleaseAt.end()) {
        sinceRelease.push_back(bookkeepingTimingItem(
            *button, hid_button_usage::elapsedMilliseconds(now, last->second)));
      }
      buttons_.physicalPressStartedAt[*button] = now;
    }
  }
  std::vector<std::string> holds;
  for (std::uint16_t usage : released) {
    if (auto button = hid_button_usage::buttonOfUsage(usage)) {
      if (auto started = buttons_.physicalPressStartedAt.find(*button);
          started != buttons_.physicalPressStartedAt.end()) {
        holds.push_back(bookkeepingTimingItem(
            *button, hid_button_usage::elapsedMilliseconds(now, started->second)));
        buttons_.physicalPressStartedAt.erase(started);
      }
      buttons_.lastPhysicalReleaseAt[*button] = now;
    }
  }
  std::string suffix;
  if (!sinceRelease.empty()) {
    suffix += " since_release_ms=" + bookkeepingJoined(sinceRelease);
  }
  if (!holds.empty()) {
    suffix += " hold_ms=" + bookkeepingJoined(holds);
  }
  return suffix;
}

std::string HIDRemoteMonitor::pressLatchDiagnosticSuffix(RemoteButton button) const {
  auto last = buttons_.lastPhysicalReleaseAt.find(button);
  if (last == buttons_.lastPhysicalReleaseAt.end()) {
    return " since_release_ms=unobserved";
  }
  const std::uint64_t now = HIDReportClock::nanosecondsOf(dependencies_.mainQueue.clock().uptime());
  const std::uint64_t since = hid_button_usage::elapsedMilliseconds(now, last->second);
  const std::uint64_t remaining = since >= hid_button_usage::kStableReleaseMilliseconds
                                      ? 0
                                      : hid_button_usage::kStableReleaseMilliseconds - since;
  return " since_release_ms=" + std::to_string(since) +
         " latch_remaining_ms=" + std::to_string(remaining);
}

void HIDRemoteMonitor::scheduleNonRepeatableRelease(RemoteButton button) {
  if (!buttons_.nonRepeatablePressedButtons.contains(button)) {
    return;
  }
  auto& timers = buttons_.nonRepeatableReleaseTimers;
  if (auto pending = timers.find(button); pending != timers.end()) {
    pending->second.cancel();
  }
  timers[button] =
      queued_.postAfter(hidDelay(hid_button_usage::kStableReleaseMilliseconds), [this, button] {
        buttons_.nonRepeatableReleaseTimers.erase(button);
        buttons_.nonRepeatablePressedButtons.erase(button);
      });
}

// Every answer read here or by the settings' snapshot beside the stored settings is also read
// by heldBindingReads(), so that a held press's check can tell when a rebuild would differ.
RemoteButtonInteractionSnapshot HIDRemoteMonitor::interactionSnapshot(
    RemoteButton button, const std::optional<lumaro::Uuid>& profileID) const {
  auto opaque = [&](ButtonTrigger trigger) {
    if (!services_.actions.hasOverrideBinding(profileID, button, trigger)) {
      return false;
    }
    return !dependencies_.profiles.configuredActionOverride(profileID, button, trigger).has_value();
  };
  auto snapshot = dependencies_.interaction.interactionSnapshot(button, profileID, opaque);
  const auto frontmost = frontmostBundleIdentifier();
  snapshot.repeatAllowed = shouldRepeat(
      snapshot.mode == RemoteButtonHoldMode::repeatLong ? snapshot.longPress : snapshot.single,
      frontmost);
  if (auto targets = services_.actions.holdTargets(profileID, button)) {
    snapshot.holdableSingle = targets->single;
    snapshot.holdableLong = targets->longPress;
  }
  const std::optional<ConfiguredButtonAction>* held = nullptr;
  if (snapshot.mode == RemoteButtonHoldMode::singleHold) {
    held = &snapshot.holdableSingle;
  } else if (snapshot.mode == RemoteButtonHoldMode::longHold) {
    held = &snapshot.holdableLong;
  }
  if (held && *held && (*held)->holdableKey()) {
    snapshot.repeatAllowed = shouldRepeat((*held)->action, frontmost);
  }
  if (snapshot.mode && isHoldDown(*snapshot.mode) && !snapshot.blockers(*snapshot.mode).empty()) {
    snapshot.mode = RemoteButtonHoldMode::once;
  }
  return snapshot;
}

HIDHeldBinding::Reads HIDRemoteMonitor::heldBindingReads(
    RemoteButton button, const std::optional<lumaro::Uuid>& profileID) const {
  auto override = [&](ButtonTrigger trigger) {
    return dependencies_.profiles.configuredActionOverride(profileID, button, trigger);
  };
  auto profileBinds = [&](ButtonTrigger trigger) {
    return services_.actions.hasOverrideBinding(profileID, button, trigger);
  };
  using T = ButtonTrigger;
  // Made in place: a held button reads them at every guard tick.
  return {// The settings ask the mode's override for the selected profile when given none.
          .modeOverride = dependencies_.profiles.interactionModeOverride(
              profileID ? profileID : dependencies_.profiles.selectedRemoteProfileID.get(), button),
          .actionOverrides = {override(T::singleClick), override(T::doubleClick),
                              override(T::longPress)},
          .profileBindings = {profileBinds(T::singleClick), profileBinds(T::doubleClick),
                              profileBinds(T::longPress)},
          .holdTargets = services_.actions.holdTargets(profileID, button)};
}

void HIDRemoteMonitor::resetGestureRecognition() {
  if (buttonInteractions_) {
    buttonInteractions_->cancelAll("input_reset");
  }
  fallbackGestures_->reset();
}

void HIDRemoteMonitor::resetInputState() {
  listener_->hidMonitorInputDidReset(dependencies_.profileID);
  resetAppSwitcherState();
  for (std::uint16_t usage :
       hid_button_usage::usagesMinus(buttons_.activeUsages, buttons_.nativePassthroughUsages)) {
    if (auto button = hid_button_usage::buttonOfUsage(usage);
        button && shouldArmNativeEvent(*button)) {
      arm(*button, RemoteEventEdge::up);
    }
  }
  bookkeepingCancelAll(buttons_.repeatTimers);
  buttons_.nativePassthroughUsages.clear();
  bookkeepingCancelAll(buttons_.nonRepeatableReleaseTimers);
  buttons_.nonRepeatablePressedButtons.clear();
  buttons_.physicalPressStartedAt.clear();
  buttons_.lastPhysicalReleaseAt.clear();
  resetGestureRecognition();
  buttons_.activeUsages.clear();
  listener_->hidMonitorActiveButtonsDidChange(dependencies_.profileID, {});
}

void HIDRemoteMonitor::cancelPendingButtonActions() {
  bookkeepingCancelAll(buttons_.repeatTimers);
  buttons_.lastPageRepeatAt.clear();
  bookkeepingCancelAll(buttons_.nonRepeatableReleaseTimers);
  buttons_.nonRepeatablePressedButtons.clear();
  // Only the fallback recognition: held keys and the interaction controller stay as they are.
  fallbackGestures_->reset();
  if (isAppSwitcherActive()) {
    finishAppSwitcherLifecycle("common_phrases_opened", false, false);
  }
}

}  // namespace kestrune
