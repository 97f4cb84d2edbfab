#pragma once

// How the settings window's about page changes the application's entry points: the Dock icon,
// the status item, and both again as the settings say. The application shell implements it;
// main queue only.

namespace kestrune {

class SettingsEntryPoints {
 public:
  virtual ~SettingsEntryPoints() = default;

  virtual void setDockIconVisible(bool visible) = 0;
  virtual void setStatusBarIconVisible(bool visible) = 0;
  // Applies the stored Dock and status-item visibility again.
  virtual void syncEntryPointVisibility() = 0;
};

}  // namespace kestrune
