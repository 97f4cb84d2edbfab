#include "Kestrune/settings_window/SettingsMappingProfiles.h"

#include <algorithm>
#include <map>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/notices/NoticeCenter.h"
#include "Kestrune/settings/MacroFeatureCatalog.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

constexpr double kCreationFailedSeconds = 6.0;
constexpr double kCreationSucceededSeconds = 2.4;

std::optional<std::string> editingTargetID(const std::optional<ShortcutEditingTarget>& target) {
  return target ? std::optional(target->id()) : std::nullopt;
}

std::optional<RemoteButton> editingTargetButton(
    const std::optional<ShortcutEditingTarget>& target) {
  return target ? std::optional(target->button) : std::nullopt;
}

// A notice of the creation's outcome, without action, anchor or seen-once key.
Notice creationNotice(lumaro::platform::RandomSource& random, NoticeTier tier, std::string title,
                      std::optional<std::string> text, double seconds, NoticePosition position,
                      bool dismissible) {
  Notice notice;
  notice.id = lumaro::platform::randomUuid(random);
  notice.tier = tier;
  notice.title = std::move(title);
  notice.text = std::move(text);
  notice.dismissal = Notice::Automatic{seconds};
  notice.position = position;
  notice.dismissible = dismissible;
  return notice;
}

bool isBlank(std::string_view name) {
  return lumaro::platform::text::trimmingWhitespaceAndNewlines(name).empty();
}

}  // namespace

std::string proposedMappingProfileName(const std::vector<ButtonMappingProfile>& profiles,
                                       std::string_view stem) {
  for (std::size_t number = 1;; ++number) {
    std::string name = std::string(stem) + " " + std::to_string(number);
    if (std::ranges::none_of(profiles, [&name](const auto& p) { return p.name == name; })) {
      return name;
    }
  }
}

SettingsMappingProfiles::~SettingsMappingProfiles() {
  scope_.end();
  whileShown_.clear();
}

// ---- The toolbar ----

std::vector<ButtonMappingProfile> SettingsMappingProfiles::mappingProfiles() const {
  return services_.catalog.mappingProfiles(services_.profiles.selectedRemoteProfileID.get());
}

void SettingsMappingProfiles::chooseMappingProfile(const std::optional<lumaro::Uuid>& profileID) {
  services_.page.editingMappingProfileID = profileID;
  services_.editor.clearMappingSaveFeedback();
}

void SettingsMappingProfiles::toolbarShown() {
  auto& page = services_.page;
  auto& hook = services_.macroFeature;
  whileShown_.clear();
  seenRemoteID_ = services_.profiles.selectedRemoteProfileID.get();
  seenTargetID_ = editingTargetID(page.mappingEditingTarget.get());
  seenTargetButton_ = editingTargetButton(page.mappingEditingTarget.get());
  seenHoldButton_ = page.mappingHoldEditingButton.get();
  seenProfileIDs_ = listedProfileIDs();
  seenImportGeneration_ = hook.mappingImportGeneration.get();

  const auto announced = [this] { checkHoldRetryLater(); };
  whileShown_.push_back(services_.settingsWillChange.connect(announced));
  whileShown_.push_back(hook.objectWillChange.connect(announced));
  whileShown_.push_back(hook.mappingImportGeneration.onDidChange([this](std::int64_t generation) {
    if (std::exchange(seenImportGeneration_, generation) != generation) {
      services_.editor.clearMappingSaveFeedback();
    }
  }));
  whileShown_.push_back(services_.profiles.selectedRemoteProfileID.onDidChange(
      [this](const auto&) { selectedRemoteMayHaveChanged(); }));
  whileShown_.push_back(page.mappingEditingTarget.onDidChange(
      [this](const auto&) { editingTargetMayHaveChanged(); }));
  whileShown_.push_back(page.mappingHoldEditingButton.onDidChange([this](const auto& button) {
    if (std::exchange(seenHoldButton_, button) != button) {
      services_.editor.clearMappingHoldFeedbackForChangedButton();
    }
  }));
}

void SettingsMappingProfiles::toolbarHidden() {
  whileShown_.clear();
}

