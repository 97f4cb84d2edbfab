#include "Kestrune/keyboard_output/KeyboardActionTables.h"

#include <algorithm>
#include <array>

namespace kestrune {

namespace {

using TableAction = ButtonAction;

constexpr std::uint64_t kTableShift = 0x20000;
constexpr std::uint64_t kTableControl = 0x40000;
constexpr std::uint64_t kTableCommand = 0x100000;
constexpr std::uint64_t kTableFunction = 0x800000;
// What the arrow keys of the chords carry besides control: the numeric pad and Fn flags.
constexpr std::uint64_t kTableChordArrowFlags = 0xA40000;

constexpr std::array kKeyActionRows{
    KeyActionRow{TableAction::escape, 53, 0},
    KeyActionRow{TableAction::returnKey, 36, 0},
    KeyActionRow{TableAction::commandReturn, 36, kTableCommand},
    KeyActionRow{TableAction::shiftReturn, 36, kTableShift},
    KeyActionRow{TableAction::commandCopy, 8, kTableCommand},
    KeyActionRow{TableAction::commandPaste, 9, kTableCommand},
    KeyActionRow{TableAction::commandClose, 13, kTableCommand},
    KeyActionRow{TableAction::commandQuit, 12, kTableCommand},
    KeyActionRow{TableAction::commandCut, 7, kTableCommand},
    KeyActionRow{TableAction::commandSelectAll, 0, kTableCommand},
    KeyActionRow{TableAction::commandUndo, 6, kTableCommand},
    KeyActionRow{TableAction::commandRedo, 6, kTableCommand | kTableShift},
    KeyActionRow{TableAction::commandFind, 3, kTableCommand},
    KeyActionRow{TableAction::commandSave, 1, kTableCommand},
    KeyActionRow{TableAction::commandDelete, 51, kTableCommand},
    KeyActionRow{TableAction::commandMinimize, 46, kTableCommand},
    KeyActionRow{TableAction::toggleFullScreen, 3, kTableCommand | kTableControl},
    KeyActionRow{TableAction::commandNewTab, 17, kTableCommand},
    KeyActionRow{TableAction::commandPreviousTab, 33, kTableCommand | kTableShift},
    KeyActionRow{TableAction::commandNextTab, 30, kTableCommand | kTableShift},
    KeyActionRow{TableAction::commandNextWindow, 50, kTableCommand},
    KeyActionRow{TableAction::commandHide, 4, kTableCommand},
    KeyActionRow{TableAction::commandNew, 45, kTableCommand},
    // The plain arrow actions post the bare key code, without the flags the chords give them.
    KeyActionRow{TableAction::arrowUp, 126, 0},
    KeyActionRow{TableAction::arrowDown, 125, 0},
    KeyActionRow{TableAction::arrowLeft, 123, 0},
    KeyActionRow{TableAction::arrowRight, 124, 0},
    KeyActionRow{TableAction::deleteBackward, 51, 0},
    KeyActionRow{TableAction::showDesktop, 103, kTableFunction},
    KeyActionRow{TableAction::contextMenu, 110, 0},
    KeyActionRow{TableAction::appSwitcher, 48, kTableCommand},
};

constexpr std::array kChordControl{ChordModifierKey{59, kTableControl}};
constexpr std::array kChordControlCommand{ChordModifierKey{59, kTableControl},
                                          ChordModifierKey{55, kTableCommand}};
constexpr std::array kChordCommandShift{ChordModifierKey{55, kTableCommand},
                                        ChordModifierKey{56, kTableShift}};

constexpr std::array kChordRows{
    ChordRow{TableAction::missionControl, kChordControl, 126, kTableChordArrowFlags},
    ChordRow{TableAction::applicationWindows, kChordControl, 125, kTableChordArrowFlags},
    ChordRow{TableAction::spaceLeft, kChordControl, 123, kTableChordArrowFlags},
    ChordRow{TableAction::spaceRight, kChordControl, 124, kTableChordArrowFlags},
    ChordRow{TableAction::lockScreen, kChordControlCommand, 12, kTableControl | kTableCommand},
    ChordRow{TableAction::screenshot, kChordCommandShift, 20, kTableCommand | kTableShift},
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
