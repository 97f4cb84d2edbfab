#pragma once

// The decisions of the hold editor of one button, without Qt: which hold modes it offers as
// cards, each card's title, description, notes, blockers and flags (selected, enabled, the offer
// to clear the long press that blocks repeating the single click), the header's clear button,
// the status line of the stored mode and the single-click row (the rapid-press switch, or the
// help of a repeating action). Plain values and functions over the mapping editors' source;
// texts come from the store on the main queue.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_buttons/RemoteButtonHoldMode.h"
#include "Kestrune/remote_buttons/RemoteButtonInteractionSnapshot.h"

namespace kestrune {

class LocalizationStore;
class MappingEditorSource;

// The panel's fixed form, in points.
struct MappingHoldEditorMetrics {
  // The panel's parts 8 apart; the header's 10, its button group's 6.
  static constexpr double spacing = 8;
  static constexpr double headerSpacing = 10;
  static constexpr double headerGroupSpacing = 6;
  static constexpr double symbolSize = 16;
  static constexpr double nameSize = 18;
  static constexpr double tagSize = 14;
  static constexpr double tagHorizontalInset = 9;
  static constexpr double tagVerticalInset = 4;
  static constexpr double targetSize = 13;
  static constexpr double lineSize = 12;
  // The grid: two flexible columns 8 apart both ways.
  static constexpr int columns = 2;
  static constexpr double gridSpacing = 8;
  // A card: its parts 5 apart in 12-point text, inset 10 (32 at the bottom under the clear
  // offer), at least 108 high, corner radius 8; its title row 6 apart in 13 points.
  static constexpr double cardSpacing = 5;
  static constexpr double cardInset = 10;
  static constexpr double cardOfferBottomInset = 32;
  static constexpr double cardMinimumHeight = 108;
  static constexpr double cardCornerRadius = 8;
  static constexpr double cardTitleSpacing = 6;
  static constexpr double cardTitleSize = 13;
  static constexpr double offerInset = 10;
  // The rapid-press row: its parts 3 apart, its switch row 10.
  static constexpr double rapidPressSpacing = 3;
  static constexpr double rapidPressRowSpacing = 10;
  static constexpr double dividerTopInset = 2;
};

// The modes offered as cards, in order: none while a mapping profile is edited; else the two
// repeats, and the two hold-down modes where the button may hold a key.
std::vector<RemoteButtonHoldMode> availableHoldModes(
    const RemoteButtonInteractionSnapshot& snapshot, bool profileEdited);

// A blocker's line; the three about an action name it by its one-line text.
std::string holdBlockerText(const RemoteButtonHoldBlocker& blocker,
                            const MappingEditorSource& source, const LocalizationStore& texts);
// A card's title: the mode's text, a blank and the held action's short text (the long press's
// for the modes past the long-press time, else the single click's).
std::string mappingHoldOptionTitle(RemoteButtonHoldMode mode, RemoteButton button,
                                   const MappingEditorSource& source,
                                   const LocalizationStore& texts);
// A card's description; empty for once.
std::string mappingHoldOptionDescription(RemoteButtonHoldMode mode, RemoteButton button,
                                         const MappingEditorSource& source,
                                         const LocalizationStore& texts);

struct MappingHoldOptionCard {
  RemoteButtonHoldMode mode = RemoteButtonHoldMode::once;
  std::string title;
  std::string description;
  // The secondary lines under the description: what the mode holds, the timing help, the wait
  // for a double click.
  std::vector<std::string> notes;
  // One line per blocker, in order.
  std::vector<std::string> blockers;
  bool selected = false;
  bool enabled = false;
  // The button that clears the long press over the card's corner, and whether it can be used.
  bool clearLongOffer = false;
  bool clearLongEnabled = false;
  friend bool operator==(const MappingHoldOptionCard&, const MappingHoldOptionCard&) = default;
};

// What follows the status line, decided by the single click's action.
enum class MappingSingleClickRow {
  // A disabled single click.
  none,
  // An action that does not repeat: the rapid-press row.
  rapidPress,
  // An action that repeats on hold: its help line.
  help,
};

struct MappingHoldEditorLayout {
  RemoteButton button = RemoteButton::ok;
  std::string_view symbol;
  std::string buttonName;
  bool clearEnabled = false;
  std::vector<MappingHoldOptionCard> cards;
  // "button_mapping.hold_profile_unavailable" under the grid.
  bool profileUnavailable = false;
  std::optional<std::string> statusLine;
  MappingSingleClickRow singleClickRow = MappingSingleClickRow::none;
  bool rapidPressOn = false;
  bool rapidPressEnabled = false;
  friend bool operator==(const MappingHoldEditorLayout&, const MappingHoldEditorLayout&) = default;
};

// The panel of the button as the source reads it; `profileUnsupported` while a mapping profile
// is edited.
MappingHoldEditorLayout mappingHoldEditorLayout(const MappingEditorSource& source,
                                                const LocalizationStore& texts, RemoteButton button,
                                                bool profileUnsupported);

}  // namespace kestrune
