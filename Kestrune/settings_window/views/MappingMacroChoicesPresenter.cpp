#include "Kestrune/settings_window/views/MappingMacroChoicesPresenter.h"

#include <algorithm>

#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings_window/ports/MappingEditorPorts.h"
#include "Platform/text/TextServices.h"

namespace kestrune {

namespace {

std::string foldedForMacroSearch(std::string_view text) {
  return lumaro::platform::text::folded(text,
                                        {.caseInsensitive = true, .diacriticInsensitive = true});
}

}  // namespace

std::vector<ButtonLibraryAction> visibleMappingMacros(
    const std::vector<ButtonLibraryAction>& library, std::string_view search) {
  const std::string_view trimmed = lumaro::platform::text::trimmingWhitespaceAndNewlines(search);
  if (trimmed.empty()) {
    const std::size_t shown = std::min(library.size(), MappingMacroChoicesMetrics::unfilteredLimit);
    return {library.begin(), library.begin() + static_cast<std::ptrdiff_t>(shown)};
  }
  const std::string wanted = foldedForMacroSearch(trimmed);
  std::vector<ButtonLibraryAction> shown;
  for (const ButtonLibraryAction& macro : library) {
    if (foldedForMacroSearch(macro.name).find(wanted) != std::string::npos) {
      shown.push_back(macro);
    }
  }
  return shown;
}

bool isMappingMacroMissing(const ConfiguredButtonAction& configured,
                           const std::vector<ButtonLibraryAction>& library) {
  if (configured.action != ButtonAction::combinationAction) {
    return false;
  }
  return !configured.macroID ||
         std::ranges::none_of(library, [&configured](const ButtonLibraryAction& macro) {
           return macro.id == *configured.macroID;
         });
}

MappingMacroChoicesLayout mappingMacroChoicesLayout(const std::vector<ButtonLibraryAction>& library,
                                                    std::string_view search,
                                                    const ConfiguredButtonAction& configured,
                                                    const LocalizationStore& texts) {
  MappingMacroChoicesLayout layout;
  layout.title = texts.text("action.combination_action");
  layout.searchPlaceholder = texts.text("button_mapping.search_macros");
  const bool macroBound = configured.action == ButtonAction::combinationAction;
  for (const ButtonLibraryAction& macro : visibleMappingMacros(library, search)) {
    layout.cards.push_back({
        .id = macro.id,
        .name = macro.name,
        .stepCount = texts.formatted("button_mapping.macro_step_count", {macro.stepCount}),
        .selected = macroBound && configured.macroID == macro.id,
    });
  }
  layout.missingMacro = isMappingMacroMissing(configured, library);
  layout.manageTitle = texts.text("button_mapping.manage_macros");
  return layout;
}

MappingMacroChoicesLayout mappingMacroChoicesLayout(const MappingEditorSource& source,
                                                    const ShortcutEditingTarget& target,
                                                    const LocalizationStore& texts) {
  return mappingMacroChoicesLayout(source.macroLibrary(), source.macroSearch(),
                                   source.mappingConfiguration(target), texts);
}

}  // namespace kestrune
