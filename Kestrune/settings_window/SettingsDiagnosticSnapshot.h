#pragma once

// Two small building blocks of the settings pages. The diagnostic snapshot is what the about
// page's copy action fills: the text it copies and the one log line that records the copy. The
// statistics column layout sizes and places the statistics page's two columns. Plain values;
// any thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrune {

struct SettingsDiagnosticSnapshot {
  // The version as the sidebar shows it.
  std::string appVersion;
  // The window's Bluetooth authorization is allowed-always.
  bool bluetoothAuthorized = false;
  bool inputMonitoringGranted = false;
  bool accessibilityGranted = false;
  // The shared logger's log file exists.
  bool runtimeLogAvailable = false;

  // Six lines joined by line feeds, none after the last.
  std::string summary() const;
  // The three permissions only: neither the version nor the log file.
  std::string auditLog() const;
};

// Two columns side by side: the first takes 0.42 of the width left after the spacing but never
// less than 360 points, the second the rest (never negative). Laid out only with exactly two
// children; with any other number the size is zero and nothing is placed.
struct StatisticsColumnsLayout {
  struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
  };
  struct Frame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    friend bool operator==(const Frame&, const Frame&) = default;
  };
  struct Columns {
    double first = 0;
    double second = 0;
    friend bool operator==(const Columns&, const Columns&) = default;
  };
  // A child's height when proposed a width (its height left open).
  using MeasureHeight = std::function<double(double width)>;

  static constexpr double kMinimumFirstColumnWidth = 360;
  static constexpr double kFirstColumnShare = 0.42;

  double spacing = 0;

  Columns columns(double width) const;
  // The proposed width (0 when it is left open) and the taller child's height at its column's
  // width.
  Size sizeThatFits(std::optional<double> proposedWidth,
                    std::span<const MeasureHeight> children) const;
  // The children's frames in the bounds, each as tall as the bounds.
  std::vector<Frame> placeSubviews(const Frame& bounds, std::size_t childCount) const;
};

}  // namespace kestrune
