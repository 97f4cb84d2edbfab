#include "Kestrune/keyboard_output/KeyboardActionTables.h"

#include <algorithm>
#include <array>

namespace kestrune {

namespace {

using TableAction = ButtonAction;

// The flags of the chords' arrow keys: control, and what an arrow key carries on its own.
constexpr ModifierFlags kTableChordArrowFlags = ModifierFlags::control | kArrowKeyFlags;
static_assert(kTableChordArrowFlags.rawValue == 0xA40000);

constexpr std::array kKeyActionRows{
    KeyActionRow{TableAction::escape, 53, {}},
    KeyActionRow{TableAction::returnKey, 36, {}},
    KeyActionRow{TableAction::commandReturn, 36, ModifierFlags::command},
    KeyActionRow{TableAction::shiftReturn, 36, ModifierFlags::shift},
    KeyActionRow{TableAction::commandCopy, 8, ModifierFlags::command},
    KeyActionRow{TableAction::commandPaste, 9, ModifierFlags::command},
    KeyActionRow{TableAction::commandClose, 13, ModifierFlags::command},
    KeyActionRow{TableAction::commandQuit, 12, ModifierFlags::command},
    KeyActionRow{TableAction::commandCut, 7, ModifierFlags::command},
    KeyActionRow{TableAction::commandSelectAll, 0, ModifierFlags::command},
    KeyActionRow{TableAction::commandUndo, 6, ModifierFlags::command},
    KeyActionRow{TableAction::commandRedo, 6, ModifierFlags::command | ModifierFlags::shift},
    KeyActionRow{TableAction::commandFind, 3, ModifierFlags::command},
    KeyActionRow{TableAction::commandSave, 1, ModifierFlags::command},
    KeyActionRow{TableAction::commandDelete, 51, ModifierFlags::command},
    KeyActionRow{TableAction::commandMinimize, 46, ModifierFlags::command},
    KeyActionRow{TableAction::toggleFullScreen, 3, ModifierFlags::command | ModifierFlags::control},
    KeyActionRow{TableAction::commandNewTab, 17, ModifierFlags::command},
    KeyActionRow{TableAction::commandPreviousTab, 33,
                 ModifierFlags::command | ModifierFlags::shift},
    KeyActionRow{TableAction::commandNextTab, 30, ModifierFlags::command | ModifierFlags::shift},
    KeyActionRow{TableAction::commandNextWindow, 50, ModifierFlags::command},
    KeyActionRow{TableAction::commandHide, 4, ModifierFlags::command},
    KeyActionRow{TableAction::commandNew, 45, ModifierFlags::command},
    // The plain arrow actions post the bare key code, without the flags the chords give them.
    KeyActionRow{TableAction::arrowUp, 126, {}},
    KeyActionRow{TableAction::arrowDown, 125, {}},
    KeyActionRow{TableAction::arrowLeft, 123, {}},
    KeyActionRow{TableAction::arrowRight, 124, {}},
    KeyActionRow{TableAction::deleteBackward, 51, {}},
    KeyActionRow{TableAction::showDesktop, 103, ModifierFlags::function},
    KeyActionRow{TableAction::contextMenu, 110, {}},
    KeyActionRow{TableAction::appSwitcher, 48, ModifierFlags::command},
};

constexpr std::array kChordControl{ChordModifierKey{59, ModifierFlags::control}};
constexpr std::array kChordControlCommand{ChordModifierKey{59, ModifierFlags::control},
                                          ChordModifierKey{55, ModifierFlags::command}};
constexpr std::array kChordCommandShift{ChordModifierKey{55, ModifierFlags::command},
                                        ChordModifierKey{56, ModifierFlags::shift}};

constexpr std::array kChordRows{
    ChordRow{TableAction::missionControl, kChordControl, 126, kTableChordArrowFlags},
    ChordRow{TableAction::applicationWindows, kChordControl, 125, kTableChordArrowFlags},
    ChordRow{TableAction::spaceLeft, kChordControl, 123, kTableChordArrowFlags},
    ChordRow{TableAction::spaceRight, kChordControl, 124, kTableChordArrowFlags},
    ChordRow{TableAction::lockScreen, kChordControlCommand, 12,
             ModifierFlags::control | ModifierFlags::command},
    ChordRow{TableAction::screenshot, kChordCommandShift, 20,
             ModifierFlags::command | ModifierFlags::shift},
};

constexpr std::array kMediaKeyRows{
    MediaKeyRow{TableAction::volumeUp, 0},
    MediaKeyRow{TableAction::volumeDown, 1},
    MediaKeyRow{TableAction::volumeMute, 7},
    MediaKeyRow{TableAction::playPause, 16},
    MediaKeyRow{TableAction::nextCommandRight, 17},
    MediaKeyRow{TableAction::previousCommandLeft, 18},
};

template <typename Row, std::size_t N>
std::optional<Row> actionTableRowOf(const std::array<Row, N>& rows, ButtonAction action) {
  auto found = std::ranges::find(rows, action, &Row::action);
  if (found == rows.end()) {
    return std::nullopt;
  }
  return *found;
}

}  // namespace

std::span<const KeyActionRow> keyActionRows() {
  return kKeyActionRows;
}

std::span<const ChordRow> chordRows() {
  return kChordRows;
}

std::span<const MediaKeyRow> mediaKeyRows() {
  return kMediaKeyRows;
}

std::optional<KeyActionRow> keyActionRow(ButtonAction action) {
  return actionTableRowOf(kKeyActionRows, action);
}

std::optional<ChordRow> chordRow(ButtonAction action) {
  return actionTableRowOf(kChordRows, action);
}

std::optional<MediaKeyRow> mediaKeyRow(ButtonAction action) {
  return actionTableRowOf(kMediaKeyRows, action);
}

std::optional<std::string_view> loggedMediaKeyName(std::int32_t keyType) {
  switch (keyType) {
    case 16:
      return "play_pause";
    case 17:
      return "next_track";
    case 18:
      return "previous_track";
    default:
      return std::nullopt;
  }
}

}  // namespace kestrune
