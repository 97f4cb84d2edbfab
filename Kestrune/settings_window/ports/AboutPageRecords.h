#pragma once

// The records the about page's ports carry besides the settings' own values: which System
// Settings panes the permission rows can open, and what a row's button does. Plain values; any
// thread.

namespace kestrune {

// Which of the permission rows' panes the host has something to open with; a desktop without
// such settings has none.
struct SettingsPaneAvailability {
  bool bluetooth = true;
  bool inputMonitoring = true;
  bool accessibility = true;

  friend bool operator==(const SettingsPaneAvailability&,
                         const SettingsPaneAvailability&) = default;
};

// What a permission row's button does.
enum class PermissionRowAction {
  openBluetoothSettings,
  requestInputMonitoring,
  openInputMonitoringSettings,
  requestAccessibility,
  openAccessibilitySettings,
};

}  // namespace kestrune
