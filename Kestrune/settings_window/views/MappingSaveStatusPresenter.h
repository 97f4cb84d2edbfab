#pragma once

// What a mapping editor's save status row shows, decided without Qt from the record it reads,
// whether its binding or hold mode can be written, whether a mapping profile is edited and
// whether it is the hold editor's row: one status text (the first line of the table that
// applies) in its colour, a help tip, a retry link after a failure and a restore link after a
// failed hold reset. A success sits on an opaque green capsule. Pure functions; any thread.

#include <optional>
#include <string_view>

#include "Kestrune/settings_window/ButtonMappingSaveState.h"
#include "ViewKit/Color.h"

namespace kestrune {

inline constexpr std::string_view kMappingSaveRetryKey = "button_mapping.save.retry";

// The row's fixed form: system font at 12 pt on one line, its parts 6 apart; a capsule's text
// is inset 8 horizontally and 4 vertically.
struct MappingSaveStatusMetrics {
  static constexpr double fontSize = 12;
  static constexpr double spacing = 6;
  static constexpr double capsuleHorizontalInset = 8;
  static constexpr double capsuleVerticalInset = 4;
};

// The success capsule's fill: opaque sRGB 18, 112, 74 in the light appearance and 26, 122, 82
// in the dark one.
inline constexpr lumaro::viewkit::DynamicColor kMappingSaveSuccessCapsule{
    "mappingSaveSuccess",
    {18 / 255.0, 112 / 255.0, 74 / 255.0, 1},
    {26 / 255.0, 122 / 255.0, 82 / 255.0, 1}};

enum class MappingSaveStatusTone {
  failure,    // red text
  plain,      // the default text colour
  secondary,  // the secondary text colour
  success,    // white text on the success capsule
};

struct MappingSaveStatusInputs {
  ButtonMappingSaveState shown;
  bool writable = false;
  bool profileEdited = false;
  bool holdOnly = false;
};

struct MappingSaveStatusLayout {
  std::string_view textKey;
  MappingSaveStatusTone tone = MappingSaveStatusTone::secondary;
  // The key of the help tip; none without one.
  std::optional<std::string_view> tipKey;
  // The retry link follows the text.
  bool retryShown = false;
  // The restore link ends the row.
  bool restoreShown = false;
  friend bool operator==(const MappingSaveStatusLayout&, const MappingSaveStatusLayout&) = default;
};

MappingSaveStatusLayout mappingSaveStatusLayout(const MappingSaveStatusInputs& inputs);
// The colour of a tone's text.
lumaro::viewkit::ColorSpec mappingSaveStatusTextColor(MappingSaveStatusTone tone);

}  // namespace kestrune
