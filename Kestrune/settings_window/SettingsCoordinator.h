#pragma once

// What the settings window needs of the coordinator: its change signal, the mapping page's
// notes, the names refresh a page asks for, the gesture learning, the HID settings, the
// Mac-microphone hot key and the about page's permission requests. The application hands it an
// adapter over the coordinator (coordinator/BridgeAppModelSettingsCoordinator); tests a recording
// fake. Main queue only, like the coordinator itself.

#include <string_view>

#include "Foundation/Signal.h"

namespace kestrune {

class SettingsCoordinator {
 public:
  virtual ~SettingsCoordinator() = default;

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

  // A gesture learning run is active.
  virtual bool isButtonGestureLearningActive() const = 0;
  // Ends the learning run; nothing when none runs. The reason is logged.
  virtual void cancelButtonGestureLearning(std::string_view reason) = 0;

  virtual void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) = 0;
  // Registers the stored Mac-microphone shortcut with the hot key again (none clears it),
  // publishes whether it took and answers it.
  virtual bool registerMacMicrophoneShortcutAgain() = 0;

  // ---- The about page's permission requests ----

  // While set, the coordinator raises no permission prompt by itself.
  virtual void setAutomaticHIDPermissionRequestsDeferred(bool deferred) = 0;
  // The user's own request for Input Monitoring: noted in this run's request session, asked of
  // the system, and its privacy pane opened.
  virtual void requestInputMonitoringPermission() = 0;
  // The user's own request for Accessibility: prompts whether or not it was asked before and
  // opens its privacy pane.
  virtual void requestAccessibilityPermission() = 0;
};

}  // namespace kestrune
