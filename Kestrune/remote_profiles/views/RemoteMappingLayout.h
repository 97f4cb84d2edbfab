#pragma once

// The geometry of the mapping canvas: the remote's photo in the middle, a column of button
// cards on each side, and a curved connector from each button's spot on the photo to its
// card. The placement table, the metrics derived from the offered width, the card centres, the
// anchor points and the connector curves are constants and pure functions in points (origin
// top left, y downwards). Plain values; any thread.

#include <array>
#include <optional>
#include <span>

#include "Kestrune/remote_buttons/RemoteButton.h"
#include "ViewKit/Color.h"
#include "ViewKit/Geometry.h"

namespace kestrune {

enum class RemoteMappingSide { left, right };

struct RemoteMappingPlacement {
  RemoteButton button;
  RemoteMappingSide side;
  // Where the button sits on the photo, as fractions of the photo box.
  lumaro::viewkit::UnitPoint anchor;
  // Vertical centre of the card as a fraction of the canvas height.
  double targetY;

  friend bool operator==(const RemoteMappingPlacement&, const RemoteMappingPlacement&) = default;
};

namespace RemoteMappingLayout {

inline constexpr double kCanvasHeight = 570;
inline constexpr double kCardHeight = 72;
inline constexpr lumaro::viewkit::Size kPhotoSize{251, 510};
inline constexpr double kPhotoCentreY = 285;
inline constexpr double kPhotoCornerRadius = 14;
// The voice button has no placement of its own: a fixed slot level with the power button.
inline constexpr lumaro::viewkit::UnitPoint kVoiceAnchor{0.63, 0.099};
inline constexpr double kVoiceTargetY = 0.07;

// The twelve placements in layout and drawing order; the same for every remote model.
std::span<const RemoteMappingPlacement> buttonPlacements();
std::optional<RemoteMappingPlacement> placement(RemoteButton button);

}  // namespace RemoteMappingLayout

// What the canvas derives from the width it is offered.
struct RemoteMappingCanvasMetrics {
  double width = 0;
  double cardWidth = 0;
  double cardHeight = RemoteMappingLayout::kCardHeight;

  // Card width = (width − 260) / 2 clamped to 270 … 300.
  static RemoteMappingCanvasMetrics forWidth(double width);
  friend bool operator==(const RemoteMappingCanvasMetrics&,
                         const RemoteMappingCanvasMetrics&) = default;
};

// The 251 × 510 photo box centred at (width / 2, 285).
lumaro::viewkit::Rect photoBox(const RemoteMappingCanvasMetrics& metrics);
// A point on the photo box given as fractions of it.
lumaro::viewkit::Point anchorPoint(const RemoteMappingCanvasMetrics& metrics,
                                   lumaro::viewkit::UnitPoint anchor);
lumaro::viewkit::Point cardCenter(const RemoteMappingCanvasMetrics& metrics,
                                  const RemoteMappingPlacement& placement);
lumaro::viewkit::Rect cardFrame(const RemoteMappingCanvasMetrics& metrics,
                                const RemoteMappingPlacement& placement);
lumaro::viewkit::Point voiceAnchorPoint(const RemoteMappingCanvasMetrics& metrics);
lumaro::viewkit::Rect voiceCardFrame(const RemoteMappingCanvasMetrics& metrics);

// One connector: a cubic Bézier from the button's point to 7 points short of the card's inner
// edge, leaving and arriving horizontally, with an arrowhead at its end.
struct RemoteMappingConnector {
  lumaro::viewkit::Point start;
  lumaro::viewkit::Point control1;
  lumaro::viewkit::Point control2;
  lumaro::viewkit::Point end;
  // Tip at `end`, base 6 points back towards the photo.
  std::array<lumaro::viewkit::Point, 3> arrowhead;
  // |end.x − start.x| × 0.58, from which the control offsets are clamped.
  double distance = 0;
  double c1 = 0;
  double c2 = 0;
};

RemoteMappingConnector connector(const RemoteMappingCanvasMetrics& metrics,
                                 lumaro::viewkit::Point start, double endY, RemoteMappingSide side);
RemoteMappingConnector connector(const RemoteMappingCanvasMetrics& metrics,
                                 const RemoteMappingPlacement& placement);
RemoteMappingConnector voiceConnector(const RemoteMappingCanvasMetrics& metrics);

// How a connector is drawn: accent and 1.6 wide when highlighted (the selected button, or
// voice while it is active), else the secondary colour at 0.42 and 1.0 wide; the live dot
// (8 across, on the start point) while the button is held down.
struct RemoteMappingConnectorStyle {
  lumaro::viewkit::ColorSpec color;
  double lineWidth = 1;
  bool showsLiveDot = false;
  friend bool operator==(const RemoteMappingConnectorStyle&,
                         const RemoteMappingConnectorStyle&) = default;
};

RemoteMappingConnectorStyle connectorStyle(bool highlighted, bool live);
inline constexpr double kLiveDotDiameter = 8;

}  // namespace kestrune
