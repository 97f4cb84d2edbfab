#pragma once

// The decisions of the settings window's building blocks, without Qt: the font of a page's
// title, the card values of the two panels, and which file a remote's catalogue photo reads.
// Plain values and pure functions; main thread (the bundle is read there).

#include <filesystem>
#include <optional>
#include <string_view>

#include "ViewKit/Color.h"
#include "ViewKit/Font.h"
#include "ViewKit/Geometry.h"

namespace lumaro::platform {
class ResourceBundle;
}

namespace kestrune {

// A page's title: the system font at 24 points, semibold.
inline constexpr lumaro::viewkit::FontSpec kPageHeaderFont{24,
                                                           lumaro::viewkit::FontWeight::semibold};

// A card panel: its content inset on every edge, behind it an opaque rounded rectangle with
// continuous corners casting a soft shadow, and in front a border drawn inside the edge.
struct CardPanelLook {
  double contentInset = 0;
  double cornerRadius = 0;
  lumaro::viewkit::ColorSpec fill;
  lumaro::viewkit::ColorSpec shadow;
  double shadowRadius = 0;
  lumaro::viewkit::Point shadowOffset;
  lumaro::viewkit::ColorSpec border;
  double borderWidth = 0;

  friend bool operator==(const CardPanelLook&, const CardPanelLook&) = default;
};

// The panel of most pages and of the transcript history.
CardPanelLook glassPanelLook();
// The statistics page's panel: a tighter corner and a closer shadow.
CardPanelLook profilePanelLook();

// The corner radius of the remote photos' placeholders.
inline constexpr double kRemotePhotoCornerRadius = 14;

// The file a remote's catalogue photo reads: "<resourceName>.png" at the top of the bundle. None
// when the bundle has no such file: the photo shows its placeholder, as it does when the file
// turns out not to be a readable image.
std::optional<std::filesystem::path> remoteCatalogPhotoFile(
    const lumaro::platform::ResourceBundle& bundle, std::string_view resourceName);

}  // namespace kestrune
