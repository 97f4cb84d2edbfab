#include "Kestrune/keyboard/KeyboardActionTables.h"

#include <algorithm>
#include <array>

namespace kestrune {

namespace {

using A = ButtonAction;

constexpr std::uint64_t kTableShift = 0x20000;
constexpr std::uint64_t kTableControl = 0x40000;
constexpr std::uint64_t kTableCommand = 0x100000;
constexpr std::uint64_t kTableFunction = 0x800000;
// What the arrow keys of the chords carry besides control: the numeric pad and Fn flags.
constexpr std::uint64_t kTableChordArrowFlags = 0xA40000;

constexpr std::array kKeyActionRows{
    KeyActionRow{A::escape, 53, 0},
    KeyActionRow{A::returnKey, 36, 0},
    KeyActionRow{A::commandReturn, 36, kTableCommand},
    KeyActionRow{A::shiftReturn, 36, kTableShift},
    KeyActionRow{A::commandCopy, 8, kTableCommand},
    KeyActionRow{A::commandPaste, 9, kTableCommand},
    KeyActionRow{A::commandClose, 13, kTableCommand},
    KeyActionRow{A::commandQuit, 12, kTableCommand},
    KeyActionRow{A::commandCut, 7, kTableCommand},
    KeyActionRow{A::commandSelectAll, 0, kTableCommand},
    KeyActionRow{A::commandUndo, 6, kTableCommand},
    KeyActionRow{A::commandRedo, 6, kTableCommand | kTableShift},
    KeyActionRow{A::commandFind, 3, kTableCommand},
    KeyActionRow{A::commandSave, 1, kTableCommand},
    KeyActionRow{A::commandDelete, 51, kTableCommand},
    KeyActionRow{A::commandMinimize, 46, kTableCommand},
    KeyActionRow{A::toggleFullScreen, 3, kTableCommand | kTableControl},
    KeyActionRow{A::commandNewTab, 17, kTableCommand},
    KeyActionRow{A::commandPreviousTab, 33, kTableCommand | kTableShift},
    KeyActionRow{A::commandNextTab, 30, kTableCommand | kTableShift},
    KeyActionRow{A::commandNextWindow, 50, kTableCommand},
    KeyActionRow{A::commandHide, 4, kTableCommand},
    KeyActionRow{A::commandNew, 45, kTableCommand},
    // The plain arrow actions post the bare key code, without the flags the chords give them.
    KeyActionRow{A::arrowUp, 126, 0},
    KeyActionRow{A::arrowDown, 125, 0},
    KeyActionRow{A::arrowLeft, 123, 0},
    KeyActionRow{A::arrowRight, 124, 0},
    KeyActionRow{A::deleteBackward, 51, 0},
    KeyActionRow{A::showDesktop, 103, kTableFunction},
    KeyActionRow{A::contextMenu, 110, 0},
    KeyActionRow{A::appSwitcher, 48, kTableCommand},
};

constexpr std::array kChordControl{ChordModifierKey{59, kTableControl}};
constexpr std::array kChordControlCommand{ChordModifierKey{59, kTableControl},
                                          ChordModifierKey{55, kTableCommand}};
constexpr std::array kChordCommandShift{ChordModifierKey{55, kTableCommand},
                                        ChordModifierKey{56, kTableShift}};

constexpr std::array kChordRows{
    ChordRow{A::missionControl, kChordControl, 126, kTableChordArrowFlags},
    ChordRow{A::applicationWindows, kChordControl, 125, kTableChordArrowFlags},
    ChordRow{A::spaceLeft, kChordControl, 123, kTableChordArrowFlags},
    ChordRow{A::spaceRight, kChordControl, 124, kTableChordArrowFlags},
    ChordRow{A::lockScreen, kChordControlCommand, 12, kTableControl | kTableCommand},
    ChordRow{A::screenshot, kChordCommandShift, 20, kTableCommand | kTableShift},
};

constexpr std::array kMediaKeyRows{
    MediaKeyRow{A::volumeUp, 0},          MediaKeyRow{A::volumeDown, 1},
    MediaKeyRow{A::volumeMute, 7},        MediaKeyRow{A::playPause, 16},
    MediaKeyRow{A::nextCommandRight, 17}, MediaKeyRow{A::previousCommandLeft, 18},
};

template <typename Row, std::size_t N>
std::optional<Row> tableRowOf(const std::array<Row, N>& rows, ButtonAction action) {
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
  return tableRowOf(kKeyActionRows, action);
}

std::optional<ChordRow> chordRow(ButtonAction action) {
  return tableRowOf(kChordRows, action);
}

std::optional<MediaKeyRow> mediaKeyRow(ButtonAction action) {
  return tableRowOf(kMediaKeyRows, action);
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
