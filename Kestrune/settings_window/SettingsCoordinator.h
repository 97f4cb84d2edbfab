#pragma once

// What the settings window needs of the coordinator: its change signal, the mapping page's
// notes, the names refresh a page asks for, the gesture learning, the HID settings, the
// Mac-microphone hot key, what the remote cards show and do, the transcript history's lists,
// playback and deletions, the about page's permission requests and configuration import, what
// the connection page reads and calls, the mapping page's learning start and voice settings,
// and what the Chromecast mapping page reads and calls. The application hands it an adapter over
// the coordinator (coordinator/BridgeAppModelSettingsCoordinator); tests a recording fake. Main
// queue only, like the coordinator itself.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/settings/AppConfiguration.h"

namespace kestrune {

class LocalizationStore;
class MacMicrophoneSessionState;
enum class K4T4THCIStatus;
enum class MacMicrophoneEntry;
enum class OnboardingControlSource;
enum class RecordingPlaybackFailure;
enum class RemoteDeviceCardStatus;
enum class RemotePowerState;
enum class VoiceGestureMode;
enum class VoiceKeyMode;
struct AudioDeviceInfo;
struct ChromecastLinkStatus;
struct RecordingAssetManifest;
struct RemoteDeviceCardStatusDisplay;
struct MacConfigurationBackup;
struct RemoteDeviceProfile;
struct TranscriptRecord;

// Another tool seems to hold the remote or its voice key: Karabiner-Elements, or some other
// input tool.
enum class ConnectionVoiceKeyWarning { karabiner, otherInputTool };

// What the selected remote's voice key does: toggles voice on and off rather than being held,
// and whether the remote has a touch surface. Both unset while no remote is selected.
struct SelectedRemoteVoiceCapabilities {
  bool togglesVoice = false;
  bool hasTouchSurface = false;
  friend bool operator==(const SelectedRemoteVoiceCapabilities&,
                         const SelectedRemoteVoiceCapabilities&) = default;
};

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

  // ---- The remote cards, the remote selector and the devices panel ----

  // The remembered remotes connected now, with their battery levels (percent) and power states.
  virtual std::set<lumaro::Uuid> connectedRemoteProfileIDs() const = 0;
  virtual std::map<lumaro::Uuid, int> remoteBatteryLevels() const = 0;
  virtual std::map<lumaro::Uuid, RemotePowerState> remotePowerStates() const = 0;
  // A remote link is up; the physical remote whose voice is in use (whether voice streams now
  // is the mapping page's `isStreaming()`).
  virtual bool isConnected() const = 0;
  virtual std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const = 0;
  virtual LocalizedMessage voiceShortcutStatus() const = 0;
  // A Siri Remote card offers activation instead of connection.
  virtual bool siriRemoteActivationNeeded() const = 0;
  // Why Bluetooth connections cannot be made now; none when they can.
  virtual std::optional<LocalizedMessage> bluetoothConnectionBlock() const = 0;
  // The discovery bridge has a discovery window open.
  virtual bool isBluetoothDiscoveryActive() const = 0;
  // The connection status as the settings window shows it.
  virtual std::string connectionStatusText(const LocalizationStore& localization) const = 0;
  // The name the system knows the remote by, as far as the coordinator learnt it.
  virtual std::optional<std::string> systemDeviceName(const RemoteDeviceProfile& profile) const = 0;
  // A card's status (`history`: a card of the remembered remotes) and the screenshot mode's
  // forced display; queries without side effects.
  virtual RemoteDeviceCardStatus remoteCardStatus(const RemoteDeviceProfile& profile,
                                                  bool history) const = 0;
  virtual std::optional<RemoteDeviceCardStatusDisplay> remoteCardStatusDisplayOverride(
      const lumaro::Uuid& profileID) const = 0;
  virtual bool canConnectRemoteProfile(const lumaro::Uuid& profileID) const = 0;
  // The cards' actions: a pick by hand is noted before the remote is selected.
  virtual void noteManualRemoteProfileSelection() = 0;
  virtual void selectRemoteProfile(const lumaro::Uuid& profileID) = 0;
  virtual void activateSiriRemoteFromCard() = 0;
  virtual void connectRemoteProfile(const lumaro::Uuid& profileID) = 0;
  virtual void cancelRemoteConnection(const lumaro::Uuid& profileID) = 0;
  // Opens the Bluetooth page that fits the current Bluetooth block.
  virtual void openBluetoothPrivacySettings() = 0;
  // The discovery button: opens a manual discovery window, or ends an open one.
  virtual void toggleBluetoothDiscovery() = 0;
  // The general reconnect request.
  virtual void reconnect() = 0;

  // ---- The transcript history ----

  // Every archived transcript and every stored recording, newest end first, each list replaced
  // as a whole when a reload finds it changed.
  virtual const lumaro::Published<std::vector<TranscriptRecord>>& transcriptRecords() const = 0;
  virtual const lumaro::Published<std::vector<RecordingAssetManifest>>& recordingAssets() const = 0;
  // The recording loaded in the player, whether it sounds, and why the last playback failed.
  virtual const lumaro::Published<std::optional<lumaro::Uuid>>& recordingPlaybackAssetID()
      const = 0;
  virtual const lumaro::Published<bool>& isRecordingPlaybackPlaying() const = 0;
  virtual const lumaro::Published<std::optional<RecordingPlaybackFailure>>& recordingPlaybackError()
      const = 0;

