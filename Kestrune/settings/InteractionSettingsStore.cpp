// Interaction settings, hold modes and press timings: their stored forms, the hold-mode writes
// and their veto, the per-model timings and learnings, the snapshot a button press reads, and
// the migrations of values written by older versions.

#include "Kestrune/settings/InteractionSettingsStore.h"

#include <algorithm>

#include "Foundation/Bytes.h"
#include "Foundation/Log.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;
using lumaro::Uuid;

namespace {

bool isKnownModel(XiaomiRemoteModel model) {
  return model != XiaomiRemoteModel::unknown;
}

bool allowsKeyHold(RemoteButton button) {
  return button == RemoteButton::left || button == RemoteButton::right;
}

// A profile's own times as a model's timing, when they pass the ranges and steps of a timing;
// else the default timing. No repeat start either way.
RemoteButtonGestureTiming timingOfProfile(const RemoteDeviceProfile* profile) {
  const auto& settings = profile ? profile->mappings.interactionSettings : std::nullopt;
  if (settings &&
      isValidGestureTiming(settings->doubleClickMilliseconds, settings->longPressMilliseconds)) {
    return {settings->doubleClickMilliseconds, settings->longPressMilliseconds, std::nullopt};
  }
  return {};
}

// The interaction settings stored under their key; nothing when none decode.
std::optional<RemoteButtonInteractionSettings> storedInteractionSettings(
    const lumaro::platform::UserDefaults& defaults) {
  auto data = defaults.data(key::interactionSettings);
  return data ? decodedInteractionSettings(lumaro::stringOf(*data)) : std::nullopt;
}

}  // namespace

InteractionSettingsStore::InteractionSettingsStore(Services services) : services_(services) {}

void InteractionSettingsStore::observeStoredProperties() {
  // A change of hold modes, not of the times alone, alters how buttons behave.
  observers_.push_back(
      interactionSettings.onWillChange([this](const RemoteButtonInteractionSettings& incoming) {
        const auto& current = interactionSettings.get();
        interactionModesChanging_ = incoming.modes != current.modes ||
                                    incoming.migratedRepeatButtons != current.migratedRepeatButtons;
      }));
  observers_.push_back(
      interactionSettings.onDidChange([this](const RemoteButtonInteractionSettings& settings) {
        if (interactionModesChanging_) {
          tellInteractionModeChanged();
        }
        writeInteractionSettings(settings);
      }));
  observers_.push_back(buttonGestureTimingsByModel.onDidChange([this](const auto& timings) {
    if (auto json = encodedJson(timings)) {
      services_.defaults.set(key::buttonGestureTimingsByModel, lumaro::bytesOf(*json));
    }
  }));
  observers_.push_back(buttonGestureLearningsByModel.onDidChange([this](const auto& learnings) {
    if (auto json = encodedJson(learnings)) {
      services_.defaults.set(key::buttonGestureLearningsByModel, lumaro::bytesOf(*json));
    }
  }));
}

void InteractionSettingsStore::writeInteractionSettings(
    const RemoteButtonInteractionSettings& settings) {
  if (!writtenInteractionSettings_ || writtenInteractionSettings_->first != settings) {
    writtenInteractionSettings_.emplace(settings, encodedJson(settings));
  }
  if (const auto& json = writtenInteractionSettings_->second) {
    services_.defaults.set(key::interactionSettings, lumaro::bytesOf(*json));
  }
}

void InteractionSettingsStore::writeLoadedInteractionSettings() {
  writeInteractionSettings(interactionSettings.get());
}

void InteractionSettingsStore::tellInteractionModeChanged() const {
  interactionModeChanged_.emit(services_.profiles.selectedRemoteProfileID.get());
}

const RemoteDeviceProfile* InteractionSettingsStore::profile(const std::optional<Uuid>& id) const {
  if (!id) {
    return nullptr;
  }
  const auto& profiles = services_.profiles.remoteDeviceProfiles.get();
  auto found = std::ranges::find_if(
      profiles, [&](const RemoteDeviceProfile& profile) { return profile.id == *id; });
  return found == profiles.end() ? nullptr : &*found;
}

// Hold modes.

