// Fuzzes what a press of a remote button is decided from, with no settings store and no monitor:
// a remote's mappings read from their stored text, the interaction snapshot of one of its
// buttons made from them as the store makes it, the snapshot's hold-mode rules, and the press
// routing's decision over it. The first two bytes pick the button, whether its mode is an
// override's, and the press's facts; the rest is the mappings' JSON. What reads writes back
// unchanged, and the typed views of the mappings are their own stored form's.
// hid_monitor_report_sequence runs the monitor over the store, far fewer times a second.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Foundation/EnumTable.h"
#include "Kestrune/hid_monitor/HIDPressRouting.h"
#include "Kestrune/remote_profiles/RemoteProfilesJson.h"
#include "fuzz/FuzzTarget.h"

namespace interaction_snapshot_fuzz {

using namespace kestrune;

void require(bool condition) {
  if (!condition) {
    std::abort();
  }
}

template <class E>
E pick(std::uint8_t byte) {
  const auto& entries = lumaro::EnumTable<E>::entries;
  return entries[byte % entries.size()].first;
}

ConfiguredButtonAction boundTo(const RemoteDeviceMappings& mappings, RemoteButton button,
                               ButtonTrigger trigger) {
  if (trigger == ButtonTrigger::singleClick) {
    ConfiguredButtonAction single;
    const auto bindings = mappings.parsedButtonBindings();
    if (auto found = bindings.find(button); found != bindings.end()) {
      single.action = found->second;
    }
    const auto shortcuts = mappings.parsedButtonShortcuts();
    if (auto found = shortcuts.find(button); found != shortcuts.end()) {
      single.shortcut = found->second;
    }
    return single.normalizedForExecution();
  }
  const auto secondary = mappings.parsedSecondaryButtonBindings();
  if (auto triggers = secondary.find(button); triggers != secondary.end()) {
    if (auto found = triggers->second.find(trigger); found != triggers->second.end()) {
      return found->second.normalizedForExecution();
    }
  }
  return ConfiguredButtonAction::disabled();
}

// The button's snapshot from the remote's mappings, its mode settled; `facts` says which
// triggers a button profile answers for and whether the button may hold a key down.
RemoteButtonInteractionSnapshot snapshotOf(const RemoteDeviceMappings& mappings,
                                           RemoteButton button, bool modeOverridden,
                                           std::uint8_t facts) {
  RemoteButtonInteractionSnapshot snapshot;
  snapshot.settings = mappings.interactionSettings.value_or(RemoteButtonInteractionSettings{});
  const auto mode = snapshot.settings.modes.find(std::string(lumaro::toRaw(button)));
  snapshot.mode = mode == snapshot.settings.modes.end()
                      ? std::optional(RemoteButtonHoldMode::once)
                      : lumaro::fromRaw<RemoteButtonHoldMode>(mode->second);
  snapshot.single = boundTo(mappings, button, ButtonTrigger::singleClick);
  snapshot.doubleClick = boundTo(mappings, button, ButtonTrigger::doubleClick);
  snapshot.longPress = boundTo(mappings, button, ButtonTrigger::longPress);
  snapshot.opaqueDouble = (facts & 1) != 0;
  snapshot.opaqueLong = (facts & 2) != 0;
  snapshot.hasOpaqueBinding = (facts & 4) != 0 || snapshot.opaqueDouble || snapshot.opaqueLong;
  snapshot.allowsKeyHold = (facts & 8) != 0;
  snapshot.repeatInterval = button == RemoteButton::back ? 50 : 100;
  snapshot.holdableSingle = snapshot.single;
  snapshot.holdableLong = snapshot.longPress;
  snapshot.settleMode(button, modeOverridden);
  // A settled mode can run, unless an override holds a key down; settling again changes nothing.
  require(!snapshot.mode || snapshot.blockers(*snapshot.mode).empty() ||
          (modeOverridden && isHoldDown(*snapshot.mode)));
  RemoteButtonInteractionSnapshot again = snapshot;
  again.settleMode(button, modeOverridden);
  require(again == snapshot);
  return snapshot;
}

int run(const std::uint8_t* data, std::size_t size) {
  if (size < 2) {
    return 0;
  }
  const RemoteButton button = pick<RemoteButton>(data[0] & 0x7F);
  const bool modeOverridden = (data[0] & 0x80) != 0;
  const std::uint8_t facts = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data) + 2, size - 2);
  auto mappings = lumaro::json::decode<RemoteDeviceMappings>(text);
  if (!mappings) {
    return 0;
  }
  auto written = lumaro::json::encode(*mappings);
  require(written && lumaro::json::decode<RemoteDeviceMappings>(*written) == *mappings);
  // The typed views read back from their own stored form.
  const auto stored = RemoteDeviceMappings::make(
      mappings->parsedButtonBindings(), mappings->parsedButtonShortcuts(),
      mappings->parsedButtonApplicationProfileIDs(), mappings->parsedSecondaryButtonBindings(),
      mappings->parsedButtonRapidPressEnabled(), mappings->interactionSettings);
  require(stored.parsedButtonBindings() == mappings->parsedButtonBindings() &&
          stored.parsedSecondaryButtonBindings() == mappings->parsedSecondaryButtonBindings() &&
          stored.parsedButtonShortcuts() == mappings->parsedButtonShortcuts());

  const RemoteButtonInteractionSnapshot snapshot =
      snapshotOf(*mappings, button, modeOverridden, facts);
  for (const auto& [mode, raw] : lumaro::EnumTable<RemoteButtonHoldMode>::entries) {
    (void)snapshot.blockers(mode);
    for (const auto& [trigger, name] : lumaro::EnumTable<ButtonTrigger>::entries) {
      (void)snapshot.shouldClearHold(trigger, mode);
    }
  }
  (void)snapshot.unavailableReason();
  // A change of timing alone is no change of binding.
  RemoteButtonInteractionSnapshot retimed = snapshot;
  retimed.settings.doubleClickMilliseconds += 1;
  retimed.repeatInterval += 7;
  require(snapshot.hasSameBinding(snapshot) && snapshot.hasSameBinding(retimed));
  const RemoteButtonInteractionSnapshot other =
      snapshotOf(*mappings, pick<RemoteButton>((data[0] & 0x7F) + 1), modeOverridden, facts);
  require(snapshot.hasSameBinding(other) == other.hasSameBinding(snapshot));
  // The default stores repeatSingle only for an implicit once that could repeat.
  if (const auto mode = RemoteButtonHoldModeDefault::storedMode(std::nullopt, snapshot)) {
    RemoteButtonInteractionSnapshot repeating = snapshot;
    repeating.mode = RemoteButtonHoldMode::repeatSingle;
    require(*mode == RemoteButtonHoldMode::repeatSingle &&
            snapshot.mode == RemoteButtonHoldMode::once && !repeating.unavailableReason());
  }
  require(!RemoteButtonHoldModeDefault::storedMode(RemoteButtonHoldMode::once, snapshot));

  // Where the press goes once the coordinator has answered.
  HIDPressFacts press;
  press.opening.button = button;
  press.opening.binding = HIDPressBinding{
      snapshot.opaqueDouble || snapshot.doubleClick.action != ButtonAction::disabled,
      snapshot.opaqueLong || snapshot.longPress.action != ButtonAction::disabled,
      snapshot.single.action, (facts & 4) != 0};
  press.opening.profileKnown = (facts & 16) != 0;
  press.opening.nativeKeysNeutralized = (facts & 32) != 0;
  press.opening.swallowsNativeKey = (facts & 64) != 0;
  press.coordinator = static_cast<HIDPressCoordinatorAnswer>((facts >> 5) % 3);
  press.routing.binding = press.opening.binding;
  press.routing.switcherActive = (facts & 128) != 0;
  press.routing.snapshot = snapshot;
  press.routing.rapidPressAllowed = (facts & 16) != 0;
  (void)routeHIDPress(press);
  return 0;
}

}  // namespace interaction_snapshot_fuzz

LUMARO_FUZZ_TARGET(interaction_snapshot)(const std::uint8_t* data, std::size_t size) {
  return interaction_snapshot_fuzz::run(data, size);
}
