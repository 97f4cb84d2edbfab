#pragma once

// The decisions of the binding editor's macro choices, without Qt: which macros of the library
// show for a search (the first ten while the search is empty, else every macro whose name holds
// the search, folded for case and diacritics), each card's texts and selection, and whether the
// bound macro is missing, which puts a warning in place of the manage button. Plain values and
// functions; texts come from the store on the main queue.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"

namespace kestrune {

class LocalizationStore;
class MappingEditorSource;
struct ShortcutEditingTarget;

// The macro choices' fixed form, in points.
struct MappingMacroChoicesMetrics {
  static constexpr double spacing = 10;
  static constexpr double titleSize = 14;
  static constexpr double searchSize = 13;
  static constexpr double searchMaximumWidth = 280;
  // The cards' row: 8 apart inside 2 at the sides.
  static constexpr double cardSpacing = 8;
  static constexpr double cardRowInset = 2;
  // A card: 180 wide, its parts 6 apart inside 10, its title row 8 apart; corner radius 8.
  static constexpr double cardWidth = 180;
  static constexpr double cardInset = 10;
  static constexpr double cardPartSpacing = 6;
  static constexpr double cardTitleSpacing = 8;
  static constexpr double cardCornerRadius = 8;
  static constexpr double nameSize = 13;
  static constexpr int nameLineLimit = 2;
  static constexpr double stepCountSize = 12;
  static constexpr double selectedFillOpacity = 0.1;
  static constexpr double fillOpacity = 0.035;
  // An empty search shows at most this many.
  static constexpr std::size_t unfilteredLimit = 10;
};

// The macros shown for the search, in library order.
std::vector<ButtonLibraryAction> visibleMappingMacros(
    const std::vector<ButtonLibraryAction>& library, std::string_view search);

// Whether the binding is a macro that the library does not hold (one without an identifier
// included).
bool isMappingMacroMissing(const ConfiguredButtonAction& configured,
                           const std::vector<ButtonLibraryAction>& library);

struct MappingMacroCardLayout {
  std::string id;
  std::string name;
  std::string stepCount;
  bool selected = false;
  friend bool operator==(const MappingMacroCardLayout&, const MappingMacroCardLayout&) = default;
};

struct MappingMacroChoicesLayout {
  std::string title;
  std::string searchPlaceholder;
  std::vector<MappingMacroCardLayout> cards;
  // The warning in place of the manage button.
  bool missingMacro = false;
  std::string manageTitle;
  friend bool operator==(const MappingMacroChoicesLayout&,
                         const MappingMacroChoicesLayout&) = default;
};

MappingMacroChoicesLayout mappingMacroChoicesLayout(const std::vector<ButtonLibraryAction>& library,
                                                    std::string_view search,
                                                    const ConfiguredButtonAction& configured,
                                                    const LocalizationStore& texts);
// The choices of the target as the source reads them now: the library, the page's search and
// the binding in force.
MappingMacroChoicesLayout mappingMacroChoicesLayout(const MappingEditorSource& source,
                                                    const ShortcutEditingTarget& target,
                                                    const LocalizationStore& texts);

}  // namespace kestrune