void InteractionSettingsStore::setHoldMode(RemoteButtonHoldMode mode, RemoteButton button) {
  const auto effective =
      isHoldDown(mode) && !allowsKeyHold(button) ? RemoteButtonHoldMode::once : mode;
  const std::string raw(lumaro::toRaw(button));
  tellInteractionModeChanged();
  // The user's choice: the button is no longer one the migration gave its mode.
  auto settings = interactionSettings.get();
  if (settings.migratedRepeatButtons) {
    std::erase(*settings.migratedRepeatButtons, raw);
  }
  interactionSettings = settings;
  settings.modes[raw] = lumaro::toRaw(effective);
  interactionSettings = std::move(settings);
  lumaro::writeLog("BUTTON HOLD CONFIG operation_id=" +
                   lumaro::platform::randomUuid(services_.random).uuidString() +
                   " phase=completed result=saved button=" + raw +
                   " requested_mode=" + std::string(lumaro::toRaw(mode)) +
                   " mode=" + std::string(lumaro::toRaw(effective)));
}

bool InteractionSettingsStore::writeHoldMode(RemoteButtonHoldMode mode, RemoteButton button,
                                             const std::optional<Uuid>& profileID) {
  if (profileID != services_.profiles.selectedRemoteProfileID.get()) {
    return false;
  }
  setHoldMode(mode, button);
  auto stored = storedInteractionSettings(services_.defaults);
  if (!stored) {
    return false;
  }
  auto found = stored->modes.find(std::string(lumaro::toRaw(button)));
  return found != stored->modes.end() && found->second == lumaro::toRaw(mode);
}

bool InteractionSettingsStore::reloadBaseHoldModes() {
  auto stored = storedInteractionSettings(services_.defaults);
  if (!stored) {
    return false;
  }
  interactionSettings = std::move(*stored);
  return true;
}

void InteractionSettingsStore::dropUnrunnableHoldMode(RemoteButton button) {
  const auto& modes = interactionSettings->modes;
  auto stored = modes.find(std::string(lumaro::toRaw(button)));
  if (stored == modes.end()) {
    return;
  }
  auto mode = lumaro::fromRaw<RemoteButtonHoldMode>(stored->second);
  if (mode && !interactionSnapshot(button, std::nullopt).blockers(*mode).empty()) {
    setHoldMode(RemoteButtonHoldMode::once, button);
  }
}

// Timings and learnings.

RemoteButtonInteractionSettings InteractionSettingsStore::buttonInteractionSettings(
    const std::optional<Uuid>& profileID) const {
  RemoteButtonInteractionSettings settings;
  if (!profileID || profileID == services_.profiles.selectedRemoteProfileID.get()) {
    settings = interactionSettings.get();
  } else if (const auto* stored = profile(profileID)) {
    settings = stored->mappings.interactionSettings.value_or(RemoteButtonInteractionSettings{});
  }
  // A profile's times are its model's; only without a profile do the settings' own stay.
  if (auto model = services_.profiles.queries.settingsModel(profileID)) {
    const auto timing = buttonGestureTiming(*model);
    settings.doubleClickMilliseconds = timing.doubleClickMilliseconds;
    settings.longPressMilliseconds = timing.longPressMilliseconds;
  }
  return settings;
}

RemoteButtonGestureTiming InteractionSettingsStore::buttonGestureTiming(
    XiaomiRemoteModel model) const {
  if (!isKnownModel(model)) {
    return {};
  }
  const auto& timings = buttonGestureTimingsByModel.get();
  auto stored = timings.find(std::string(lumaro::toRaw(model)));
  return stored == timings.end() ? RemoteButtonGestureTiming{} : stored->second;
}

void InteractionSettingsStore::setButtonGestureTiming(const RemoteButtonGestureTiming& timing,
                                                      XiaomiRemoteModel model) {
  if (!isKnownModel(model) || !timing.isValid()) {
    return;
  }
  auto timings = buttonGestureTimingsByModel.get();
  timings[std::string(lumaro::toRaw(model))] = timing;
  buttonGestureTimingsByModel = std::move(timings);
  const auto repeatStart = timing.repeatSingleStartMilliseconds;
  lumaro::writeLog("BUTTON GESTURE TIMING operation_id=" +
                   lumaro::platform::randomUuid(services_.random).uuidString() +
                   " phase=completed result=saved model=" + std::string(lumaro::toRaw(model)) +
                   " double_ms=" + std::to_string(timing.doubleClickMilliseconds) +
                   " long_ms=" + std::to_string(timing.longPressMilliseconds) +
                   " repeat_start_ms=" + (repeatStart ? std::to_string(*repeatStart) : "legacy"));
}