  // Reload either list; each returns at once and publishes later.
  virtual void refreshTranscriptRecords() = 0;
  virtual void refreshRecordingAssets() = 0;
  // Starts the recording, or pauses or resumes it when it is the loaded one.
  virtual void playRecording(const RecordingAssetManifest& manifest) = 0;
  virtual void stopRecordingPlayback(std::string_view reason) = 0;
  // Asks where to save the recording's file and copies it there.
  virtual void exportRecording(const RecordingAssetManifest& manifest) = 0;
  // Each returns at once; the list it changed is reloaded afterwards.
  virtual void deleteRecording(const RecordingAssetManifest& manifest) = 0;
  virtual void deleteRecordingApplication(const std::string& applicationKey) = 0;
  virtual void deleteAllRecordings() = 0;
  virtual void deleteTranscriptRecord(const TranscriptRecord& record) = 0;
  virtual void deleteTranscriptApplication(const std::string& applicationKey) = 0;
  virtual void deleteAllTranscripts() = 0;
  // The user closed the playback failure's banner.
  virtual void clearRecordingPlaybackError() = 0;

  // ---- The about page's permission requests ----

  // While set, the coordinator raises no permission prompt by itself.
  virtual void setAutomaticHIDPermissionRequestsDeferred(bool deferred) = 0;
  // The user's own request for Input Monitoring: noted in this run's request session, asked of
  // the system, and its privacy pane opened.
  virtual void requestInputMonitoringPermission() = 0;
  // The user's own request for Accessibility: prompts whether or not it was asked before and
  // opens its privacy pane.
  virtual void requestAccessibilityPermission() = 0;

  // ---- The connection page: the Mac microphone, the audio panel, the Chromecast card ----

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
  // The Chromecast remote's link, whether its HID interface is present (none until known),
  // whether the selected remote can drive voice in toggle mode, and its runtime's upkeep.
  virtual ChromecastLinkStatus chromecastStatus() const = 0;
  virtual std::optional<bool> chromecastHIDIsPresent() const = 0;
  virtual bool selectedRemoteSupportsToggleVoice() const = 0;
  virtual void syncChromecastRuntimeState() = 0;
  // Restarts the Chromecast remote's bridge with no remote refused, unless it is stopping.
  virtual void reconnectChromecast() = 0;
  // The published voice-key warning, and its recomputation.
  virtual std::optional<ConnectionVoiceKeyWarning> voiceKeyCompatibilityWarning() const = 0;
  virtual void refreshVoiceKeyCompatibilityWarning() = 0;
  // The coordinator has been started and not stopped since.
  virtual bool isStarted() const = 0;
  // Refreshes the discovery bridge's search, or starts the bridge; nothing while stopped.
  virtual void refreshBluetoothDiscovery(bool manual) = 0;

  // ---- The mapping page's gesture learning and voice settings ----

  virtual SelectedRemoteVoiceCapabilities selectedRemoteVoiceCapabilities() const = 0;
  // Starts a learning run for the selected remote's model; refused (and logged) without a
  // selected, known and connected remote. Answers whether it started.
  virtual bool startButtonGestureLearning() = 0;
  // Each logs the request and decides: a mode change is refused while voice is active or the
  // held voice key cannot be released; Fn-tap mode stays off unless the mode is `function`.
  virtual void setVoiceKeyMode(VoiceKeyMode mode) = 0;
  virtual void setVoiceFnTapModeEnabled(bool enabled) = 0;

  // ---- The about page's configuration import ----

  // Imports an older settings export, and restores a complete backup, then brings the running
  // coordinator in line. A change of the voice key while voice streams, or while a held key
  // cannot be let go, is refused with unsafeVoiceKeyChange (a restore always counts as one);
  // a restore that fails to apply puts back the configuration it found.
  virtual ConfigurationResult<void> importConfiguration(std::span<const std::uint8_t> data) = 0;
  virtual ConfigurationResult<void> restoreCompleteConfiguration(
      const MacConfigurationBackup& backup) = 0;

  // ---- The Chromecast mapping page ----

  // The canvas identifiers of the Chromecast controls held down now, and whether the remote's
  // voice session is active (the canvas shows both).
  virtual const lumaro::Published<std::set<std::string>>& activeChromecastControlIDs() const = 0;
  virtual const lumaro::Published<bool>& isChromecastVoiceActive() const = 0;
  // The HCI button channel: its published status; whether the build carries it (its
  // information-list switch), whether it can be used now and whether its start has been
  // requested, each read afresh on every call (the last is not published).
  virtual const lumaro::Published<K4T4THCIStatus>& k4HCIStatus() const = 0;
  virtual bool hasK4HCICandidate() const = 0;
  virtual bool canUseK4HCI() const = 0;
  virtual bool hciRequested() const = 0;
  // The user's switch of the channel; switching it on also asks to start it.
  virtual void setK4HCIEnabled(bool enabled) = 0;
  // Starts the channel when its switch, the permissions read now and an idle voice road allow
  // it; the coordinator checks each of them itself.
  virtual void authorizeK4HCI() = 0;
};

}  // namespace kestrune
