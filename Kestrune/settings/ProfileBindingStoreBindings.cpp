// The button bindings: the unified list, the per-button tables of the selected profile (the
// mirrors) with their stored forms keyed by raw values, the default single-click actions, the
// lookups over the three layers and the writers.

#include <algorithm>

#include "Foundation/json/Json.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings/SettingsFeatureHooks.h"
#include "Kestrune/settings/SettingsJson.h"
#include "Kestrune/settings/StoredJsonWriter.h"
#include "Platform/defaults/UserDefaults.h"

namespace kestrune {

namespace key = settings_key;
using lumaro::Uuid;

namespace {

// A record of the action alone.
ConfiguredButtonAction actionOnly(ButtonAction action) {
  ConfiguredButtonAction configured;
  configured.action = action;
  return configured;
}

template <class Map, class Key>
std::optional<typename Map::mapped_type> entry(const Map& map, const Key& key) {
  auto found = map.find(key);
  return found == map.end() ? std::nullopt : std::optional(found->second);
}

// The selected profile's binding as its mirrors hold it, read where no unified binding answers;
// the mirror already carries the default table. Presses read it: nothing is copied but the
// binding returned.
ConfiguredButtonAction mirroredBaseAction(const ProfileBindingStore& settings, RemoteButton button,
                                          ButtonTrigger trigger) {
  if (trigger != ButtonTrigger::singleClick) {
    const auto& secondary = settings.secondaryButtonBindings.get();
    const auto triggers = secondary.find(button);
    if (triggers == secondary.end()) {
      return ConfiguredButtonAction::disabled();
    }
    const auto found = triggers->second.find(trigger);
    return found == triggers->second.end() ? ConfiguredButtonAction::disabled() : found->second;
  }
  ConfiguredButtonAction single;
  single.action = entry(settings.buttonBindings.get(), button).value_or(ButtonAction::disabled);
  single.shortcut = entry(settings.buttonShortcuts.get(), button);
  single.applicationProfileID = entry(settings.buttonApplicationProfileIDs.get(), button);
  return single;
}

// One assignment of the table with the entry set, or removed for nothing.
template <class Value>
void assignEntry(lumaro::Published<std::map<RemoteButton, Value>>& table, RemoteButton button,
                 const std::optional<Value>& value) {
  auto changed = table.get();
  if (value) {
    changed[button] = *value;
  } else {
    changed.erase(button);
  }
  table = std::move(changed);
}

using SecondaryBindings = std::map<RemoteButton, std::map<ButtonTrigger, ConfiguredButtonAction>>;

// Changes the double-click or long-press record of a button when it has one: one assignment;
// without a record nothing happens.
template <class Change>
void changeSecondaryRecord(lumaro::Published<SecondaryBindings>& table, RemoteButton button,
                           ButtonTrigger trigger, Change change) {
  auto changed = table.get();
  auto triggers = changed.find(button);
  if (triggers == changed.end() || !triggers->second.contains(trigger)) {
    return;
  }
  change(triggers->second.at(trigger));
  table = std::move(changed);
}

// A per-button table as a launch would read it from storage: data that does not decode reads
// as no table, the value the table then starts with. Nothing is rescued or logged here.
template <class Table>
Table storedTable(const lumaro::platform::UserDefaults& defaults, std::string_view key) {
  auto data = defaults.data(key);
  if (!data) {
    return Table{};
  }
  auto decoded = lumaro::json::decode<Table>(lumaro::stringOf(*data));
  return decoded ? std::move(*decoded) : Table{};
}

// Assigns the value only when it differs, so that a table storage agrees with is not written.
template <class Value>
void assignIfChanged(lumaro::Published<Value>& property, Value value) {
  if (property.get() != value) {
    property = std::move(value);
  }
}

}  // namespace

const std::map<RemoteButton, ButtonAction>& ProfileBindingStore::defaultBindings() {
  using B = RemoteButton;
  using A = ButtonAction;
  // YouTube, Netflix and input have no default.
  static const std::map<RemoteButton, ButtonAction> bindings{
      {B::power, A::escape},          {B::up, A::arrowUp},        {B::left, A::arrowLeft},
      {B::ok, A::returnKey},          {B::right, A::arrowRight},  {B::down, A::arrowDown},
      {B::back, A::deleteBackward},   {B::volumeUp, A::volumeUp}, {B::home, A::showDesktop},
      {B::volumeDown, A::volumeDown}, {B::menu, A::contextMenu},  {B::tv, A::appSwitcher},
      {B::playPause, A::playPause},   {B::mute, A::volumeMute},
  };
  return bindings;
}

std::map<RemoteButton, ButtonAction> ProfileBindingStore::defaultBindingsOverlaid(
    const std::map<RemoteButton, ButtonAction>& bindings) {
  auto overlaid = defaultBindings();
  for (const auto& [button, action] : bindings) {
    overlaid[button] = action;
  }
  return overlaid;
}

void ProfileBindingStore::observeBindings() {
  observe(unifiedBaseBindings, [this](const auto&) {
    tellInteractionModeChanged();
    services_.json.storeJson(key::unifiedBaseBindings, encodedJson(unifiedBaseBindings.get()));
  });
  // Each mirror: tell the hook, store the table, copy the tables into the selected profile.
  auto mirror = [this](auto& property, void (ProfileBindingStore::*store)()) {
    observe(property, [this, store](const auto&) {
      tellInteractionModeChanged();
      (this->*store)();
      saveSelectedRemoteProfileMappings();
    });
  };
  mirror(buttonBindings, &ProfileBindingStore::saveBindings);
  mirror(buttonShortcuts, &ProfileBindingStore::saveShortcuts);
  mirror(buttonApplicationProfileIDs, &ProfileBindingStore::saveButtonApplicationProfileIDs);
  mirror(secondaryButtonBindings, &ProfileBindingStore::saveSecondaryBindings);
  // A rapid-press flag changes no hold mode: the hook is not told.
  observe(buttonRapidPressEnabled, [this](const auto&) {
    saveButtonRapidPressEnabled();
    saveSelectedRemoteProfileMappings();
  });
}

// Each table is stored keyed by raw values, as the profile records keep theirs.
void ProfileBindingStore::saveBindings() {
  services_.json.storeJson(key::buttonBindings, encodedJson(buttonBindings.get()));
}

void ProfileBindingStore::saveShortcuts() {
  services_.json.storeJson(key::buttonShortcuts, encodedJson(buttonShortcuts.get()));
}

void ProfileBindingStore::saveButtonApplicationProfileIDs() {
  services_.json.storeJson(key::buttonApplicationProfileIDs,
                           encodedJson(buttonApplicationProfileIDs.get()));
}

void ProfileBindingStore::saveSecondaryBindings() {
  services_.json.storeJson(key::secondaryButtonBindings,
                           encodedJson(secondaryButtonBindings.get()));
}

void ProfileBindingStore::saveButtonRapidPressEnabled() {
  services_.json.storeJson(key::buttonRapidPressEnabled,
                           encodedJson(buttonRapidPressEnabled.get()));
}

void ProfileBindingStore::saveSelectedRemoteProfileMappings() {
  if (services_.json.isLoading() || isLoadingRemoteProfile_) {
    return;
  }
  copyMirrorsIntoSelectedProfile();
}

void ProfileBindingStore::copyMirrorsIntoSelectedProfile() {
  auto profiles = remoteDeviceProfiles.get();
  auto selected = std::find_if(profiles.begin(), profiles.end(), [&](const auto& profile) {
    return profile.id == selectedRemoteProfileID.get();
  });
  if (selected == profiles.end()) {
    return;
  }
  selected->mappings = RemoteDeviceMappings::make(
      buttonBindings.get(), buttonShortcuts.get(), buttonApplicationProfileIDs.get(),
      secondaryButtonBindings.get(), buttonRapidPressEnabled.get(),
      services_.interactionSettings.get());
  remoteDeviceProfiles = std::move(profiles);
}

// Lookups.

std::optional<ConfiguredButtonAction> ProfileBindingStore::unifiedBinding(
    const std::optional<Uuid>& profileID, RemoteButton button, ButtonTrigger trigger) const {
  const auto& bindings = unifiedBaseBindings.get();
  auto found = std::find_if(bindings.begin(), bindings.end(), [&](const auto& binding) {
    return binding.remoteProfileID == profileID && binding.button == button &&
           binding.trigger == trigger;
  });
  return found == bindings.end() ? std::nullopt : std::optional(found->configured);
}

const RemoteDeviceProfile* ProfileBindingStore::unselectedProfile(
    const std::optional<Uuid>& id) const {
  if (!id || id == selectedRemoteProfileID.get()) {
    return nullptr;
  }
  auto index = remoteProfileIndex(id);
  return index ? &remoteDeviceProfiles->at(*index) : nullptr;
}

ConfiguredButtonAction ProfileBindingStore::configuredBaseAction(RemoteButton button,
                                                                 ButtonTrigger trigger) const {
  if (auto own = unifiedBinding(selectedRemoteProfileID.get(), button, trigger)) {
    return *own;
  }
  if (auto shared = unifiedBinding(std::nullopt, button, trigger)) {
    return *shared;
  }
  return mirroredBaseAction(*this, button, trigger);
}

ConfiguredButtonAction ProfileBindingStore::configuredBaseAction(
    RemoteButton button, ButtonTrigger trigger, const std::optional<Uuid>& profileID) const {
  if (auto own = unifiedBinding(profileID, button, trigger)) {
    return *own;
  }
  if (auto shared = unifiedBinding(std::nullopt, button, trigger)) {
    return *shared;
  }
  const auto* profile = unselectedProfile(profileID);
  if (!profile) {
    // The selected profile's own and the shared bindings were asked just now: only its mirrors
    // are left to read.
    return profileID && profileID == selectedRemoteProfileID.get()
               ? mirroredBaseAction(*this, button, trigger)
               : configuredBaseAction(button, trigger);
  }
  const auto& mappings = profile->mappings;
  if (trigger != ButtonTrigger::singleClick) {
    auto triggers = entry(mappings.parsedSecondaryButtonBindings(), button);
    return triggers ? entry(*triggers, trigger).value_or(ConfiguredButtonAction::disabled())
                    : ConfiguredButtonAction::disabled();
  }
  ConfiguredButtonAction single;
  single.action = entry(mappings.parsedButtonBindings(), button)
                      .or_else([&] { return entry(defaultBindings(), button); })
                      .value_or(ButtonAction::disabled);
  single.shortcut = entry(mappings.parsedButtonShortcuts(), button);
  single.applicationProfileID = entry(mappings.parsedButtonApplicationProfileIDs(), button);
  return single;
}

ConfiguredButtonAction ProfileBindingStore::executedAction(const std::optional<Uuid>& profileID,
                                                           RemoteButton button,
                                                           ButtonTrigger trigger) const {
  const std::optional<ConfiguredButtonAction> overridden =
      configuredActionOverride(profileID, button, trigger);
  return (overridden ? *overridden : configuredBaseAction(button, trigger, profileID))
      .normalizedForExecution();
}

ConfiguredButtonAction ProfileBindingStore::configuredAction(RemoteButton button,
                                                             ButtonTrigger trigger) const {
  return executedAction(selectedRemoteProfileID.get(), button, trigger);
}

ButtonAction ProfileBindingStore::action(RemoteButton button,
                                         const std::optional<Uuid>& profileID) const {
  return executedAction(profileID, button, ButtonTrigger::singleClick).action;
}

bool ProfileBindingStore::hasExplicitBaseBinding(RemoteButton button, ButtonTrigger trigger,
                                                 const std::optional<Uuid>& profileID) const {
  return std::ranges::any_of(unifiedBaseBindings.get(), [&](const UnifiedButtonBinding& binding) {
    return binding.button == button && binding.trigger == trigger &&
           (!binding.remoteProfileID || binding.remoteProfileID == profileID);
  });
}

bool ProfileBindingStore::allowsRapidPress(RemoteButton button,
                                           const std::optional<Uuid>& profileID) const {
  if (const auto* profile = unselectedProfile(profileID)) {
    return entry(profile->mappings.parsedButtonRapidPressEnabled(), button).value_or(false);
  }
  return entry(buttonRapidPressEnabled.get(), button).value_or(false);
}

ProfileBindingStore::MappingProfileSnapshot ProfileBindingStore::mappingProfileSnapshot(
    const std::optional<Uuid>& deviceID,
    const std::function<bool(std::string_view)>& supports) const {
  MappingProfileSnapshot snapshot;
  for (RemoteButton button : lumaro::allCases<RemoteButton>()) {
    const std::string_view raw = lumaro::toRaw(button);
    if (!supports(raw)) {
      continue;
    }
    for (ButtonTrigger trigger : lumaro::allCases<ButtonTrigger>()) {
      auto configured = configuredBaseAction(button, trigger, deviceID);
      if (configured.action == ButtonAction::disabled &&
          !hasExplicitBaseBinding(button, trigger, deviceID)) {
        continue;
      }
      snapshot.bindings.push_back({deviceID, button, trigger, std::move(configured)});
    }
    if (auto mode = entry(services_.interactionSettings->modes, std::string(raw))) {
      snapshot.holdModes.emplace(raw, *mode);
    }
  }
  return snapshot;
}

// Writers.

std::vector<UnifiedButtonBinding> ProfileBindingStore::unifiedBindingsWithout(
    const std::optional<Uuid>& profileID, RemoteButton button, ButtonTrigger trigger) const {
  auto bindings = unifiedBaseBindings.get();
  std::erase_if(bindings, [&](const UnifiedButtonBinding& binding) {
    return binding.remoteProfileID == profileID && binding.button == button &&
           binding.trigger == trigger;
  });
  return bindings;
}

void ProfileBindingStore::setBaseBinding(const ConfiguredButtonAction& configured,
                                         RemoteButton button, ButtonTrigger trigger,
                                         const std::optional<Uuid>& profileID) {
  // Two assignments: the list without the old binding, then with the new one at its end.
  unifiedBaseBindings = unifiedBindingsWithout(profileID, button, trigger);
  auto bindings = unifiedBaseBindings.get();
  bindings.push_back({profileID, button, trigger, configured});
  unifiedBaseBindings = std::move(bindings);
  if (profileID != selectedRemoteProfileID.get()) {
    return;  // the mirrors are another profile's
  }
  if (trigger == ButtonTrigger::singleClick) {
    // A macro stays in the unified list only.
    setAction(configured.action, button);
    setShortcut(configured.shortcut, button);
    setApplicationProfileID(configured.applicationProfileID, button, trigger);
  } else {
    auto secondary = secondaryButtonBindings.get();
    secondary[button][trigger] = configured;
    secondaryButtonBindings = std::move(secondary);
  }
  saveSelectedRemoteProfileMappings();
  services_.neighbours.dropUnrunnableHoldMode(button);
  saveSelectedRemoteProfileMappings();
}

bool ProfileBindingStore::writeBaseBinding(const ConfiguredButtonAction& configured,
                                           RemoteButton button, ButtonTrigger trigger,
                                           const std::optional<Uuid>& profileID) {
  setBaseBinding(configured, button, trigger, profileID);
  auto data = services_.defaults.data(key::unifiedBaseBindings);
  auto stored = data ? decodedUnifiedButtonBindings(lumaro::stringOf(*data)) : std::nullopt;
  if (!stored) {
    return false;
  }
  auto found = std::find_if(stored->begin(), stored->end(), [&](const auto& binding) {
    return binding.remoteProfileID == profileID && binding.button == button &&
           binding.trigger == trigger;
  });
  return found != stored->end() && found->configured == configured;
}

bool ProfileBindingStore::reloadBaseMapping() {
  auto data = services_.defaults.data(key::unifiedBaseBindings);
  auto stored = data ? decodedUnifiedButtonBindings(lumaro::stringOf(*data)) : std::nullopt;
  if (!stored) {
    return false;
  }
  unifiedBaseBindings = std::move(*stored);
  // Where the list has no entry the action in effect is the mirrors', so they are read back
  // too: a table whose write storage never kept would otherwise still answer from memory.
  const auto& defaults = services_.defaults;
  RemoteDeviceMappings tables;
  using Raw = std::string;
  tables.buttonBindings = storedTable<std::map<Raw, ButtonAction>>(defaults, key::buttonBindings);
  tables.buttonShortcuts =
      storedTable<std::map<Raw, CustomKeyboardShortcut>>(defaults, key::buttonShortcuts);
  tables.buttonApplicationProfileIDs =
      storedTable<std::map<Raw, Uuid>>(defaults, key::buttonApplicationProfileIDs);
  tables.secondaryButtonBindings =
      storedTable<std::map<Raw, std::map<Raw, ConfiguredButtonAction>>>(
          defaults, key::secondaryButtonBindings);
  assignIfChanged(buttonBindings, defaultBindingsOverlaid(tables.parsedButtonBindings()));
  assignIfChanged(buttonShortcuts, tables.parsedButtonShortcuts());
  assignIfChanged(buttonApplicationProfileIDs, tables.parsedButtonApplicationProfileIDs());
  assignIfChanged(secondaryButtonBindings, tables.parsedSecondaryButtonBindings());
  return true;
}

void ProfileBindingStore::setAction(ButtonAction action, RemoteButton button) {
  assignEntry(buttonBindings, button, std::optional(action));
}

void ProfileBindingStore::setShortcut(const std::optional<CustomKeyboardShortcut>& shortcut,
                                      RemoteButton button) {
  assignEntry(buttonShortcuts, button, shortcut);
}

void ProfileBindingStore::setAction(ButtonAction action, RemoteButton button,
                                    ButtonTrigger trigger) {
  if (trigger == ButtonTrigger::singleClick) {
    setAction(action, button);
    return;
  }
  auto secondary = secondaryButtonBindings.get();
  auto& record = secondary[button][trigger];  // a new record is disabled with nothing else
  record.action = action;
  record.macroID.reset();
  secondaryButtonBindings = std::move(secondary);
}

void ProfileBindingStore::setShortcut(const std::optional<CustomKeyboardShortcut>& shortcut,
                                      RemoteButton button, ButtonTrigger trigger) {
  if (trigger == ButtonTrigger::singleClick) {
    setShortcut(shortcut, button);
    return;
  }
  changeSecondaryRecord(secondaryButtonBindings, button, trigger,
                        [&](ConfiguredButtonAction& record) { record.shortcut = shortcut; });
}

void ProfileBindingStore::setApplicationProfileID(const std::optional<Uuid>& id,
                                                  RemoteButton button, ButtonTrigger trigger) {
  if (trigger == ButtonTrigger::singleClick) {
    assignEntry(buttonApplicationProfileIDs, button, id);
    return;
  }
  changeSecondaryRecord(secondaryButtonBindings, button, trigger,
                        [&](ConfiguredButtonAction& record) { record.applicationProfileID = id; });
}

void ProfileBindingStore::setAllowsRapidPress(bool allowed, RemoteButton button) {
  assignEntry(buttonRapidPressEnabled, button, allowed ? std::optional(true) : std::nullopt);
}

void ProfileBindingStore::resetBindings() {
  buttonBindings = defaultBindings();
  buttonShortcuts.set({});
  const auto selected = selectedRemoteProfileID.get();
  auto bindings = unifiedBaseBindings.get();
  std::erase_if(bindings, [&](const auto& binding) { return binding.remoteProfileID == selected; });
  unifiedBaseBindings = std::move(bindings);
  if (selected) {
    // Shadow each shared binding for the selected profile only: other profiles keep it.
    const auto shared = unifiedBaseBindings.get();
    for (const auto& binding : shared) {
      if (binding.remoteProfileID) {
        continue;
      }
      const auto reset = binding.trigger == ButtonTrigger::singleClick
                             ? entry(defaultBindings(), binding.button)
                             : std::nullopt;
      setBaseBinding(actionOnly(reset.value_or(ButtonAction::disabled)), binding.button,
                     binding.trigger, selected);
    }
  }
  buttonApplicationProfileIDs.set({});
  secondaryButtonBindings.set({});
  buttonRapidPressEnabled.set({});
  services_.neighbours.bindingsReset();
}

void ProfileBindingStore::restoreMirrors(MirrorTables tables) {
  buttonBindings = std::move(tables.bindings);
  saveBindings();
  buttonShortcuts = std::move(tables.shortcuts);
  saveShortcuts();
  if (tables.unified) {
    unifiedBaseBindings = std::move(*tables.unified);
  }
  buttonApplicationProfileIDs = std::move(tables.applicationProfileIDs);
  saveButtonApplicationProfileIDs();
  secondaryButtonBindings = std::move(tables.secondary);
  saveSecondaryBindings();
  buttonRapidPressEnabled = std::move(tables.rapidPress);
  saveButtonRapidPressEnabled();
  saveSelectedRemoteProfileMappings();
}

}  // namespace kestrune