std::optional<StoredButtonGestureLearning> InteractionSettingsStore::buttonGestureLearning(
    XiaomiRemoteModel model) const {
  if (!isKnownModel(model)) {
    return std::nullopt;
  }
  const auto& learnings = buttonGestureLearningsByModel.get();
  auto stored = learnings.find(std::string(lumaro::toRaw(model)));
  return stored == learnings.end() ? std::nullopt : std::optional(stored->second);
}

void InteractionSettingsStore::setButtonGestureLearning(const StoredButtonGestureLearning& learning,
                                                        XiaomiRemoteModel model) {
  if (!isKnownModel(model)) {
    return;
  }
  auto learnings = buttonGestureLearningsByModel.get();
  learnings[std::string(lumaro::toRaw(model))] = learning;
  buttonGestureLearningsByModel = std::move(learnings);
}

void InteractionSettingsStore::ensureGestureTiming(XiaomiRemoteModel model, const Uuid& profileID) {
  const std::string raw(lumaro::toRaw(model));
  if (!isKnownModel(model) || buttonGestureTimingsByModel->contains(raw)) {
    return;
  }
  auto timings = buttonGestureTimingsByModel.get();
  timings[raw] = timingOfProfile(profile(profileID));
  buttonGestureTimingsByModel = std::move(timings);
}

// The snapshot of a press.

void InteractionSettingsStore::watchStoredInteractionInputs() {
  // Connected before loading, so that they run ahead of every other observer.
  auto forget = [this](const auto&) { storedInteractions_.clear(); };
  const auto& profiles = services_.profiles;
  const auto watch = [&](const auto&... properties) {
    (observers_.push_back(properties.onDidChange(forget)), ...);
  };
  watch(interactionSettings, profiles.selectedRemoteProfileID, profiles.remoteDeviceProfiles,
        buttonGestureTimingsByModel, profiles.unifiedBaseBindings, profiles.buttonBindings,
        profiles.buttonShortcuts, profiles.buttonApplicationProfileIDs,
        profiles.secondaryButtonBindings);
}

const InteractionSettingsStore::StoredInteraction& InteractionSettingsStore::storedInteraction(
    RemoteButton button, const std::optional<Uuid>& profileID) const {
  auto kept = std::ranges::find_if(storedInteractions_, [&](const StoredInteraction& stored) {
    return stored.button == button && stored.profileID == profileID;
  });
  if (kept != storedInteractions_.end()) {
    return *kept;
  }
  auto binding = [&](ButtonTrigger trigger) {
    return services_.profiles.queries.configuredBaseAction(button, trigger, profileID)
        .normalizedForExecution();
  };
  StoredInteraction stored{button,
                           profileID,
                           buttonInteractionSettings(profileID),
                           {binding(ButtonTrigger::singleClick),
                            binding(ButtonTrigger::doubleClick), binding(ButtonTrigger::longPress)},
                           std::nullopt};
  if (auto model = services_.profiles.queries.settingsModel(profileID)) {
    stored.repeatSingleStartMilliseconds =
        buttonGestureTiming(*model).repeatSingleStartMilliseconds;
  }
  return storedInteractions_.emplace_back(std::move(stored));
}

