#pragma once

// The decisions of the mapping page's profile toolbar and of its save-as-profile sheet, without
// Qt: the chips (the base mapping's, titled by the remote's default profile, then one per other
// profile in list order), which is selected, the save-as button's title and help; the sheet's
// title, name, scope rows, source line and whether Save is offered. Plain values and functions
// over the mapping page's ports; texts come from the store on the main queue.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/remote_buttons/UnifiedButtonBinding.h"
#include "Kestrune/settings_window/ButtonMappingSaveState.h"

namespace kestrune {

class TextLookup;
struct MappingPagePorts;

// The toolbar's and the sheet's fixed form, in points.
struct MappingProfileToolbarMetrics {
  // The selector inside the band: 22 at the sides, 8 above, 5 below; the chips' row and the
  // button 12 apart, the chips 6 apart inside a 2-point margin.
  static constexpr double horizontalInset = 22;
  static constexpr double topInset = 8;
  static constexpr double bottomInset = 5;
  static constexpr double selectorSpacing = 12;
  static constexpr double chipSpacing = 6;
  static constexpr double chipRowInset = 2;
  // A chip or the row button: 12-point text inside a capsule, 10 by 4 around it.
  static constexpr double chipFontSize = 12;
  static constexpr double chipHorizontalInset = 10;
  static constexpr double chipVerticalInset = 4;
  static constexpr double selectedChipFillOpacity = 0.16;
  static constexpr double chipFillOpacity = 0.06;
  static constexpr double selectedChipStrokeOpacity = 0.65;
  static constexpr double chipStrokeOpacity = 0.22;
  static constexpr double rowButtonStrokeOpacity = 0.32;
  // The fade under the band while the content is scrolled.
  static constexpr double fadeHeight = 10;
  static constexpr double fadeLightOpacity = 0.06;
  static constexpr double fadeDarkOpacity = 0.22;
};

struct MappingSaveAsProfileSheetMetrics {
  static constexpr double width = 420;
  static constexpr double inset = 20;
  static constexpr double spacing = 14;
  static constexpr double titleSize = 15;
  static constexpr double blockSpacing = 6;
  static constexpr double lineSize = 12;
  static constexpr double nameFieldSize = 13;
  // The scope grid: adaptive columns of at least 82, 6 apart both ways; a row's symbol in a
  // 12-wide frame 4 before its name, inside 7 by 3 on a rounded rectangle of radius 5.
  static constexpr double scopeColumnMinimumWidth = 82;
  static constexpr double scopeSpacing = 6;
  static constexpr double scopeRowSpacing = 4;
  static constexpr double scopeSymbolWidth = 12;
  static constexpr double scopeHorizontalInset = 7;
  static constexpr double scopeVerticalInset = 3;
  static constexpr double scopeCornerRadius = 5;
  static constexpr int sourceLineLimit = 2;
};

struct MappingProfileChipLayout {
  // None is the base mapping.
  std::optional<lumaro::Uuid> profileID;
  std::string title;
  bool selected = false;
  friend bool operator==(const MappingProfileChipLayout&,
                         const MappingProfileChipLayout&) = default;
};

struct MappingProfileSelectorLayout {
  std::vector<MappingProfileChipLayout> chips;
  // The save-as-profile button, shown while mapping profiles are.
  bool saveAsButton = false;
  std::string saveAsTitle;
  std::string saveAsHelp;
  friend bool operator==(const MappingProfileSelectorLayout&,
                         const MappingProfileSelectorLayout&) = default;
};

// The selector over the remote's profiles while `editing` is edited (none: the base mapping).
MappingProfileSelectorLayout mappingProfileSelectorLayout(
    const std::vector<ButtonMappingProfile>& profiles, const std::optional<lumaro::Uuid>& editing,
    bool buttonProfilesVisible, const TextLookup& texts);
// The selector as the page's source reads it now.
MappingProfileSelectorLayout mappingProfileSelectorLayout(const MappingPagePorts& ports);

struct MappingProfileScopeRow {
  std::string_view symbol;
  std::string name;
  friend bool operator==(const MappingProfileScopeRow&, const MappingProfileScopeRow&) = default;
};

struct MappingSaveAsProfileSheetLayout {
  // Create or copy, also Save's title.
  std::string title;
  // The name label, also the field's placeholder.
  std::string nameLabel;
  std::string name;
  std::string note;
  // The scope title and rows, only while some button is profile-owned.
  std::optional<std::string> scopeTitle;
  std::vector<MappingProfileScopeRow> scopeRows;
  std::string sourceLine;
  std::string cancelTitle;
  bool saveEnabled = false;
  friend bool operator==(const MappingSaveAsProfileSheetLayout&,
                         const MappingSaveAsProfileSheetLayout&) = default;
};

// The sheet of one creation as the page's source reads it now.
MappingSaveAsProfileSheetLayout mappingSaveAsProfileSheetLayout(
    const MappingPagePorts& ports, const ButtonMappingProfileCreation& creation);

}  // namespace kestrune
