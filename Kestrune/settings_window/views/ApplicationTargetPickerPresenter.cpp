#include "Kestrune/settings_window/views/ApplicationTargetPickerPresenter.h"

#include <algorithm>

#include "Kestrune/keyboard_output/ScrollRegionPreset.h"
#include "Kestrune/localization/LocalizationStore.h"

namespace kestrune {

std::string_view profileSelectionSymbol(bool selected) {
  return selected ? "checkmark.circle.fill" : "app";
}

std::string applicationScrollStatusText(const CustomApplicationProfile& profile,
                                        const TextLookup& texts) {
  if (profile.scrollRegionTarget) {
    return texts.text("scroll_region.status_learned");
  }
  if (ScrollRegionPreset::rule(profile.bundleIdentifier)) {
    return texts.text("scroll_region.status_preset");
  }
  return texts.text("scroll_region.status_needs_calibration");
}

std::string applicationStatusSummary(const CustomApplicationProfile& profile,
                                     const LocalizationStore& texts) {
  std::string focus;
  switch (profile.focusStrategy) {
    case CustomApplicationFocusStrategy::none:
      focus = texts.text("custom_application.focus.none");
      break;
    case CustomApplicationFocusStrategy::keyboardShortcut:
      focus = texts.text("custom_application.focus.shortcut");
      break;
    case CustomApplicationFocusStrategy::recordedAccessibility:
      focus = texts.text("custom_application.focus.recorded");
      break;
  }
  return texts.formatted("custom_application.status.line",
                         {focus, applicationScrollStatusText(profile, texts)});
}

ApplicationTargetPickerLayout applicationTargetPickerLayout(
    const std::vector<CustomApplicationProfile>& profiles, const ConfiguredButtonAction& configured,
    const LocalizationStore& texts) {
  ApplicationTargetPickerLayout layout;
  for (const CustomApplicationProfile& profile : profiles) {
    layout.cards.push_back(
        {profile.id, profile.displayName, configured.applicationProfileID == profile.id});
  }
  const auto bound = configured.applicationProfileID
                         ? std::ranges::find(profiles, *configured.applicationProfileID,
                                             &CustomApplicationProfile::id)
                         : profiles.end();
  if (bound == profiles.end()) {
    layout.status = texts.text("custom_application.not_configured");
  } else {
    layout.configuredProfileID = bound->id;
    layout.status = applicationStatusSummary(*bound, texts);
  }
  return layout;
}

}  // namespace kestrune