void SettingsMappingProfiles::selectedRemoteMayHaveChanged() {
  const auto remoteID = services_.profiles.selectedRemoteProfileID.get();
  if (std::exchange(seenRemoteID_, remoteID) == remoteID) {
    return;
  }
  services_.editor.clearMappingSaveFeedback();
  const auto& edited = services_.page.editingMappingProfileID.get();
  const auto ids = listedProfileIDs();
  if (edited && std::ranges::find(ids, *edited) == ids.end()) {
    services_.page.editingMappingProfileID = std::nullopt;
    services_.editor.clearMappingSaveFeedback();
  }
  profilesMayHaveChanged();
}

void SettingsMappingProfiles::editingTargetMayHaveChanged() {
  const auto& target = services_.page.mappingEditingTarget.get();
  if (const auto id = editingTargetID(target); std::exchange(seenTargetID_, id) != id) {
    services_.page.mappingActionSave =
        ButtonMappingSaveState::idle(lumaro::platform::randomUuid(services_.random));
  }
  if (const auto button = editingTargetButton(target);
      std::exchange(seenTargetButton_, button) != button) {
    services_.editor.clearMappingHoldFeedbackForChangedButton();
  }
}

void SettingsMappingProfiles::profilesMayHaveChanged() {
  auto ids = listedProfileIDs();
  if (ids == seenProfileIDs_) {
    return;
  }
  seenProfileIDs_ = std::move(ids);
  const auto& edited = services_.page.editingMappingProfileID.get();
  if (edited && std::ranges::find(seenProfileIDs_, *edited) == seenProfileIDs_.end()) {
    services_.page.editingMappingProfileID = std::nullopt;
    services_.editor.clearMappingSaveFeedback();
  }
}

void SettingsMappingProfiles::checkHoldRetryLater() {
  // Announced before the change is applied: the check runs once it has been.
  if (std::exchange(holdRetryCheckPosted_, true)) {
    return;
  }
  scope_.post([this] {
    holdRetryCheckPosted_ = false;
    if (!isToolbarShown()) {
      return;
    }
    services_.editor.invalidateChangedMappingHoldRetry();
    // The hook's list may have changed with what it announced.
    profilesMayHaveChanged();
  });
}

std::vector<lumaro::Uuid> SettingsMappingProfiles::listedProfileIDs() const {
  std::vector<lumaro::Uuid> ids;
  for (const ButtonMappingProfile& profile : mappingProfiles()) {
    ids.push_back(profile.id);
  }
  return ids;
}

// ---- Saving the mapping as a profile ----

std::vector<ButtonProfileScopeItem> SettingsMappingProfiles::profileScopeItems() const {
  std::vector<RemoteButton> scoped;
  for (const auto& [button, raw] : lumaro::EnumTable<RemoteButton>::entries) {
    if (services_.catalog.isProfileScopedButton(raw)) {
      scoped.push_back(button);
    }
  }
  return kestrune::profileScopeItems(scoped);
}

void SettingsMappingProfiles::beginSavingMappingProfile() {
  const auto& texts = services_.texts;
  const auto deviceID = services_.profiles.selectedRemoteProfileID.get();
  const auto profiles = services_.catalog.mappingProfiles(deviceID);
  const auto& edited = services_.page.editingMappingProfileID.get();
  const auto source = std::ranges::find_if(
      profiles, [&edited](const ButtonMappingProfile& p) { return edited && p.id == *edited; });
  std::string sourceName =
      source != profiles.end() ? source->name : texts.text("button_mapping.base_profile");
  std::string name = edited
                         ? sourceName + texts.text("button_mapping.profile.copy_suffix")
                         : proposedMappingProfileName(
                               profiles, texts.text("button_mapping.save_as_profile.default_name"));
  services_.page.mappingProfileCreation = ButtonMappingProfileCreation{
      .id = lumaro::platform::randomUuid(services_.random),
      .sourceProfileID = edited,
      .deviceID = deviceID,
      .sourceName = std::move(sourceName),
      .name = std::move(name),
  };
  services_.page.savingMappingProfileError = std::nullopt;
}

