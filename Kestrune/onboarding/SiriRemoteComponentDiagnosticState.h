#pragma once

// What the application finds of the separately installed Siri Remote component: whether this
// build can drive it, and which of its files are present. A plain value; any thread.

#include <string>
#include <string_view>

namespace kestrune {

// The receipt the component's installer leaves, at its fixed path on the system.
inline constexpr std::string_view kSiriRemoteComponentReceipt =
    "/var/db/receipts/com.pw271x.Kestrune.siri-remote.plist";

struct SiriRemoteComponentDiagnosticState {
  // This build can drive the component.
  bool buildSupported = false;
  // The component's package receipt exists.
  bool installerReceiptPresent = false;
  // Its helper tool file exists.
  bool helperPresent = false;
  // Its launch daemon property list exists.
  bool launchDaemonPresent = false;

  // The component runs only with both its helper tool and its launch daemon in place.
  bool componentInstalled() const { return helperPresent && launchDaemonPresent; }

  // "build_supported=… installer_receipt_present=… helper_present=… launch_daemon_present=…
  // component_installed=…", each true or false, for the component's log lines.
  std::string logFields() const {
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    return std::string("build_supported=") + flag(buildSupported) +
           " installer_receipt_present=" + flag(installerReceiptPresent) +
           " helper_present=" + flag(helperPresent) +
           " launch_daemon_present=" + flag(launchDaemonPresent) +
           " component_installed=" + flag(componentInstalled());
  }

  friend bool operator==(const SiriRemoteComponentDiagnosticState&,
                         const SiriRemoteComponentDiagnosticState&) = default;
};

}  // namespace kestrune
