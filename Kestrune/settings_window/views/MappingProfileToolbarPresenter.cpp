#include "Kestrune/settings_window/views/MappingProfileToolbarPresenter.h"

#include <variant>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/ports/MappingPageRecords.h"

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

MappingProfileSelectorLayout mappingProfileSelectorLayout(const MappingPagePorts& ports) {
  return mappingProfileSelectorLayout(ports.profiles.mappingProfiles(),
                                      ports.profiles.editingMappingProfileID(),
                                      ports.page.isProfileToolbarVisible(), ports.texts);
}

MappingSaveAsProfileSheetLayout mappingSaveAsProfileSheetLayout(
    const MappingPagePorts& ports, const ButtonMappingProfileCreation& creation) {
  const auto& texts = ports.texts;
  const MappingProfileSource& profiles = ports.profiles;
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
