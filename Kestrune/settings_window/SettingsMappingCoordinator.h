#pragma once

// What the hardware mapping page reads and calls of the coordinator: the buttons held down, the
// gesture learning and the voice settings. The application hands it an adapter over the
// coordinator (coordinator/BridgeAppModelSettingsMappingCoordinator); tests a recording fake.
// Main queue only, like the coordinator itself.

#include <optional>
#include <set>
#include <string_view>

#include "Foundation/Signal.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/settings_window/ports/MappingPageRecords.h"

namespace kestrune {

enum class VoiceKeyMode;

class SettingsMappingCoordinator {
 public:
  virtual ~SettingsMappingCoordinator() = default;

  // The buttons held down on the remotes now (the canvas shows them with whether voice streams).
  virtual const lumaro::Published<std::set<RemoteButton>>& activeRemoteButtons() const = 0;

  // ---- The gesture learning ----

  // The learning run's status, and the result of the run that completed last (none until one
  // completes, or once it is cleared).
  virtual const lumaro::Published<RemoteButtonGestureLearningStatus>& buttonGestureLearningStatus()
      const = 0;
  virtual const lumaro::Published<std::optional<RemoteButtonGestureLearningResult>>&
  buttonGestureLearningResult() const = 0;
  // A learning run is active.
  virtual bool isButtonGestureLearningActive() const = 0;
  // Starts a learning run for the selected remote's model; refused (and logged) without a
  // selected, known and connected remote. Answers whether it started.
  virtual bool startButtonGestureLearning() = 0;
  // Ends the learning run; nothing when none runs. The reason is logged.
  virtual void cancelButtonGestureLearning(std::string_view reason) = 0;
  // Shows a model's last completed learning as the learning status.
  virtual void restoreButtonGestureLearning(const StoredButtonGestureLearning& stored,
                                            XiaomiRemoteModel model) = 0;

  // ---- The voice settings ----

  virtual SelectedRemoteVoiceCapabilities selectedRemoteVoiceCapabilities() const = 0;
  // Each logs the request and decides: a mode change is refused while voice is active or the
  // held voice key cannot be released; Fn-tap mode stays off unless the mode is `function`.
  virtual void setVoiceKeyMode(VoiceKeyMode mode) = 0;
  virtual void setVoiceFnTapModeEnabled(bool enabled) = 0;
};

}  // namespace kestrune
