#pragma once

// The filter chips of the mapping editor: each names the action categories it shows; "hold"
// and "buttonSpeed" show none and stand for the hold-mode and button-speed settings. Raw values
// are the case names. Plain value; any thread.

#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"

namespace kestrune {

enum class ButtonActionCategory;

enum class MappingActionFilter {
  all,
  basicKeys,
  customShortcuts,
  systemAndMedia,
  custom,
  combinations,
  commonPhrases,
  applications,
  hold,
  buttonSpeed
};

// The localisation key of the chip's title.
std::string_view localizationKey(MappingActionFilter filter);
// Every category for `all`; the category of the same name for the seven category filters;
// none for `hold` and `buttonSpeed`.
bool includes(MappingActionFilter filter, ButtonActionCategory category);
// The chips the editor offers, in order: combinations only while the macro feature is
// visible, commonPhrases never.
std::vector<MappingActionFilter> visibleMappingActionFilters(bool macroFeatureVisible);

}  // namespace kestrune

template <>
struct lumaro::EnumTable<kestrune::MappingActionFilter> {
  using F = kestrune::MappingActionFilter;
  static constexpr std::array entries{
      std::pair{F::all, std::string_view("all")},
      std::pair{F::basicKeys, std::string_view("basicKeys")},
      std::pair{F::customShortcuts, std::string_view("customShortcuts")},
      std::pair{F::systemAndMedia, std::string_view("systemAndMedia")},
      std::pair{F::custom, std::string_view("custom")},
      std::pair{F::combinations, std::string_view("combinations")},
      std::pair{F::commonPhrases, std::string_view("commonPhrases")},
      std::pair{F::applications, std::string_view("applications")},
      std::pair{F::hold, std::string_view("hold")},
      std::pair{F::buttonSpeed, std::string_view("buttonSpeed")},
  };
};
