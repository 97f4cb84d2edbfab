#pragma once

// The application's coordinator: the one object that owns the observable state the windows, the
// status item and the application delegate read, makes and owns the components that deal with
// remotes, audio, voice input and companion remotes, and receives what they report. Its members
// are grouped by role below, one block per role, and each forwards to the role object that owns
// that role's state and work (one folder per role). The roles, the adapters through which they
// reach one another and the published state are made, owned and wired by its assembly
// (CoordinatorAssembly.h), which it holds for its life. The delegate owns one for the life of the
// process; the screenshot renderers make their own. Main queue only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/companion/PhoneRemoteSessionState.h"
#include "Kestrune/model/BridgeAppModelDependencies.h"
#include "Kestrune/settings/AppConfiguration.h"
#include "LumaroMacRemoteUI/WebRemoteSessionModel.h"

namespace kestrune {

class ChromecastFeatureIntegration;
class CoordinatorAssembly;
class LocalizationStore;
class XiaomiBluetoothBridge;
enum class MacMicrophoneEntry;
enum class OnboardingControlSource;
enum class RemoteButton;
enum class RemoteDeviceCardStatus;
enum class RemoteDeviceNameRefreshReason;
enum class RemotePowerState;
enum class SystemAudioLifecycleEvent;
enum class VoiceGestureMode;
enum class VoiceKeyMode;
enum class XiaomiRemoteModel;
struct AudioDeviceInfo;
struct BluetoothBridgeState;
struct BluetoothConnectionDiagnostic;
struct BridgeAppModelPublished;
struct HIDPermissionSnapshot;
struct LocalizedMessage;
struct MacConfigurationBackup;
struct RecordingAssetManifest;
struct TranscriptRecord;
struct RemoteDeviceCardStatusDisplay;
struct RemoteDeviceProfile;
struct SiriRemoteComponentDiagnosticState;
struct StoredButtonGestureLearning;
struct VirtualAudioOutputDiagnosticSnapshot;
struct VoiceAudioDeliveryDiagnostic;

// What the selected remote offers the voice-mode controls.
struct RemoteVoiceCapabilities {
  bool supportsToggleVoice = false;
  bool hasTouchSurface = false;
  friend bool operator==(const RemoteVoiceCapabilities&, const RemoteVoiceCapabilities&) = default;
};

class BridgeAppModel final : public lumaro_mac_remote_ui::WebRemoteSessionModel {
 public:
  // ---- Construction and observable state (BridgeAppModelConstruction.cpp) ----

  // Builds the coordinator's collaborators and state in their fixed order; starts nothing.
  explicit BridgeAppModel(BridgeAppModelDependencies dependencies);
  // The same over an assembly made first (not null), so that its maker keeps reaching the roles.
  explicit BridgeAppModel(std::unique_ptr<CoordinatorAssembly> assembly);
  // Ends the assembly, which stops announcing published changes before its roles go.
  ~BridgeAppModel() override;
  BridgeAppModel(const BridgeAppModel&) = delete;
  BridgeAppModel& operator=(const BridgeAppModel&) = delete;

  // What the windows observe. Only the coordinator assigns; each assignment is announced by
  // objectWillChange() before the value is stored.
  const BridgeAppModelPublished& published() const;
  // Raised before any published property changes, and before the coordinator changes state the
  // views read through it (the Chromecast remote's HID presence).
  lumaro::Signal<>& objectWillChange() override;

  // The injected services, as the windows reach them.
  AppSettings& settings() const;
  PrivateFeatureIntegration& privateFeature() const;
  MacroFeatureIntegration& macroFeature() const;
  LocalFeatureSupport& localFeatures() const;
  LoginItemService& loginItemService() const;
  TranscriptArchiveStore& transcriptArchiveStore() const;
  RecordingAssetStore& recordingAssetStore() const;

  // ---- Web remote session model (companion connections) ----

  lumaro_mac_remote_core::WebRemoteSessionState webRemoteState() const override;
  void enableWebRemoteConnection() override;
  void disableWebRemoteConnection() override;
  void disablePhoneRemoteConnection();
  // What a window decides of a companion session it cannot serve (the onboarding marks one
  // unavailable); published like any change of the coordinator's own.
  void setPhoneRemoteState(PhoneRemoteSessionState state);
  void setWebRemoteState(lumaro_mac_remote_core::WebRemoteSessionState state);
  // "local": this build reaches no relay service.
  std::string webRemoteServiceEnvironment() const override;

  // ---- Companion remotes: connections and buttons ----

