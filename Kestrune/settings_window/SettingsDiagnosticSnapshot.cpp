#include "Kestrune/settings_window/SettingsDiagnosticSnapshot.h"

#include <algorithm>

namespace kestrune {

namespace {

std::string flag(bool value) {
  return value ? "true" : "false";
}

}  // namespace

std::string SettingsDiagnosticSnapshot::summary() const {
  return "k4t4t settings diagnostics\napp_version=" + appVersion +
         "\npermission_bluetooth=" + flag(bluetoothAuthorized) +
         "\npermission_input_monitoring=" + flag(inputMonitoringGranted) +
         "\npermission_accessibility=" + flag(accessibilityGranted) +
         "\nruntime_log_available=" + flag(runtimeLogAvailable);
}

std::string SettingsDiagnosticSnapshot::auditLog() const {
  return "SETTINGS DIAGNOSTICS copied permission_bluetooth=" + flag(bluetoothAuthorized) +
         " permission_input_monitoring=" + flag(inputMonitoringGranted) +
         " permission_accessibility=" + flag(accessibilityGranted);
}

StatisticsColumnsLayout::Columns StatisticsColumnsLayout::columns(double width) const {
  const double available = width - spacing;
  if (available < 0) {
    return {kMinimumFirstColumnWidth, 0};
  }
  const double first = std::max(kFirstColumnShare * available, kMinimumFirstColumnWidth);
  return {first, std::max(available - first, 0.0)};
}

StatisticsColumnsLayout::Size StatisticsColumnsLayout::sizeThatFits(
    std::optional<double> proposedWidth, std::span<const MeasureHeight> children) const {
  if (children.size() != 2) {
    return {};
  }
  const double width = proposedWidth.value_or(0);
  const Columns widths = columns(width);
  const double firstHeight = children[0](widths.first);
  const double secondHeight = children[1](widths.second);
  return {width, std::max(firstHeight, secondHeight)};
}

std::vector<StatisticsColumnsLayout::Frame> StatisticsColumnsLayout::placeSubviews(
    const Frame& bounds, std::size_t childCount) const {
  if (childCount != 2) {
    return {};
  }
  const Columns widths = columns(bounds.width);
  return {{bounds.x, bounds.y, widths.first, bounds.height},
          {bounds.x + widths.first + spacing, bounds.y, widths.second, bounds.height}};
}

}  // namespace kestrune
