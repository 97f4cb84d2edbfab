#include "Kestrune/settings_window/views/MappingProfileToolbarPresenter.h"

#include <variant>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/SettingsMappingPage.h"
#include "Kestrune/settings_window/SettingsMappingProfiles.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"

namespace kestrune {

MappingProfileSelectorLayout mappingProfileSelectorLayout(
    const std::vector<ButtonMappingProfile>& profiles, const std::optional<lumaro::Uuid>& editing,
    bool buttonProfilesVisible, const TextLookup& texts) {
  MappingProfileSelectorLayout layout;
  const auto base = baseMappingProfile(profiles);
  layout.chips.push_back({
      .profileID = std::nullopt,
      .title = base ? base->name : texts.text("button_mapping.base_profile"),
      .selected = !editing.has_value(),
  });
  for (const ButtonMappingProfile& profile : profiles) {
    if (base && profile.id == base->id) {
      continue;
    }
    layout.chips.push_back({
        .profileID = profile.id,
        .title = profile.name,
        .selected = editing == profile.id,
    });
  }
  layout.saveAsButton = buttonProfilesVisible;
  if (buttonProfilesVisible) {
    layout.saveAsTitle =
        texts.text(editing ? "button_mapping.profile.copy" : "button_mapping.profile.create");
    layout.saveAsHelp = texts.text("button_mapping.save_as_profile.note");
  }
  return layout;
}

MappingProfileSelectorLayout mappingProfileSelectorLayout(SettingsView& view) {
  return mappingProfileSelectorLayout(
      view.mappingProfiles().mappingProfiles(), view.mapping().editingMappingProfileID.get(),
      view.ports().mapping->page.isProfileToolbarVisible(), view.services().texts);
}

MappingSaveAsProfileSheetLayout mappingSaveAsProfileSheetLayout(
    SettingsView& view, const ButtonMappingProfileCreation& creation) {
  const auto& texts = view.services().texts;
  const SettingsMappingProfiles& profiles = view.mappingProfiles();
  MappingSaveAsProfileSheetLayout layout;
  layout.title = texts.text(creation.sourceProfileID ? "button_mapping.profile.copy"
                                                     : "button_mapping.profile.create");
  layout.nameLabel = texts.text("button_mapping.save_as_profile.name");
  layout.name = profiles.mappingProfileCreationName(creation);
  layout.note = texts.text("button_mapping.save_as_profile.note");
  for (const ButtonProfileScopeItem& item : profiles.profileScopeItems()) {
    const auto* row = std::get_if<ButtonProfileScopeItem::Button>(&item.row);
    layout.scopeRows.push_back({
        .symbol = item.systemImage(),
        .name = row ? displayName(row->button, texts) : texts.text("button_mapping.scope.dpad"),
    });
  }
  if (!layout.scopeRows.empty()) {
    layout.scopeTitle = texts.text("button_mapping.save_as_profile.scope");
  }
  layout.sourceLine = texts.text("button_mapping.profile.source") + " " + creation.sourceName;
  layout.cancelTitle = texts.text("common.action.cancel");
  layout.saveEnabled = profiles.canSaveMappingProfile(creation);
  return layout;
}

}  // namespace kestrune
