#include "Kestrune/remote_profiles/views/RemoteMappingLayout.h"

#include <algorithm>
#include <cmath>

namespace kestrune {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::Point;
using lumaro::viewkit::Rect;
using lumaro::viewkit::Size;
using lumaro::viewkit::SystemColor;
using lumaro::viewkit::UnitPoint;

namespace {

constexpr std::array<RemoteMappingPlacement, 12> kPlacements{{
    {RemoteButton::power, RemoteMappingSide::left, {0.386, 0.099}, 0.08},
    {RemoteButton::up, RemoteMappingSide::left, {0.502, 0.179}, 0.23},
    {RemoteButton::left, RemoteMappingSide::left, {0.362, 0.246}, 0.38},
    {RemoteButton::back, RemoteMappingSide::left, {0.406, 0.389}, 0.53},
    {RemoteButton::home, RemoteMappingSide::left, {0.406, 0.479}, 0.68},
    {RemoteButton::menu, RemoteMappingSide::left, {0.406, 0.569}, 0.83},
    {RemoteButton::right, RemoteMappingSide::right, {0.638, 0.246}, 0.215},
    {RemoteButton::ok, RemoteMappingSide::right, {0.502, 0.246}, 0.36},
    {RemoteButton::down, RemoteMappingSide::right, {0.502, 0.317}, 0.505},
    {RemoteButton::volumeUp, RemoteMappingSide::right, {0.604, 0.39}, 0.65},
    {RemoteButton::volumeDown, RemoteMappingSide::right, {0.604, 0.48}, 0.795},
    {RemoteButton::tv, RemoteMappingSide::right, {0.604, 0.569}, 0.94},
}};

constexpr double kArrowLength = 6;
constexpr double kArrowHalfBase = 4;
constexpr double kEndInset = 7;

}  // namespace

std::span<const RemoteMappingPlacement> RemoteMappingLayout::buttonPlacements() {
  return kPlacements;
}

std::optional<RemoteMappingPlacement> RemoteMappingLayout::placement(RemoteButton button) {
  for (const auto& placement : kPlacements) {
    if (placement.button == button) {
      return placement;
    }
  }
  return std::nullopt;
}

RemoteMappingCanvasMetrics RemoteMappingCanvasMetrics::forWidth(double width) {
  return {width, std::min(std::max((width - 260) * 0.5, 270.0), 300.0),
          RemoteMappingLayout::kCardHeight};
}

Rect photoBox(const RemoteMappingCanvasMetrics& metrics) {
  return Rect::centered({metrics.width / 2, RemoteMappingLayout::kPhotoCentreY},
                        RemoteMappingLayout::kPhotoSize);
}

Point anchorPoint(const RemoteMappingCanvasMetrics& metrics, UnitPoint anchor) {
  const Rect box = photoBox(metrics);
  return {box.minX() + anchor.x * box.size.width, box.minY() + anchor.y * box.size.height};
}

Point cardCenter(const RemoteMappingCanvasMetrics& metrics,
                 const RemoteMappingPlacement& placement) {
  const double x = placement.side == RemoteMappingSide::left
                       ? metrics.cardWidth / 2
                       : metrics.width - metrics.cardWidth / 2;
  return {x, placement.targetY * RemoteMappingLayout::kCanvasHeight};
}

Rect cardFrame(const RemoteMappingCanvasMetrics& metrics, const RemoteMappingPlacement& placement) {
  return Rect::centered(cardCenter(metrics, placement), {metrics.cardWidth, metrics.cardHeight});
}

Point voiceAnchorPoint(const RemoteMappingCanvasMetrics& metrics) {
  return anchorPoint(metrics, RemoteMappingLayout::kVoiceAnchor);
}

Rect voiceCardFrame(const RemoteMappingCanvasMetrics& metrics) {
  return Rect::centered({metrics.width - metrics.cardWidth / 2,
                         RemoteMappingLayout::kVoiceTargetY * RemoteMappingLayout::kCanvasHeight},
                        {metrics.cardWidth, metrics.cardHeight});
}

RemoteMappingConnector connector(const RemoteMappingCanvasMetrics& metrics, Point start,
                                 double endY, RemoteMappingSide side) {
  const double d = side == RemoteMappingSide::right ? 1.0 : -1.0;
  const Point end{side == RemoteMappingSide::left ? metrics.cardWidth + kEndInset
                                                  : metrics.width - metrics.cardWidth - kEndInset,
                  endY};
  RemoteMappingConnector result;
  result.start = start;
  result.end = end;
  result.distance = std::abs(end.x - start.x) * 0.58;
  result.c1 = std::clamp(result.distance, 34.0, 70.0);
  result.c2 = std::clamp(0.6 * result.distance, 24.0, 42.0);
  result.control1 = {start.x + d * result.c1, start.y};
  result.control2 = {end.x - d * result.c2, end.y};
  result.arrowhead = {end, Point{end.x - kArrowLength * d, end.y - kArrowHalfBase},
                      Point{end.x - kArrowLength * d, end.y + kArrowHalfBase}};
  return result;
}

RemoteMappingConnector connector(const RemoteMappingCanvasMetrics& metrics,
                                 const RemoteMappingPlacement& placement) {
  return connector(metrics, anchorPoint(metrics, placement.anchor),
                   placement.targetY * RemoteMappingLayout::kCanvasHeight, placement.side);
}

RemoteMappingConnector voiceConnector(const RemoteMappingCanvasMetrics& metrics) {
  return connector(metrics, voiceAnchorPoint(metrics),
                   RemoteMappingLayout::kVoiceTargetY * RemoteMappingLayout::kCanvasHeight,
                   RemoteMappingSide::right);
}

RemoteMappingConnectorStyle connectorStyle(bool highlighted, bool live) {
  if (highlighted) {
    return {ColorSpec::system(SystemColor::accent), 1.6, live};
  }
  return {ColorSpec::system(SystemColor::secondary, 0.42), 1.0, live};
}

}  // namespace kestrune
