#pragma once

// What the connection page's widgets and presenters read and ask for. Two pairs: the page's own
// (the voice-key warning, the audio panel with the Mac microphone and the output level, the
// Chromecast card and voice mode) and the remote panels' (the remote in use, the remembered
// remotes, the remote selector). The sources answer plain values read now and announce, on the
// main queue after it, that what they answer may have changed; the requests carry the user's
// acts. ConnectionPageAdapter adapts all four over the window once. Main queue only.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"

namespace lumaro {
class MainQueue;
}  // namespace lumaro

namespace kestrune {

class LocalizationStore;
class MacMicrophoneSessionState;
class SettingsVisualRenderingPolicy;
enum class ChromecastVoiceMode;
enum class ConnectionVoiceKeyWarning;
enum class OnboardingControlSource;
enum class RemoteDeviceCardStatus;
enum class RemotePowerState;
enum class VoiceGestureMode;
enum class VoiceKeyMode;
struct AudioDeviceInfo;
struct ChromecastLinkStatus;
struct LocalizedMessage;
struct RemoteDeviceCardStatusDisplay;
struct RemoteDeviceProfile;

class ConnectionPageSource {
 public:
  virtual ~ConnectionPageSource() = default;

  // Raised on the main queue after anything the reads below answer may have changed; several
  // changes of one turn raise it once.
  virtual lumaro::Signal<>& changed() = 0;

  // ---- The Mac microphone ----
  virtual std::vector<AudioDeviceInfo> macMicrophoneDevices() const = 0;
  virtual MacMicrophoneSessionState macMicrophoneState() const = 0;
  virtual bool macMicrophoneEnabled() const = 0;
  // The session has a listed input to record from.
  virtual bool macMicrophoneHasSelectedDevice() const = 0;
  virtual std::string macMicrophoneButtonTitle() const = 0;
  // The stored input, "" for none.
  virtual std::string macMicrophoneInputUID() const = 0;
  virtual VoiceKeyMode voiceKeyMode() const = 0;
  virtual VoiceGestureMode macMicrophoneVoiceGesture() const = 0;

  // ---- The audio panel ----
  virtual std::vector<AudioDeviceInfo> audioDevices() const = 0;
  // The stored output, "" for none.
  virtual std::string selectedAudioDeviceUID() const = 0;
  virtual LocalizedMessage audioStatus() const = 0;
  // The stored level in percent, which the slider shows and follows by itself.
  virtual const lumaro::Published<double>& outputVolumePercent() const = 0;

  // ---- The Chromecast remote ----
  virtual bool selectedRemoteSupportsToggleVoice() const = 0;
  virtual ChromecastVoiceMode chromecastVoiceMode() const = 0;
  virtual bool chromecastEnabled() const = 0;
  virtual ChromecastLinkStatus chromecastStatus() const = 0;
  virtual std::optional<bool> chromecastHIDIsPresent() const = 0;

  // ---- The page ----
  virtual std::optional<ConnectionVoiceKeyWarning> voiceKeyCompatibilityWarning() const = 0;
  virtual bool isStarted() const = 0;
  virtual bool isStreaming() const = 0;
};

class ConnectionPageRequests {
 public:
  virtual ~ConnectionPageRequests() = default;

  virtual void selectMacMicrophoneInput(const std::string& uid) = 0;
  // Ends a running capture of the Mac-microphone shortcut, then switches the Mac microphone on
  // or off from the connection page.
  virtual void toggleMacMicrophone() = 0;
  virtual void openPrivacyPane(std::string_view anchor) = 0;
  // Stores the output, then plays into it again.
  virtual void selectOutputDevice(const std::string& uid) = 0;
  virtual void setOutputVolumePercent(double percent) = 0;
  virtual void refreshAudioDevices() = 0;
  virtual void openInstallGuide() = 0;
  // Stores the mode, then brings the remote's runtime in line.
  virtual void chooseChromecastVoiceMode(ChromecastVoiceMode mode) = 0;
  virtual void reconnectChromecast() = 0;
  // Applies the HID settings again, then recomputes the voice-key warning.
  virtual void recheckVoiceKeyCompatibility() = 0;
  virtual void refreshBluetoothDiscovery() = 0;
  virtual void refreshVoiceKeyCompatibilityWarning() = 0;
};

class RemoteDevicesSource {
 public:
  virtual ~RemoteDevicesSource() = default;

  // As ConnectionPageSource::changed().
  virtual lumaro::Signal<>& changed() = 0;

  virtual std::vector<RemoteDeviceProfile> remoteDeviceProfiles() const = 0;
  virtual std::optional<lumaro::Uuid> selectedRemoteProfileID() const = 0;
  virtual std::optional<RemoteDeviceProfile> selectedRemoteProfile() const = 0;
  virtual std::set<lumaro::Uuid> connectedRemoteProfileIDs() const = 0;
  virtual std::map<lumaro::Uuid, int> remoteBatteryLevels() const = 0;
  virtual std::map<lumaro::Uuid, RemotePowerState> remotePowerStates() const = 0;
  virtual bool isConnected() const = 0;
  virtual bool isStreaming() const = 0;
  virtual std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const = 0;
  virtual LocalizedMessage voiceShortcutStatus() const = 0;
  virtual bool siriRemoteActivationNeeded() const = 0;
  // Why Bluetooth cannot be used; none while it can.
  virtual std::optional<LocalizedMessage> bluetoothConnectionBlock() const = 0;
  virtual bool isBluetoothDiscoveryActive() const = 0;
  virtual std::string connectionStatusText() const = 0;
  virtual std::optional<std::string> systemDeviceName(const RemoteDeviceProfile& profile) const = 0;
  // `history`: the card lists a remembered remote of the devices panel.
  virtual RemoteDeviceCardStatus remoteCardStatus(const RemoteDeviceProfile& profile,
                                                  bool history) const = 0;
  virtual std::optional<RemoteDeviceCardStatusDisplay> remoteCardStatusDisplayOverride(
      const lumaro::Uuid& profileID) const = 0;
  virtual bool canConnectRemoteProfile(const lumaro::Uuid& profileID) const = 0;
  // The window is drawn by the screenshot harness.
  virtual bool isScreenshotHarness() const = 0;
  // The devices panel's remembered remotes are unfolded.
  virtual bool showsPreviouslyConnectedDevices() const = 0;
};

class RemoteDevicesRequests {
 public:
  virtual ~RemoteDevicesRequests() = default;

  // The remote picked by hand.
  virtual void selectRemoteProfile(const lumaro::Uuid& profileID) = 0;
  virtual void activateSiriRemote() = 0;
  virtual void connectRemoteProfile(const lumaro::Uuid& profileID) = 0;
  virtual void cancelRemoteConnection(const lumaro::Uuid& profileID) = 0;
  // Sends the window back to onboarding to set up another remote.
  virtual void setUpNewRemote() = 0;
  virtual void toggleBluetoothDiscovery() = 0;
  virtual void openBluetoothPrivacySettings() = 0;
  virtual void reconnect() = 0;
  virtual void setShowsPreviouslyConnectedDevices(bool shows) = 0;
};

// Everything the connection family's widgets take; every reference outlives them.
struct ConnectionPagePorts {
  ConnectionPageSource& source;
  ConnectionPageRequests& requests;
  RemoteDevicesSource& devices;
  RemoteDevicesRequests& deviceRequests;
  const LocalizationStore& texts;
  const SettingsVisualRenderingPolicy& renderingPolicy;
  // The remote cards' status settling.
  lumaro::MainQueue& mainQueue;
};

}  // namespace kestrune
