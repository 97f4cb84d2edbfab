#pragma once

// What the settings window needs of the coordinator: its change signal, the mapping page's
// notes, the names refresh a page asks for, the gesture learning, the HID settings and the
// Mac-microphone hot key. The application hands it an adapter over the coordinator
// (coordinator/BridgeAppModelSettingsCoordinator); tests a recording fake. Main queue only,
// like the coordinator itself.

#include <optional>
#include <set>
#include <string_view>

#include "Foundation/Signal.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"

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

  // ---- The hardware mapping page ----

  // The buttons held down on the remotes now, and whether voice streams now (the canvas shows
  // both).
  virtual const lumaro::Published<std::set<RemoteButton>>& activeRemoteButtons() const = 0;
  virtual const lumaro::Published<bool>& isStreaming() const = 0;
  // The gesture learning run's status, and the result of the run that completed last (none
  // until one completes, or once it is cleared).
  virtual const lumaro::Published<RemoteButtonGestureLearningStatus>& buttonGestureLearningStatus()
      const = 0;
  virtual const lumaro::Published<std::optional<RemoteButtonGestureLearningResult>>&
  buttonGestureLearningResult() const = 0;
  // Shows a model's last completed learning as the learning status.
  virtual void restoreButtonGestureLearning(const StoredButtonGestureLearning& stored,
                                            XiaomiRemoteModel model) = 0;
};

}  // namespace kestrune
