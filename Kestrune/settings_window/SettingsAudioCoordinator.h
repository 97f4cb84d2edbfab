#pragma once

// What the connection page's Mac-microphone controls and audio panel read and call of the
// coordinator, with the Mac-microphone hot key. The application hands it an adapter over the
// coordinator (coordinator/BridgeAppModelSettingsAudioCoordinator); tests a recording fake. Main
// queue only, like the coordinator itself.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Kestrune/localization/LocalizedMessage.h"

namespace kestrune {

class LocalizationStore;
class MacMicrophoneSessionState;
enum class MacMicrophoneEntry;
enum class VoiceGestureMode;
struct AudioDeviceInfo;

class SettingsAudioCoordinator {
 public:
  virtual ~SettingsAudioCoordinator() = default;

  // ---- The Mac microphone ----

  // The inputs the Mac microphone can record from, its session's state, whether the user has
  // it switched on, the listed input the settings choose (none hides the arm button), the
  // gesture its voice key answers, and its arm button's title.
  virtual std::vector<AudioDeviceInfo> macMicrophoneDevices() const = 0;
  virtual MacMicrophoneSessionState macMicrophoneState() const = 0;
  virtual bool macMicrophoneEnabled() const = 0;
  virtual std::optional<AudioDeviceInfo> macMicrophoneSelectedDevice() const = 0;
  virtual VoiceGestureMode macMicrophoneVoiceGesture() const = 0;
  virtual std::string macMicrophoneButtonTitle(const LocalizationStore& texts) const = 0;
  // Stores the input and makes it the system's default input.
  virtual void selectMacMicrophoneInput(const std::string& uid) = 0;
  // Switches the Mac microphone on (refused without an input) or off.
  virtual void toggleMacMicrophone(MacMicrophoneEntry entry) = 0;
  // Opens the system's privacy settings at the anchor; nothing where there are none.
  virtual void openPrivacyPane(std::string_view anchor) = 0;
  // Registers the stored Mac-microphone shortcut with the hot key again (none clears it),
  // publishes whether it took and answers it.
  virtual bool registerMacMicrophoneShortcutAgain() = 0;

  // ---- The audio panel ----

  // The outputs voice can be played into, and what the audio path reports.
  virtual std::vector<AudioDeviceInfo> audioDevices() const = 0;
  virtual LocalizedMessage audioStatus() const = 0;
  // Plays into the stored output again: the output is configured or let go, or a running
  // Mac-microphone session is stopped instead.
  virtual void applyAudioSettings(std::string_view reason) = 0;
  // Lists the outputs again; only the newest refresh publishes.
  virtual void refreshAudioDevices() = 0;
  // Stores the output level (clamped) and applies it.
  virtual void updateOutputVolumePercent(double percent) = 0;
  // Opens the virtual output's installation help in the store's language, when it is there.
  virtual void openDoubaoDriverInstructions(const LocalizationStore& texts) = 0;
};

}  // namespace kestrune