  // Whether the onboarding's chosen control source is connected now.
  bool isOnboardingControlSourceConnected(OnboardingControlSource source) const;
  // Replaces the short titles a phone remote shows for each button (at most ten characters):
  // none for a button bound to its built-in default.
  void updatePhoneRemoteButtonTitles(
      const std::map<RemoteButton, ButtonAction>& bindings,
      const std::map<RemoteButton, CustomKeyboardShortcut>& shortcuts,
      const std::map<RemoteButton, lumaro::Uuid>& applicationProfileIDs,
      const std::vector<CustomApplicationProfile>& customApplicationProfiles,
      const LocalizationStore& localization);

  // ---- Start and stop ----

  // Starts audio, the HID settings, the names and the Mac-microphone hot key, once.
  void startIfNeeded();
  // Stops every road; started or not, it cancels the button interactions and voice helpers.
  void stop();

  // ---- Bluetooth bridge registry, connection commands and remote presentation ----
  // (BridgeAppModelBluetoothRegistry.cpp, ...ConnectionCommands.cpp, ...RemotePresentation.cpp)

  // The discovery requests of the views; each does nothing while the coordinator is stopped.
  // Opens a discovery window, or starts the discovery bridge.
  void refreshBluetoothDiscovery(bool manual);
  // The connection page's discovery button: opens a manual window, or ends an open one.
  void toggleBluetoothDiscovery();
  // The discovery bridge has a discovery window open.
  bool isBluetoothDiscoveryActive() const;
  // Why Bluetooth connections cannot be made now; none when they can.
  std::optional<LocalizedMessage> bluetoothConnectionBlock() const;
  // The user's general reconnect request (status menu, onboarding).
  void reconnect();
  // The connect, cancel and activation actions of a remote card, and whether connect is
  // offered now.
  void connectRemoteProfile(const lumaro::Uuid& profileID);
  bool canConnectRemoteProfile(const lumaro::Uuid& profileID) const;
  // A Siri Remote card offers activation instead of connection.
  bool siriRemoteActivationNeeded() const;
  void activateSiriRemoteFromCard();
  // Opens the Bluetooth page that fits the current Bluetooth block.
  void openBluetoothPrivacySettings();
  // The connection status as the settings window shows it.
  std::string connectionStatusText(const LocalizationStore& localization) const;

  int readyBluetoothBridgeCount() const;
  XiaomiBluetoothBridge* selectedBluetoothBridge() const;
  void connectBluetoothIdentifier(const lumaro::Uuid& identifier, bool manual);
  void cancelRemoteConnection(const lumaro::Uuid& profileID);
  void startBluetoothDiscoveryIfNeeded(bool manual);
  void refreshBluetoothPresentation();
  void applyDefaultMappingRemoteAfterConnectionChange();
  // The card status of one remote; a query without side effects.
  RemoteDeviceCardStatus remoteCardStatus(const RemoteDeviceProfile& profile, bool history);
  std::optional<RemoteDeviceCardStatusDisplay> remoteCardStatusDisplayOverride(
      const lumaro::Uuid& profileID) const;
  void openRemoteBluetoothSettings();
  // Which of the Siri Remote component's files lie at their fixed paths (under the injected
  // root; none without one). This build never drives the component itself.
  SiriRemoteComponentDiagnosticState siriRemoteComponentDiagnosticState() const;
  // Logs the component's state with the Siri Remote settings; an unchanged state only when forced.
  void logSiriRemoteComponentState(std::string_view trigger, bool force);
  // This build installs nothing: the request is logged, as deferred while voice runs, else as
  // unsupported.
  void installSiriRemoteComponent(std::string_view source);
  // The phase, result and reason a bridge state is reported under in public events.
  static BluetoothConnectionDiagnostic publicBluetoothConnectionState(
      const BluetoothBridgeState& state);
  std::optional<OnboardingControlSource> activePhysicalVoiceControlSource() const;

  // ---- Remote selection and names (BridgeAppModelRemoteSelection.cpp, ...RemoteNames.cpp) ----

  // The settings window reports a remote picked by hand (before it selects it), whether its
  // mapping page is shown, and each time that page is entered.
  void noteManualRemoteProfileSelection();
  void noteMappingPageVisibility(bool visible);
  void noteMappingPageEntered();
  // The name the system knows the remote by, as far as the coordinator learnt it.
  std::optional<std::string> systemDeviceName(const RemoteDeviceProfile& profile) const;
  // Reads the connected remotes' names again and publishes them; nothing before start or
  // without Bluetooth authorization.
  void refreshRemoteDeviceNames(RemoteDeviceNameRefreshReason reason);

