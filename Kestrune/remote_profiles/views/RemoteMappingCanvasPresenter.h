#pragma once

// The decisions of the mapping canvas's cards, without Qt: the look of a button card by its
// state (selected, active, reserved), the look of the voice card, the tooltip texts and the
// trigger titles. Plain values and pure functions; main queue (texts come from the store).

#include <optional>
#include <string>
#include <string_view>

#include "Kestrune/remote_buttons/ButtonAction.h"
#include "ViewKit/Color.h"
#include "ViewKit/Font.h"

namespace kestrune {

// Where the binding a tile shows comes from. Only `inherited` changes the tile (a link icon).
enum class RemoteMappingActionSource {
  base,
  inherited,
  explicit_,  // the profile sets its own binding ("explicit" is a C++ keyword)
  unavailable,
};

struct MappingCardLook {
  std::optional<lumaro::viewkit::ColorSpec> tint;  // the layer over the card surface
  lumaro::viewkit::ColorSpec border;
  double borderWidth = 1;
  double shadowRadius = 2.5;
  double opacity = 1;
  bool takesClicks = true;
  friend bool operator==(const MappingCardLook&, const MappingCardLook&) = default;
};

// Active wins over selected for the tint and the border; the shadow follows the selection
// alone; being reserved only dims the card and stops its clicks.
MappingCardLook mappingCardLook(bool selected, bool active, bool reserved);

struct VoiceCardLook {
  lumaro::viewkit::ColorSpec tint;  // the microphone and the chip text
  lumaro::viewkit::ColorSpec chipBackground;
  std::optional<lumaro::viewkit::ColorSpec> liveLayer;
  lumaro::viewkit::ColorSpec border;
  double borderWidth = 1;
  double shadowRadius = 3;
  friend bool operator==(const VoiceCardLook&, const VoiceCardLook&) = default;
};

VoiceCardLook voiceCardLook(bool voiceActive);

// "trigger.single_click", "trigger.double_click", "trigger.long_press".
std::string_view triggerTitleKey(ButtonTrigger trigger);
// The single-click summary stands out: semibold; the others regular.
lumaro::viewkit::FontWeight actionSummaryWeight(ButtonTrigger trigger);
bool showsInheritedLink(std::optional<RemoteMappingActionSource> source);

// "<button> · <trigger title>", then " — <detail>" when the detail is not empty.
std::string actionHelp(std::string_view buttonName, std::string_view triggerTitle,
                       std::string_view detail);
// "<button> · <hold summary>".
std::string holdChipToolTip(std::string_view buttonName, std::string_view holdSummary);

// Symbols the canvas names.
inline constexpr std::string_view kInheritedBindingSymbol = "link";
inline constexpr std::string_view kVoiceButtonSymbol = "mic.fill";

}  // namespace kestrune