std::string SettingsMappingProfiles::mappingProfileCreationName(
    const ButtonMappingProfileCreation& sheet) const {
  const auto& pending = services_.page.mappingProfileCreation.get();
  return pending ? pending->name : sheet.name;
}

void SettingsMappingProfiles::setMappingProfileCreationName(std::string name) {
  auto pending = services_.page.mappingProfileCreation.get();
  if (!pending || pending->name == name) {
    return;
  }
  pending->name = std::move(name);
  services_.page.mappingProfileCreation = std::move(pending);
}

bool SettingsMappingProfiles::canSaveMappingProfile(
    const ButtonMappingProfileCreation& sheet) const {
  return !isBlank(mappingProfileCreationName(sheet));
}

void SettingsMappingProfiles::cancelSavingMappingProfile() {
  if (services_.page.mappingProfileCreation.get()) {
    services_.page.mappingProfileCreation = std::nullopt;
  }
}

void SettingsMappingProfiles::saveMappingAsProfile(const ButtonMappingProfileCreation& creation) {
  auto& page = services_.page;
  const auto& texts = services_.texts;
  const auto pending = page.mappingProfileCreation.get();
  if (!pending || pending->id != creation.id ||
      creation.deviceID != services_.profiles.selectedRemoteProfileID.get() ||
      creation.sourceProfileID != page.editingMappingProfileID.get()) {
    page.mappingProfileCreation = std::nullopt;
    return;
  }
  const std::string name(lumaro::platform::text::trimmingWhitespaceAndNewlines(pending->name));
  if (name.empty()) {
    return;
  }

  // The base mapping is copied here; a profile is copied by the hook from the profile itself.
  std::vector<UnifiedButtonBinding> bindings;
  std::map<std::string, std::string> holdModes;
  std::map<std::string, std::string> displayNames;
  const bool copying = creation.sourceProfileID.has_value();
  if (!copying) {
    auto snapshot = services_.profiles.mappingProfileSnapshot(
        creation.deviceID,
        [this](std::string_view raw) { return services_.catalog.isProfileScopedButton(raw); });
    bindings = std::move(snapshot.bindings);
    holdModes = std::move(snapshot.holdModes);
    for (const UnifiedButtonBinding& binding : bindings) {
      displayNames.insert_or_assign(std::string(lumaro::toRaw(binding.button)) + "." +
                                        std::string(lumaro::toRaw(binding.trigger)),
                                    binding.configured.action == ButtonAction::disabled
                                        ? texts.text("button_mapping.action.no_action")
                                        : services_.editor.actionSummary(binding.configured));
    }
  }
  const std::string operationID = lumaro::platform::randomUuid(services_.random).uuidString();
  const std::string action = copying ? "copy" : "create";
  lumaro::writeLog("BUTTON CONFIGURATION operation_id=" + operationID +
                   " scope=" + (copying ? "profile" : "base") + " action=" + action +
                   " phase=requested result=requested");
  const auto created = services_.catalog.createMappingProfile(name, creation.sourceProfileID,
                                                              bindings, holdModes, displayNames);
  page.mappingProfileCreation = std::nullopt;

  if (!created) {
    page.savingMappingProfileError = texts.text("button_mapping.save_as_profile.failed");
    if (services_.notices) {
      services_.notices->show(
          creationNotice(services_.random, NoticeTier::error,
                         page.savingMappingProfileError->value_or(std::string()), std::nullopt,
                         kCreationFailedSeconds, NoticePosition::center, true));
    }
    lumaro::writeLog("BUTTON CONFIGURATION operation_id=" + operationID + " action=" + action +
                     " phase=completed result=failed reason=storage_failed");
    return;
  }
  page.editingMappingProfileID = created;
  services_.editor.clearMappingSaveFeedback();
  if (services_.notices) {
    services_.notices->show(creationNotice(
        services_.random, NoticeTier::tip, texts.text("button_mapping.profile.created"),
        texts.text("button_mapping.profile.created.detail"), kCreationSucceededSeconds,
        NoticePosition::bottom, false));
  }
  lumaro::writeLog("BUTTON CONFIGURATION operation_id=" + operationID + " action=" + action +
                   " phase=completed result=saved reason=storage_confirmed");
}

}  // namespace kestrune