  // ---- Voice and audio delivery ----

  // The Chromecast remote's facade, made by the constructor.
  ChromecastFeatureIntegration& chromecastFeature();
  // Whether the Chromecast remote's HID interface is present; none until the driver reports it.
  // A change is announced by objectWillChange().
  std::optional<bool> chromecastHIDIsPresent() const;
  // The user's reconnect of the Chromecast remote: restarts its bridge with no remote refused,
  // unless the bridge is stopping (BridgeAppModelChromecastButtons.cpp).
  void reconnectChromecast();
  // The user's switch of the HCI button channel; switching it on also asks to start it.
  void setK4HCIEnabled(bool enabled);
  // Whether the HCI button channel can be used now, and its start when the switch, the
  // permissions (read now when none are given) and an idle voice road allow it.
  bool canUseK4HCI() const;
  void authorizeK4HCI(const std::optional<HIDPermissionSnapshot>& permissions);
  RemoteVoiceCapabilities selectedRemoteVoiceCapabilities() const;
  void handleSystemAudioLifecycle(SystemAudioLifecycleEvent event);
  void openPrivacyPane(std::string_view anchor);
  // Opens the help on the Doubao input method's driver, in the store's language, when the
  // resources hold it.
  void openDoubaoDriverInstructions(const LocalizationStore& texts);
  // The audio panel's, the configuration import's and onboarding's request to play into the
  // selected device again: configures the output when something needs it, else lets it go; a
  // running Mac-microphone session is stopped instead. `completion` is called only by the
  // configuration, with whether the output ended ready (BridgeAppModelAudioUpkeep.cpp).
  void applyAudioSettings(std::string reason, std::function<void(bool ready)> completion = {});
  // The output volume slider: NaN and infinities become 100, the rest is clamped to 0 … 1000.
  void updateOutputVolumePercent(double percent);

  // ---- Mac microphone front ----

  // Switches the Mac-microphone voice mode on (refused without an input) or off.
  void toggleMacMicrophone(MacMicrophoneEntry entry);
  std::string macMicrophoneButtonTitle(const LocalizationStore& texts) const;
  std::optional<AudioDeviceInfo> macMicrophoneSelectedDevice() const;
  VoiceGestureMode macMicrophoneVoiceGesture() const;
  // Stores the input the Mac microphone records from and makes it the system default input.
  void selectMacMicrophoneInput(const std::string& uid);
  // Registers the stored Mac-microphone shortcut with its hot key again (none clears the hot
  // key), publishes macMicrophoneShortcutAvailable and answers it.
  bool registerMacMicrophoneShortcutAgain();

  // ---- HID settings and permissions ----

  void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote);
  // The user's own request: prompts for Accessibility whether or not it was asked before, and
  // opens its privacy pane (BridgeAppModelHIDPermissions.cpp).
  void requestAccessibilityPermission();
  // The user's own request for Input Monitoring: noted in this request session, asked of the
  // system and its privacy pane opened (BridgeAppModelHIDPermissions.cpp).
  void requestInputMonitoringPermission();
  // Switches the voice key's tap mode on: at once when the voice key is neutralised, waiting for
  // its mapping when no service matched, else not at all (BridgeAppModelHIDPermissions.cpp).
  void enableVoiceFnTapMode();
  // Re-applies the HID settings when a permission changed since they were last applied; the
  // Chromecast HCI channel is re-decided in any case (BridgeAppModelHIDSettings.cpp).
  void refreshHIDAfterPermissionChange();
  // Publishes whether another tool seems to hold the remote or its voice key exclusively.
  void refreshVoiceKeyCompatibilityWarning();
  // While set, the coordinator raises no permission prompt by itself: the launch defers them
  // until its startup permission check has run.
  void setAutomaticHIDPermissionRequestsDeferred(bool deferred);
  bool automaticHIDPermissionRequestsDeferred() const;

  // ---- Buttons: interactions, gesture learning and the long recording ----

