#include "Kestrune/settings_window/MappingActionFilter.h"

#include "Kestrune/remote_buttons/ButtonAction.h"

namespace kestrune {

std::string_view localizationKey(MappingActionFilter filter) {
  using F = MappingActionFilter;
  switch (filter) {
    case F::all:
      return "button_mapping.action_filter.all";
    case F::basicKeys:
      return "button_mapping.action_filter.basic_keys";
    case F::customShortcuts:
      return "button_mapping.action_filter.custom_shortcuts";
    case F::systemAndMedia:
      return "button_mapping.action_filter.system_and_media";
    case F::custom:
      return "button_mapping.action_filter.custom";
    case F::combinations:
      return "button_mapping.action_filter.combinations";
    case F::commonPhrases:
      return "button_mapping.action_filter.common_phrases";
    case F::applications:
      return "button_mapping.action_filter.applications";
    case F::hold:
      return "button_mapping.action_filter.hold";
    case F::buttonSpeed:
      return "button_mapping.action_filter.button_speed";
  }
  return {};
}

bool includes(MappingActionFilter filter, ButtonActionCategory category) {
  using C = ButtonActionCategory;
  using F = MappingActionFilter;
  switch (filter) {
    case F::all:
      return true;
    case F::basicKeys:
      return category == C::basicKeys;
    case F::customShortcuts:
      return category == C::customShortcuts;
    case F::systemAndMedia:
      return category == C::systemAndMedia;
    case F::custom:
      return category == C::custom;
    case F::combinations:
      return category == C::combinations;
    case F::commonPhrases:
      return category == C::commonPhrases;
    case F::applications:
      return category == C::applications;
    case F::hold:
    case F::buttonSpeed:
      return false;
  }
  return false;
}

std::vector<MappingActionFilter> visibleMappingActionFilters(bool macroFeatureVisible) {
  using F = MappingActionFilter;
  std::vector<F> chips{F::all, F::basicKeys, F::customShortcuts, F::systemAndMedia, F::custom};
  if (macroFeatureVisible) {
    chips.push_back(F::combinations);
  }
  chips.insert(chips.end(), {F::applications, F::hold, F::buttonSpeed});
  return chips;
}

}  // namespace kestrune