RemoteButtonInteractionSnapshot InteractionSettingsStore::interactionSnapshot(
    RemoteButton button, const std::optional<Uuid>& profileID,
    const std::function<bool(ButtonTrigger)>& opaque) const {
  using Mode = RemoteButtonHoldMode;
  const std::string raw(lumaro::toRaw(button));
  const auto& queries = services_.profiles.queries;
  const auto owner = profileID ? profileID : services_.profiles.selectedRemoteProfileID.get();
  auto overriddenMode = [&]() -> std::optional<std::string> {
    return queries.interactionModeOverride(owner, button);
  };
  auto isOpaque = [&](ButtonTrigger trigger) { return opaque && opaque(trigger); };

  RemoteButtonInteractionSnapshot snapshot;
  // Copied out before any hook runs: a hook may assign a setting, which forgets the kept part.
  std::array<ConfiguredButtonAction, 3> stored;
  {
    const StoredInteraction& kept = storedInteraction(button, profileID);
    snapshot.settings = kept.settings;
    stored = kept.bindings;
    snapshot.repeatSingleStartMilliseconds = kept.repeatSingleStartMilliseconds;
  }
  // The override's answer, else the stored binding, as executedAction() gives them.
  auto executed = [&](ButtonTrigger trigger, ConfiguredButtonAction& binding) {
    const std::optional<ConfiguredButtonAction> overridden =
        queries.configuredActionOverride(profileID, button, trigger);
    return overridden ? overridden->normalizedForExecution() : std::move(binding);
  };
  const auto overridden = overriddenMode();
  if (overridden) {
    snapshot.mode = lumaro::fromRaw<Mode>(*overridden);
  } else {
    auto storedMode = snapshot.settings.modes.find(raw);
    snapshot.mode = storedMode == snapshot.settings.modes.end()
                        ? std::optional(Mode::once)
                        : lumaro::fromRaw<Mode>(storedMode->second);
  }
  snapshot.single = executed(ButtonTrigger::singleClick, stored[0]);
  snapshot.doubleClick = executed(ButtonTrigger::doubleClick, stored[1]);
  snapshot.longPress = executed(ButtonTrigger::longPress, stored[2]);
  snapshot.hasOpaqueBinding = isOpaque(ButtonTrigger::singleClick) ||
                              isOpaque(ButtonTrigger::doubleClick) ||
                              isOpaque(ButtonTrigger::longPress);
  snapshot.opaqueDouble = isOpaque(ButtonTrigger::doubleClick);
  snapshot.opaqueLong = isOpaque(ButtonTrigger::longPress);
  snapshot.repeatInterval = button == RemoteButton::back ? 50 : 100;
  snapshot.repeatAllowed = true;
  snapshot.allowsKeyHold = allowsKeyHold(button);
  snapshot.holdableSingle = snapshot.single;
  snapshot.holdableLong = snapshot.longPress;

  snapshot.settleMode(button, overridden.has_value());
  return snapshot;
}

// Migrations.

RemoteDeviceProfile InteractionSettingsStore::migratingButtonInteraction(
    RemoteDeviceProfile profile, const std::map<RemoteButton, ButtonAction>& defaultBindings) {
  auto& mappings = profile.mappings;
  if (mappings.interactionSettings) {
    return profile;
  }
  RemoteButtonInteractionSettings settings;
  if (profile.model != XiaomiRemoteModel::chromecastVoiceRemote) {
    using B = RemoteButton;
    constexpr std::array repeatable{B::up,   B::left,     B::right,     B::down,
                                    B::back, B::volumeUp, B::volumeDown};
    const auto bindings = mappings.parsedButtonBindings();
    const auto shortcuts = mappings.parsedButtonShortcuts();
    const auto secondary = mappings.parsedSecondaryButtonBindings();
    for (RemoteButton button : repeatable) {
      ConfiguredButtonAction single;
      single.action = bindings.contains(button)          ? bindings.at(button)
                      : defaultBindings.contains(button) ? defaultBindings.at(button)
                                                         : ButtonAction::disabled;
      if (shortcuts.contains(button)) {
        single.shortcut = shortcuts.at(button);
      }
      const bool othersDisabled =
          !secondary.contains(button) ||
          std::ranges::all_of(secondary.at(button), [](const auto& trigger) {
            return trigger.second.action == ButtonAction::disabled;
          });
      if (single.allowsHoldRepeat() && othersDisabled) {
        const std::string raw(lumaro::toRaw(button));
        settings.modes[raw] = lumaro::toRaw(RemoteButtonHoldMode::repeatSingle);
        if (!settings.migratedRepeatButtons) {
          settings.migratedRepeatButtons.emplace();
        }
        settings.migratedRepeatButtons->push_back(raw);
      }
    }
  }
  mappings.interactionSettings = std::move(settings);
  return profile;
}

std::map<std::string, RemoteButtonGestureTiming> InteractionSettingsStore::migratedGestureTimings(
    std::map<std::string, RemoteButtonGestureTiming> timings,
    const std::vector<RemoteDeviceProfile>& profiles,
    const std::optional<Uuid>& selectedProfileID) {
  std::vector<const RemoteDeviceProfile*> ordered;
  for (const auto& profile : profiles) {
    ordered.push_back(&profile);
  }
  // The selected profile first, the others in their order: a model's first profile decides.
  auto selected = std::ranges::find_if(ordered, [&](const RemoteDeviceProfile* profile) {
    return profile->id == selectedProfileID;
  });
  if (selected != ordered.end()) {
    std::rotate(ordered.begin(), selected, selected + 1);
  }
  for (const auto* profile : ordered) {
    if (isKnownModel(profile->model)) {
      timings.try_emplace(std::string(lumaro::toRaw(profile->model)), timingOfProfile(profile));
    }
  }
  return timings;
}

}  // namespace kestrune
