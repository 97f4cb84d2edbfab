#pragma once

// What the settings window as a whole needs of the coordinator: its change signal, the mapping
// page's visibility notes, the names refresh a page asks for, the HID settings, the permission
// requests of the about page and the applications page's editors, and the configuration import
// that the about page and a file opened in the Finder ask for. The application hands it an
// adapter over the coordinator (coordinator/BridgeAppModelSettingsWindowCoordinator); tests a
// recording fake. Main queue only, like the coordinator itself.

#include <cstdint>
#include <span>

#include "Foundation/Signal.h"
#include "Kestrune/settings/AppConfiguration.h"

namespace kestrune {

struct MacConfigurationBackup;

class SettingsWindowCoordinator {
 public:
  virtual ~SettingsWindowCoordinator() = default;

  // Raised before any published value of the coordinator changes.
  virtual lumaro::Signal<>& objectWillChange() = 0;

  // Whether the window shows the mapping page: while it does, a change of the connected remotes
  // picks the remote whose mapping is shown again, unless the user picked it by hand.
  virtual void noteMappingPageVisibility(bool visible) = 0;
  // The mapping page was entered: the remote picked by hand is forgotten and the coordinator
  // waits a while for the previously used remote before it picks another one.
  virtual void noteMappingPageEntered() = 0;
  // Reads the remembered remotes' names again, for a page that shows them.
  virtual void refreshRemoteDeviceNamesForPage() = 0;

  virtual void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) = 0;

  // ---- The permission requests ----

  // While set, the coordinator raises no permission prompt by itself.
  virtual void setAutomaticHIDPermissionRequestsDeferred(bool deferred) = 0;
  // The user's own request for Input Monitoring: noted in this run's request session, asked of
  // the system, and its privacy pane opened.
  virtual void requestInputMonitoringPermission() = 0;
  // The user's own request for Accessibility: prompts whether or not it was asked before and
  // opens its privacy pane.
  virtual void requestAccessibilityPermission() = 0;

  // ---- The configuration import ----

  // Imports an older settings export, and restores a complete backup, then brings the running
  // coordinator in line. A change of the voice key while voice streams, or while a held key
  // cannot be let go, is refused with unsafeVoiceKeyChange (a restore always counts as one);
  // a restore that fails to apply puts back the configuration it found.
  virtual ConfigurationResult<void> importConfiguration(std::span<const std::uint8_t> data) = 0;
  virtual ConfigurationResult<void> restoreCompleteConfiguration(
      const MacConfigurationBackup& backup) = 0;
};

}  // namespace kestrune
