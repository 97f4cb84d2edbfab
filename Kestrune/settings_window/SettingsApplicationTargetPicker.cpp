#include "Kestrune/settings_window/SettingsApplicationTargetPicker.h"

#include <algorithm>
#include <string>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/localization/TextLookup.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsWindowRecords.h"
#include "Platform/alerts/Alerts.h"
#include "Platform/crypto/RandomSource.h"
#include "Platform/paths/ApplicationPaths.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

std::optional<lumaro::Uuid> SettingsApplicationTargetPicker::pickCustomApplicationProfile() {
  if (services_.alerts == nullptr) {
    return std::nullopt;
  }
  const auto& texts = services_.texts;
  const std::optional<std::filesystem::path> chosen =
      services_.alerts->runOpenPanel(lumaro::platform::OpenPanelContent{
          .title = texts.text("custom_application.picker.title"),
          .prompt = texts.text("common.action.choose"),
          .allowedTypes = {"application/x-desktop"},
          .filesOnly = true,
          .oneSelection = true,
          .startFolder = lumaro::platform::firstExistingFolder(services_.applicationFolders),
      });
  if (!chosen) {
    return std::nullopt;
  }
  const auto information = services_.workspace.applicationBundleInformation(*chosen);
  if (!information || !information->identifier || information->identifier->empty()) {
    return std::nullopt;
  }
  const std::string& identifier = *information->identifier;
  ProfileBindingStore& store = services_.profiles;
  const auto& profiles = store.customApplicationProfiles.get();
  const auto found =
      std::ranges::find(profiles, identifier, &CustomApplicationProfile::bundleIdentifier);
  if (found != profiles.end()) {
    CustomApplicationProfile moved = *found;
    moved.applicationPath = chosen->string();
    store.updateCustomApplicationProfile(moved);
    return moved.id;
  }
  std::string name =
      information->displayName.value_or(information->name.value_or(chosen->stem().string()));
  return store.addCustomApplicationProfile(CustomApplicationProfile{
      .id = lumaro::platform::randomUuid(services_.random),
      .displayName = std::move(name),
      .bundleIdentifier = identifier,
      .applicationPath = chosen->string(),
      .focusStrategy = CustomApplicationFocusStrategy::none,
      .focusShortcut = std::nullopt,
      .accessibilityTarget = std::nullopt,
      .scrollRegionTarget = std::nullopt,
  });
}

void SettingsApplicationTargetPicker::chooseApplicationProfile(const ShortcutEditingTarget& target,
                                                               const lumaro::Uuid& profileID) {
  saveProfile(target, profileID);
}

void SettingsApplicationTargetPicker::addApplication(const ShortcutEditingTarget& target) {
  if (auto profileID = pickCustomApplicationProfile()) {
    saveProfile(target, *profileID);
  }
}

void SettingsApplicationTargetPicker::openApplicationConfiguration(const lumaro::Uuid& profileID) {
  services_.applications.applicationDetailProfileID = profileID;
  services_.section.selectedSection = SettingsSection::applications();
}

void SettingsApplicationTargetPicker::saveProfile(const ShortcutEditingTarget& target,
                                                  const lumaro::Uuid& profileID) {
  ConfiguredButtonAction configured =
      services_.editor.mappingConfiguration(target.button, target.trigger);
  configured.applicationProfileID = profileID;
  services_.editor.saveMappingBinding(configured, target.button, target.trigger);
}

}  // namespace kestrune
