#pragma once

// The connection family's sources and requests over the window: reads the settings store, the
// connection role and the coordinator's ports, and turns every change they announce into one
// changed() on a later turn of the main queue, when the values read are the new ones. Made and
// owned by SettingsView; main queue only.

#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/dispatch/PageChangeRelay.h"
#include "Kestrune/settings/SettingsStores.h"
#include "Kestrune/settings_window/SettingsCoordinatorPorts.h"
#include "Kestrune/settings_window/ports/ConnectionPagePorts.h"

namespace kestrune {

class SettingsConnectionPage;

class ConnectionPageAdapter final : public ConnectionPageSource,
                                    public ConnectionPageRequests,
                                    public RemoteDevicesSource,
                                    public RemoteDevicesRequests {
 public:
  struct Services {
    SettingsCoordinatorPorts coordinator;
    SettingsStores settings;
    SettingsConnectionPage& page;
    const LocalizationStore& texts;
    const SettingsVisualRenderingPolicy& renderingPolicy;
    lumaro::MainQueue& mainQueue;
  };

  explicit ConnectionPageAdapter(Services services);
  ~ConnectionPageAdapter() override;
  ConnectionPageAdapter(const ConnectionPageAdapter&) = delete;
  ConnectionPageAdapter& operator=(const ConnectionPageAdapter&) = delete;

  ConnectionPagePorts ports();
  // Starts to follow what the family reads: the settings, the coordinator and the page's
  // controls.
  void followChanges();

  lumaro::Signal<>& changed() override { return relay_.changed(); }

  // ---- ConnectionPageSource ----
  std::vector<AudioDeviceInfo> macMicrophoneDevices() const override;
  MacMicrophoneSessionState macMicrophoneState() const override;
  bool macMicrophoneEnabled() const override;
  bool macMicrophoneHasSelectedDevice() const override;
  std::string macMicrophoneButtonTitle() const override;
  std::string macMicrophoneInputUID() const override;
  VoiceKeyMode voiceKeyMode() const override;
  VoiceGestureMode macMicrophoneVoiceGesture() const override;
  std::vector<AudioDeviceInfo> audioDevices() const override;
  std::string selectedAudioDeviceUID() const override;
  LocalizedMessage audioStatus() const override;
  const lumaro::Published<double>& outputVolumePercent() const override;
  bool selectedRemoteSupportsToggleVoice() const override;
  ChromecastVoiceMode chromecastVoiceMode() const override;
  bool chromecastEnabled() const override;
  ChromecastLinkStatus chromecastStatus() const override;
  std::optional<bool> chromecastHIDIsPresent() const override;
  std::optional<ConnectionVoiceKeyWarning> voiceKeyCompatibilityWarning() const override;
  bool isStarted() const override;
  bool isStreaming() const override;

  // ---- ConnectionPageRequests ----
  void selectMacMicrophoneInput(const std::string& uid) override;
  void toggleMacMicrophone() override;
  void openPrivacyPane(std::string_view anchor) override;
  void selectOutputDevice(const std::string& uid) override;
  void setOutputVolumePercent(double percent) override;
  void refreshAudioDevices() override;
  void openInstallGuide() override;
  void chooseChromecastVoiceMode(ChromecastVoiceMode mode) override;
  void reconnectChromecast() override;
  void recheckVoiceKeyCompatibility() override;
  void refreshBluetoothDiscovery() override;
  void refreshVoiceKeyCompatibilityWarning() override;

  // ---- RemoteDevicesSource ----
  std::vector<RemoteDeviceProfile> remoteDeviceProfiles() const override;
  std::optional<lumaro::Uuid> selectedRemoteProfileID() const override;
  std::optional<RemoteDeviceProfile> selectedRemoteProfile() const override;
  std::set<lumaro::Uuid> connectedRemoteProfileIDs() const override;
  std::map<lumaro::Uuid, int> remoteBatteryLevels() const override;
  std::map<lumaro::Uuid, RemotePowerState> remotePowerStates() const override;
  bool isConnected() const override;
  std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const override;
  LocalizedMessage voiceShortcutStatus() const override;
  bool siriRemoteActivationNeeded() const override;
  std::optional<LocalizedMessage> bluetoothConnectionBlock() const override;
  bool isBluetoothDiscoveryActive() const override;
  std::string connectionStatusText() const override;
  std::optional<std::string> systemDeviceName(const RemoteDeviceProfile& profile) const override;
  RemoteDeviceCardStatus remoteCardStatus(const RemoteDeviceProfile& profile,
                                          bool history) const override;
  std::optional<RemoteDeviceCardStatusDisplay> remoteCardStatusDisplayOverride(
      const lumaro::Uuid& profileID) const override;
  bool canConnectRemoteProfile(const lumaro::Uuid& profileID) const override;
  bool isScreenshotHarness() const override;
  bool showsPreviouslyConnectedDevices() const override;

  // ---- RemoteDevicesRequests ----
  void selectRemoteProfile(const lumaro::Uuid& profileID) override;
  void activateSiriRemote() override;
  void connectRemoteProfile(const lumaro::Uuid& profileID) override;
  void cancelRemoteConnection(const lumaro::Uuid& profileID) override;
  void setUpNewRemote() override;
  void toggleBluetoothDiscovery() override;
  void openBluetoothPrivacySettings() override;
  void reconnect() override;
  void setShowsPreviouslyConnectedDevices(bool shows) override;

 private:
  Services services_;
  lumaro::PageChangeRelay relay_;
};

}  // namespace kestrune
