// The about page's diagnostics section: the log folder shown by the desktop's file manager and
// the short summary copied for a support request.

#include <system_error>

#include "Foundation/Log.h"
#include "Kestrune/settings_window/SettingsAboutActions.h"
#include "Kestrune/settings_window/SettingsPermissions.h"
#include "Platform/bluetooth/BluetoothLowEnergy.h"
#include "Platform/pasteboard/Pasteboard.h"
#include "Platform/workspace/Workspace.h"

namespace kestrune {

namespace {

// A logger without a log folder names its file by a bare name (or none): such a name is no
// place on disk, and the working folder is not the log folder.
bool namesALogFile(const std::filesystem::path& logURL) {
  return logURL.is_absolute() && logURL.has_parent_path();
}

}  // namespace

void SettingsAboutActions::showLogFolder() const {
  if (!namesALogFile(services_.logURL)) {
    return;
  }
  static_cast<void>(
      services_.workspace.openURL(lumaro::platform::fileAddress(services_.logURL.parent_path())));
}

SettingsDiagnosticSnapshot SettingsAboutActions::diagnosticSnapshot() const {
  const SettingsPermissions& permissions = services_.permissions;
  std::error_code error;
  return {
      .appVersion = currentVersion(),
      .bluetoothAuthorized = permissions.bluetoothAuthorization.get() ==
                             lumaro::platform::BluetoothAuthorization::allowedAlways,
      .inputMonitoringGranted = permissions.inputMonitoringGranted.get(),
      .accessibilityGranted = permissions.accessibilityGranted.get(),
      // Only whether a file is there: its contents are not examined.
      .runtimeLogAvailable =
          !services_.logURL.empty() && std::filesystem::exists(services_.logURL, error),
  };
}

void SettingsAboutActions::copySettingsDiagnosticSummary() {
  const SettingsDiagnosticSnapshot snapshot = diagnosticSnapshot();
  services_.pasteboard.clear();
  static_cast<void>(services_.pasteboard.putPlainText(snapshot.summary()));
  lumaro::writeLog(snapshot.auditLog());
}

}  // namespace kestrune
