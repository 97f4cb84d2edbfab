#pragma once

// How the status item draws each state: its image (with the symbol to fall back on), a tint
// for the warning states, and whether it is drawn as a template in the panel's text colour and
// dimmed. Pure; any thread.

#include <optional>
#include <string_view>

#include "Kestrune/app/StatusItemPresentation.h"
#include "ViewKit/Color.h"

namespace kestrune {

struct StatusItemLook {
  std::string_view imageName;
  std::string_view symbolName;
  // The warning colours; none draws the image as a template.
  std::optional<lumaro::viewkit::SystemColor> tint;
  // The disconnected look: the whole icon drawn at `kStatusItemDimmedOpacity`.
  bool appearsDisabled = false;
  friend bool operator==(const StatusItemLook&, const StatusItemLook&) = default;
};

// The icon's edge in points.
inline constexpr double kStatusItemIconPoints = 18;
// How faint the disconnected icon is drawn.
inline constexpr double kStatusItemDimmedOpacity = 0.5;

StatusItemLook statusItemLook(StatusItemPresentation presentation);

}  // namespace kestrune