  // Makes the profile the current one; a learning run of another profile is cancelled
  // (BridgeAppModelConfigurationImport.cpp).
  void selectRemoteProfile(const lumaro::Uuid& profileID);
  // Import a personalised configuration file and restore a complete backup, then bring the
  // running coordinator in line. A change of the voice key during voice, or with a held key that
  // cannot be let go, is refused with unsafeVoiceKeyChange; a restore whose apply fails is
  // rolled back to the configuration it found.
  ConfigurationResult<void> importConfiguration(std::span<const std::uint8_t> data);
  ConfigurationResult<void> restoreCompleteConfiguration(const MacConfigurationBackup& backup);
  // Starts learning the selected remote's gesture timing; false, with the reason logged, when
  // there is no selected remote, its model is unknown or it is not connected
  // (BridgeAppModelButtonInteractions.cpp).
  bool startButtonGestureLearning();
  // Shows a saved learning result as completed learning of the model.
  void restoreButtonGestureLearning(const StoredButtonGestureLearning& stored,
                                    XiaomiRemoteModel model);
  void cancelButtonGestureLearning(std::string_view reason);
  // Whether a learning run is active for the profile (two absent profiles are the same)
  // (BridgeAppModelGestureLearning.cpp).
  bool claimsButtonGestureLearning(const std::optional<lumaro::Uuid>& profileID) const;

  // ---- Settings screenshot fixtures ----

  // Each puts canned state into the coordinator and its settings for the settings screenshots,
  // and does nothing unless the screenshot folder variable is present in the environment. The
  // renderer calls them in this order, on a coordinator it never starts.
  void configureSettingsScreenshotDefaults();
  void configureMacMicrophoneForSettingsScreenshot(std::string_view state);
  void configureVoiceOutputForSettingsScreenshot(std::string_view state);
  void configureRemoteRecoveryForSettingsScreenshot(std::string_view state);
  void configureUnifiedRemoteCardsForSettingsScreenshot(std::string_view scenario);
  void configureAppleRemoteComponentEntryForSettingsScreenshot(std::string_view state);
  void configureRemoteCardsForSettingsScreenshot(
      std::set<lumaro::Uuid> connectedProfileIDs, std::map<lumaro::Uuid, std::string> names,
      std::map<lumaro::Uuid, int> batteryLevels,
      std::map<lumaro::Uuid, RemotePowerState> powerStates);

  // ---- What the onboarding window reads and starts (BridgeAppModelOnboardingWindow.cpp) ----

  // The coordinator's services have been started and not stopped since.
  bool isStarted() const;
  // Set only by the screenshot modes: whether the Siri Remote component counts as installed.
  std::optional<bool> screenshotSiriComponentInstalled() const;
  // The audio delivery record of the current or last voice session.
  const VoiceAudioDeliveryDiagnostic& voiceAudioDeliveryDiagnostic() const;
  // The virtual output's state and the counters of one delivery generation (the whole output's
  // without one).
  VirtualAudioOutputDiagnosticSnapshot audioOutputDiagnosticSnapshot(
      std::optional<std::int64_t> deliveryGeneration) const;
  // The bridge that scans for new remotes; null while there is none.
  XiaomiBluetoothBridge* discoveryBluetoothBridge() const;
  // Lists the outputs again off the main queue; only the newest refresh publishes.
  void refreshAudioDevices();
  // Starts or stops the Chromecast remote's runtime to match the settings.
  void syncChromecastRuntimeState();
  // The voice-key settings of the mapping page and of onboarding: each ends what the old mode
  // holds (a held key, an Fn-tap session) before it changes.
  void setVoiceKeyMode(VoiceKeyMode mode);
  void setVoiceFnTapModeEnabled(bool enabled);
  // Switches the Siri Remote on for onboarding, noting once whether it was on before.
  void enableSiriRemoteForOnboarding();

  // ---- Transcripts and recordings ----

  // Reload the archive's records and the stored recordings; each returns at once and
  // republishes its list on the main queue only when it changed.
  void refreshTranscriptRecords();
  void refreshRecordingAssets();
  void stopRecordingPlayback(std::string_view reason);
  // Starts the recording, or pauses or resumes it when it is the one loaded
  // (BridgeAppModelRecordingPlayback.cpp). A failure is published, not returned.
  void playRecording(const RecordingAssetManifest& manifest);
  // Asks where to save the recording's file and copies it there, an existing file there going
  // to the trash first. A failure is logged only.
  void exportRecording(const RecordingAssetManifest& manifest);
  // Each stops whatever recording plays, deletes off the main queue and then reloads the list.
  void deleteRecording(const RecordingAssetManifest& manifest);
  void deleteRecordingApplication(const std::string& applicationKey);
  void deleteAllRecordings();
  void deleteTranscriptRecord(const TranscriptRecord& record);
  void deleteTranscriptApplication(const std::string& applicationKey);
  void deleteAllTranscripts();
  // The user closed the playback failure's banner: no failure is published any more.
  void clearRecordingPlaybackError();

 private:
  // The roles and everything that wires them; made by the constructor or handed to it.
  std::unique_ptr<CoordinatorAssembly> assembly_;
};

}  // namespace kestrune
