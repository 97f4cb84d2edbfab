#pragma once

// The decisions of the custom application target picker, without Qt: one card per profile in
// list order (the bound one selected), and the status of the bound application, which is its
// focus text and the state of its scroll region, or "not configured" when the binding names no
// profile that exists. With the profile selection row's look and the scroll region's status
// line, which the applications page shares. Plain values and pure functions; texts come from
// the store on the main queue.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Uuid.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"

namespace kestrune {

class LocalizationStore;
class TextLookup;

// A profile selection row's fixed form, in points: its parts 7 apart in 13 points (semibold when
// selected), inset 10 at the sides, at least 36 high, corner radius 8.
struct ProfileSelectionMetrics {
  static constexpr double spacing = 7;
  static constexpr double fontSize = 13;
  static constexpr double horizontalInset = 10;
  static constexpr double minimumHeight = 36;
  static constexpr double cornerRadius = 8;
};

// The row's symbol: a filled check mark when selected, else the application's.
std::string_view profileSelectionSymbol(bool selected);

// The picker's fixed form, in points: the title in 14 semibold; the grid of columns at least 150
// wide, 8 apart both ways; the add button at least 36 high in 13 semibold; the status row's
// texts in 12, 8 apart.
struct ApplicationTargetPickerMetrics {
  static constexpr double spacing = 8;
  static constexpr double titleSize = 14;
  static constexpr double minimumColumnWidth = 150;
  static constexpr double gridSpacing = 8;
  static constexpr double addMinimumHeight = 36;
  static constexpr double addSize = 13;
  static constexpr double statusSize = 12;
  static constexpr double statusSpacing = 8;
};

// The state of a profile's scroll region: learned, a preset's, or still to be calibrated.
std::string applicationScrollStatusText(const CustomApplicationProfile& profile,
                                        const TextLookup& texts);
// A profile's one-line status: its focus text and its scroll region's state.
std::string applicationStatusSummary(const CustomApplicationProfile& profile,
                                     const LocalizationStore& texts);

struct ApplicationTargetCard {
  lumaro::Uuid profileID;
  std::string title;
  bool selected = false;
  friend bool operator==(const ApplicationTargetCard&, const ApplicationTargetCard&) = default;
};

struct ApplicationTargetPickerLayout {
  std::vector<ApplicationTargetCard> cards;
  // The bound profile, when it exists, with its status line; none reads "not configured".
  std::optional<lumaro::Uuid> configuredProfileID;
  std::string status;
  friend bool operator==(const ApplicationTargetPickerLayout&,
                         const ApplicationTargetPickerLayout&) = default;
};

ApplicationTargetPickerLayout applicationTargetPickerLayout(
    const std::vector<CustomApplicationProfile>& profiles, const ConfiguredButtonAction& configured,
    const LocalizationStore& texts);

}  // namespace kestrune
