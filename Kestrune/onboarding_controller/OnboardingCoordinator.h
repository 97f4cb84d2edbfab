#pragma once

// What the onboarding window needs of the coordinator: the published values it reads and
// observes, the answers it asks for and the operations it starts. The application hands it an
// adapter over the coordinator (BridgeAppModelOnboardingCoordinator); tests a recording fake.
// Main queue only, like the coordinator itself.

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/VirtualAudioPlayback.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/companion/PhoneRemoteSessionState.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/ButtonRecords.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/SiriRemoteComponentDiagnosticState.h"
#include "Kestrune/onboarding/VoiceAudioDelivery.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "LumaroMacRemoteCore/WebRemoteSessionState.h"

namespace kestrune {

class LocalizationStore;

class OnboardingCoordinator {
 public:
  virtual ~OnboardingCoordinator() = default;

  // ---- Published values; each announces its changes ----

  // Raised before any published value of the coordinator changes, and before other state the
  // window reads through the answers below changes.
  virtual lumaro::Signal<>& objectWillChange() = 0;

  // A remote is connected.
  virtual const lumaro::Published<bool>& isConnected() const = 0;
  // The buttons held down on a physical remote now, and the latest press of one.
  virtual const lumaro::Published<std::set<RemoteButton>>& activeRemoteButtons() const = 0;
  virtual const lumaro::Published<std::optional<RemoteButton>>& lastRemoteButtonPress() const = 0;
  // The latest button of a companion remote.
  virtual const lumaro::Published<std::optional<MobileRemoteButtonObservation>>&
  lastMobileRemoteButtonObservation() const = 0;
  // A voice session streams now; samples of it have arrived; whose voice it is.
  virtual const lumaro::Published<bool>& isStreaming() const = 0;
  virtual const lumaro::Published<bool>& hasReceivedCurrentVoiceSamples() const = 0;
  virtual const lumaro::Published<std::optional<UsageEventSource>>& activeVoiceSource() const = 0;
  // The virtual output is configured and ready; the output devices in the coordinator's order.
  virtual const lumaro::Published<bool>& isAudioOutputReady() const = 0;
  virtual const lumaro::Published<std::vector<AudioDeviceInfo>>& audioDevices() const = 0;
  virtual const lumaro::Published<PhoneRemoteSessionState>& phoneRemoteState() const = 0;
  virtual const lumaro::Published<lumaro_mac_remote_core::WebRemoteSessionState>& webRemoteState()
      const = 0;
  // What the audio output reports about itself, as a key with its arguments.
  virtual const lumaro::Published<LocalizedMessage>& audioStatus() const = 0;
  // What the remote's connection and the button mapping report about themselves.
  virtual const lumaro::Published<LocalizedMessage>& connectionStatus() const = 0;
  virtual const lumaro::Published<LocalizedMessage>& hidStatus() const = 0;
  // The Chromecast remote's HCI button channel.
  virtual const lumaro::Published<K4T4THCIStatus>& k4HCIStatus() const = 0;

  // ---- Answers, read afresh on every call ----

  // The coordinator's services have been started.
  virtual bool started() const = 0;
  // Whether the chosen control source is connected now.
  virtual bool isOnboardingControlSourceConnected(OnboardingControlSource source) const = 0;
  // The physical remote whose voice is active or stopping; none otherwise.
  virtual std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const = 0;
  // Whether the Siri Remote component counts as installed, as the screenshot modes fix it; none
  // in the running application.
  virtual std::optional<bool> screenshotSiriComponentInstalled() const = 0;
  // Which of the Siri Remote component's files are in place.
  virtual SiriRemoteComponentDiagnosticState siriRemoteComponentDiagnosticState() const = 0;
  // The audio delivery of the current or last voice session.
  virtual VoiceAudioDeliveryDiagnostic voiceAudioDeliveryDiagnostic() const = 0;
  // The virtual output's state and counters of one delivery generation (the whole output's
  // without one).
  virtual VirtualAudioOutputDiagnosticSnapshot audioOutputDiagnosticSnapshot(
      std::optional<std::int64_t> deliveryGeneration) const = 0;
  // The build carries the Chromecast remote's HCI button channel (its information-list switch).
  virtual bool hasK4HCICandidate() const = 0;
  // The HCI button channel can be used now.
  virtual bool canUseK4HCI() const = 0;
  // The HCI button channel's start has been requested; not published, read at each build.
  virtual bool hciRequested() const = 0;

  // ---- Operations ----

  virtual void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote) = 0;
  // May refuse the change while voice is active; the caller does not learn it.
  virtual void setVoiceKeyMode(VoiceKeyMode mode) = 0;
  virtual void setVoiceFnTapModeEnabled(bool enabled) = 0;
  virtual void syncChromecastRuntimeState() = 0;
  // The user's reconnect of the selected remote.
  virtual void reconnect() = 0;
  // Opens a discovery window on the discovery bridge when there is one; false when there is
  // none, and nothing is done.
  virtual bool refreshDiscoveryBridge(bool manual) = 0;
  virtual void startBluetoothDiscoveryIfNeeded(bool manual) = 0;
  virtual void disablePhoneRemoteConnection() = 0;
  virtual void disableWebRemoteConnection() = 0;
  // While set, the coordinator raises no HID permission prompt by itself.
  virtual void setAutomaticHIDPermissionRequestsDeferred(bool deferred) = 0;
  // The user's own requests: Input Monitoring noted for this run, asked of the system and its
  // privacy pane opened; Accessibility prompted for and its privacy pane opened.
  virtual void requestInputMonitoringPermission() = 0;
  virtual void requestAccessibilityPermission() = 0;
  // Sets the companion sessions' published states.
  virtual void setPhoneRemoteState(PhoneRemoteSessionState state) = 0;
  virtual void setWebRemoteState(lumaro_mac_remote_core::WebRemoteSessionState state) = 0;
  // Switches the Siri Remote on for onboarding, noting once whether it was on before.
  virtual void enableSiriRemoteForOnboarding() = 0;
  virtual void logSiriRemoteComponentState(std::string_view trigger, bool force) = 0;
  // Asks for the Siri Remote component's installation; `source` names the request in the log.
  virtual void installSiriRemoteComponent(std::string_view source) = 0;
  // Lists the output devices again; the list is published later.
  virtual void refreshAudioDevices() = 0;
  // Plays into the stored output device again, or lets the output go when nothing needs it; a
  // running Mac-microphone session is stopped instead. `reason` names the request in the log.
  virtual void applyAudioSettings(std::string_view reason) = 0;
  // Opens the driver's installation guide in the store's language; nothing when the resources
  // hold none.
  virtual void openDoubaoDriverInstructions(const LocalizationStore& texts) = 0;
  // Stores the output level (clamped to 0 … 1000, 100 when not finite) and applies it at once.
  virtual void updateOutputVolumePercent(double percent) = 0;
  // The user's switch of the HCI button channel; switching it on also asks to start it.
  virtual void setK4HCIEnabled(bool enabled) = 0;
  // Starts the HCI button channel when its switch, the permissions read now and an idle voice
  // road allow it; the coordinator checks each of them itself.
  virtual void authorizeK4HCI() = 0;
};

}  // namespace kestrune
