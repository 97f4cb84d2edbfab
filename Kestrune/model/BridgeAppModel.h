#pragma once

// The application's coordinator: the one object that owns the observable state the windows, the
// status item and the application delegate read, makes and owns the components that deal with
// remotes, audio, voice input and companion remotes, and receives what they report. Its members
// are grouped by role below, one block per role, and each role's bodies live in
// BridgeAppModel<Role>.cpp; its state is one struct per role (model/state/). The delegate owns
// one for the life of the process; the screenshot renderers make their own.
// Main queue only: every callback it installs holds its lifetime token and does nothing once it
// is gone.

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

#include "Foundation/LifetimeToken.h"
#include "Foundation/Signal.h"
#include "Foundation/Uuid.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridgeDelegate.h"
#include "Kestrune/companion/PhoneRemoteSessionState.h"
#include "Kestrune/model/BridgeAppModelDependencies.h"
#include "Kestrune/remote_buttons/RemoteButtonGestureRecognizer.h"
#include "Kestrune/settings/AppConfiguration.h"
#include "Kestrune/voice_session/VoiceFunctionKeyLatch.h"
#include "LumaroMacRemoteUI/WebRemoteSessionModel.h"

namespace lumaro {
class Clock;
struct SystemError;
}  // namespace lumaro
namespace lumaro::platform {
enum class AudioHardwareProperty : std::uint32_t;
}  // namespace lumaro::platform
namespace lumaro_mac_remote_core {
class PhoneRemoteServer;
class WatchBluetoothRemoteServer;
class WebRemoteRelayClient;
enum class RemoteVoiceStartResult;
}  // namespace lumaro_mac_remote_core

namespace kestrune {

class AppSwitcherSession;
class ATVVAudioDiagnostics;
class ChromecastFeatureIntegration;
class HIDMonitorActionHandlers;
class HIDMonitorNativeKeys;
class HIDRemoteMonitor;
class KeyboardEventTapSuppressor;
class LocalizationStore;
class MacMicrophoneCapture;
class MacMicrophoneSessionController;
class MacMicrophoneShortcut;
class MacMicrophoneVoiceKeyMonitor;
class NearbyRemoteLifecycle;
class PreferredInputSourceMonitor;
class RecordingAssetCoordinator;
class RemoteConnectionRecovery;
class RemoteNativeKeyMapper;
class RemoteVoiceFunctionMapper;
class SiriRemoteCursorFeedbackController;
class SiriRemoteFeatureIntegration;
class TranscriptCaptureCoordinator;
class VirtualAudioOutput;
class VoiceFnTapSessionController;
class VoiceInputDestinationCoordinator;
class VoiceTargetActivityMonitor;
class XiaomiBluetoothBridge;
enum class ButtonTrigger;
enum class K4T4THCIStatus;
enum class MacMicrophoneEntry;
enum class MacMicrophoneFailure;
enum class MobileVoiceSource;
enum class OnboardingControlSource;
enum class RemoteButton;
enum class RemoteButtonPhase;
enum class RemoteDeviceCardStatus;
enum class RemoteDeviceNameRefreshReason;
enum class RemoteFunctionReadiness;
enum class RemotePowerState;
enum class SystemAudioLifecycleEvent;
enum class UsageEventSource;
enum class VirtualAudioDrainOutcome;
enum class VoiceAudioDeliveryRoute;
enum class VoiceFnTapFailure;
enum class VoiceGestureMode;
enum class VoiceKeyMode;
enum class VoiceTargetActivityInterruption;
enum class XiaomiRemoteModel;
struct AudioDeviceInfo;
struct AudioPathState;
struct BluetoothBridgeState;
struct BluetoothRegistryState;
struct BridgeAppModelPublished;
struct ButtonRoadState;
struct CapturedTranscript;
struct ConfiguredButtonAction;
struct ChromecastDeclaredCapabilities;
struct CoordinatorDiagnosticEventRequest;
struct ChromecastLinkStatus;
struct ChromecastRemoteControlEvent;
struct ChromecastVoiceEndReason;
struct ChromecastRemoteState;
struct CompanionRemoteState;
struct ConfiguredButtonAction;
struct HIDPermissionSnapshot;
struct LifecycleState;
struct LocalizedMessage;
struct MacConfigurationBackup;
struct MacMicrophoneFrontState;
struct OutputRecordsState;
struct RecordingAssetManifest;
struct TranscriptRecord;
struct RemoteDeviceCardStatusDisplay;
struct RemoteButtonInteractionSnapshot;
struct RemoteDeviceProfile;
struct RemoteNativeKeyFamily;
struct RemoteTelemetryState;
struct SiriRemoteComponentDiagnosticState;
struct SiriRemoteState;
struct StoredButtonGestureLearning;
struct VirtualAudioActivity;
struct VirtualAudioOutputDiagnosticSnapshot;
struct VoiceAudioDeliveryDiagnostic;
struct VoiceFnTapOperations;
struct VoiceInputDestinationState;
struct VoiceKeySessionState;

// What the selected remote offers the voice-mode controls.
struct RemoteVoiceCapabilities {
  bool supportsToggleVoice = false;
  bool hasTouchSurface = false;
  friend bool operator==(const RemoteVoiceCapabilities&, const RemoteVoiceCapabilities&) = default;
};

// The public diagnostic tokens of a Bluetooth bridge state.
struct BluetoothConnectionDiagnostic {
  std::string_view phase;
  std::string_view result;
  std::string_view reason;
  friend bool operator==(const BluetoothConnectionDiagnostic&,
                         const BluetoothConnectionDiagnostic&) = default;
};

// It is the delegate of every Xiaomi Bluetooth bridge it makes.
class BridgeAppModel final : public lumaro_mac_remote_ui::WebRemoteSessionModel,
                             private XiaomiBluetoothBridgeDelegate {
 public:
  // ---- Construction and observable state (BridgeAppModelConstruction.cpp) ----

  // Builds the coordinator's collaborators and state in their fixed order; starts nothing.
  explicit BridgeAppModel(BridgeAppModelDependencies dependencies);
  // Ends the lifetime token first, so that no callback left in a collaborator reaches it.
  ~BridgeAppModel() override;
  BridgeAppModel(const BridgeAppModel&) = delete;
  BridgeAppModel& operator=(const BridgeAppModel&) = delete;

  // What the windows observe. Only the coordinator assigns; each assignment is announced by
  // objectWillChange() before the value is stored.
  const BridgeAppModelPublished& published() const { return *published_; }
  // Raised before any published property changes, and before the coordinator changes state the
  // views read through it (the Chromecast remote's HID presence).
  lumaro::Signal<>& objectWillChange() override { return objectWillChange_; }

  // The injected services, as the windows reach them.
  AppSettings& settings() const { return dependencies_.settings; }
  PrivateFeatureIntegration& privateFeature() const { return dependencies_.privateFeature; }
  MacroFeatureIntegration& macroFeature() const { return dependencies_.macroFeature; }
  LocalFeatureSupport& localFeatures() const { return dependencies_.localFeatures; }
  LoginItemService& loginItemService() const { return dependencies_.loginItemService; }
  TranscriptArchiveStore& transcriptArchiveStore() const {
    return dependencies_.transcriptArchiveStore;
  }
  RecordingAssetStore& recordingAssetStore() const { return dependencies_.recordingAssetStore; }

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
  // The user's reconnect of the Chromecast remote: restarts its bridge with no remote refused,
  // unless the bridge is stopping (BridgeAppModelChromecastButtons.cpp).
  void reconnectChromecast();
  // The user's switch of the HCI button channel; switching it on also asks to start it.
  void setK4HCIEnabled(bool enabled);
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

 private:
  friend class BridgeAppModelTestPeer;

  // ---- Default action dispatcher ----

  // Performs an external action through the keyboard output; the sender unless another was
  // injected. True when it was performed.
  bool dispatchExternalAction(ButtonAction action,
                              const std::optional<CustomKeyboardShortcut>& shortcut,
                              const std::optional<CustomApplicationProfile>& applicationProfile,
                              bool focusCustomApplication);

  // ---- Start and stop: helpers (BridgeAppModelLifecycle.cpp) ----

  // What an audio start-up request carries to its work and back to the main queue.
  struct AudioStartupRequest {
    std::uint64_t identifier = 0;
    std::string selectedDeviceUID;
    std::string lastKnownDeviceUID;
    bool hasHistoricalConfiguration = false;
  };
  // What the start-up work found and configured (BridgeAppModelAudioStartup.cpp).
  struct AudioStartupResult;
  // The start-up work on the preparation queue: lists the outputs, decides the device and
  // configures the output; its result goes back to the main queue.
  void runAudioStartup(const AudioStartupRequest& request);
  // The main-queue end of a start-up request; a result that comes after a stop, or after a newer
  // request, only stops the output it configured.
  void finishAudioStartup(AudioStartupRequest request, AudioStartupResult result);
  // Ends every configured and HID button interaction with the reason.
  void cancelEveryButtonInteraction(std::string_view reason);
  // Moves the start-up and recovery generations on; whether a start-up was still pending.
  bool retireAudioStartupAndRecovery();
  void stopBluetoothAndChromecastRoads();
  void stopCompanionRoads();
  void endCompanionVoiceForStop();

  // ---- Bluetooth bridge registry, connection commands and remote presentation: helpers ----

  // What each Xiaomi bridge reports; the coordinator is the delegate of every bridge it makes.
  void bluetoothBridgeDidChangeState(XiaomiBluetoothBridge& bridge,
                                     const BluetoothBridgeState& state) override;
  void bluetoothBridgeDeviceNameDidChange(XiaomiBluetoothBridge& bridge) override;
  void bluetoothBridgeDidStartVoice(XiaomiBluetoothBridge& bridge) override;
  void bluetoothBridgeDidStopVoice(XiaomiBluetoothBridge& bridge) override;
  void bluetoothBridgeDidDecode(XiaomiBluetoothBridge& bridge,
                                std::span<const std::int16_t> samples) override;
  void bluetoothBridgeDidUpdateBatteryLevel(XiaomiBluetoothBridge& bridge,
                                            std::optional<int> level) override;
  void bluetoothBridgeDidIdentifyRemoteModel(XiaomiBluetoothBridge& bridge,
                                             XiaomiRemoteModel model) override;
  void bluetoothBridgeDidUpdatePowerState(XiaomiBluetoothBridge& bridge,
                                          std::optional<RemotePowerState> powerState) override;
  std::optional<lumaro::Uuid> activateRemoteProfile(XiaomiBluetoothBridge& bridge);
  std::optional<lumaro::Uuid> registerBluetoothBridgeIfNeeded(XiaomiBluetoothBridge& bridge);
  void applyPendingRemoteTelemetry(const lumaro::Uuid& identifier, const lumaro::Uuid& profileID);
  std::optional<lumaro::Uuid> bluetoothIdentifier(const XiaomiBluetoothBridge& bridge) const;
  void recoverBluetoothVoiceLink(std::string_view reason);
  void resumeBluetoothConnectionCyclesIfNeeded(std::string_view reason);
  void setBluetoothSystemSuspended(bool suspended, std::string_view reason);
  void applyConnectedRemoteFallback(std::string_view trigger);
  void beginWaitingForPreviousRemote(std::string_view trigger);
  void previousRemoteGraceDidExpire(std::string_view trigger);
  void finishWaitingForPreviousRemote();
  // Merges the stored profiles of one remote and moves the coordinator's state of each dropped
  // profile to the one that absorbed it.
  void collapseDuplicateRemoteProfiles();
  void logRemoteCardStatusChanges();
  // Publishes the button-mapping status while a Siri Remote profile is selected.
  void refreshAppleRemoteHIDStatus();
  // Makes a bridge with the coordinator as its delegate and a serial number of its own, tells
  // it the system's suspension and starts it.
  std::unique_ptr<XiaomiBluetoothBridge> makeBluetoothBridge(
      const std::optional<lumaro::Uuid>& targetIdentifier, RemoteConnectionRecovery& recovery,
      bool discovery);
  // The state the bridge last reported, if any.
  const BluetoothBridgeState* reportedBluetoothBridgeState(
      const XiaomiBluetoothBridge& bridge) const;
  // Stops a bridge taken out of the registry, forgets its reports and releases it on a later
  // turn: it may be inside one of its own calls now.
  void retireBluetoothBridge(std::unique_ptr<XiaomiBluetoothBridge> bridge);
  // Whether a file lies at one of the platform's fixed paths (under the injected root; never
  // without one).
  bool fixedSystemPathExists(std::string_view path) const;
  // What a bridge that stopped being ready leaves behind: its buffered and shown telemetry, and
  // the Bluetooth voice session of its remote (BridgeAppModelBridgeReports.cpp).
  void forgetRemoteAfterBridgeNotReady(const lumaro::Uuid& identifier);
  void endBluetoothVoiceAfterBridgeNotReady();
  // Publishes the bridge's recovery status on its profile's card, and re-renders the cards once
  // the pause after a manual retry is over.
  void publishRemoteRecoveryStatus(const XiaomiBluetoothBridge& bridge);
  // Keeps or lets go of the virtual output as remotes come and go.
  void followBluetoothConnectionForAudio();
  // The profile a telemetry report of the bridge belongs to; none for a bridge no longer kept.
  struct TelemetryTarget {
    lumaro::Uuid identifier;
    std::optional<lumaro::Uuid> profileID;
  };
  std::optional<TelemetryTarget> telemetryTarget(const XiaomiBluetoothBridge& bridge) const;
  // The readiness of a connected remote's buttons and of its voice, for its card
  // (BridgeAppModelRemoteCardStatus.cpp).
  RemoteFunctionReadiness remoteButtonsReadiness(const RemoteDeviceProfile& profile) const;
  RemoteFunctionReadiness remoteVoiceReadiness(const RemoteDeviceProfile& profile) const;

  // ---- Voice key and voice session (BridgeAppModelVoiceKey.cpp, ...VoiceSession.cpp) ----

  // Presses (`streaming`) or lets go of the voice key for `owner`. The Fn key is left to the
  // remote's own hardware mapping unless `forceSoftware`. True when the key is as wanted or
  // nothing had to be posted; false when the press was refused or the event could not be posted,
  // with the latch as it was before the call.
  bool updateVoiceKeyState(bool streaming, bool forceSoftware, VoiceFunctionKeyLatch::Owner owner,
                           std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic);
  // Posts the Fn key's release once more when a remote's voice stops, in case the remote never
  // sent its own; nothing for the other modes.
  void forceHardwareVoiceKeyRelease(VoiceKeyMode mode,
                                    std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic);
  // Opens the one voice session unless one is open; the operation links the session to the
  // stream diagnostics that started it.
  void beginVoiceSessionIfNeeded(std::optional<std::uint64_t> audioDiagnosticOperationID);
  // Closes the session once no voice source is busy any more; `flushAudio` also drops what the
  // output still holds.
  void endVoiceSessionIfNeeded(bool flushAudio);
  // Arms the session-length warnings of a remote model that has them.
  void startVoiceSessionWarningTracking(XiaomiRemoteModel model);
  void runVoiceSessionWarningTick(std::uint64_t generation, XiaomiRemoteModel model);
  // Whose voice the session is, for the usage statistics.
  UsageEventSource currentVoiceUsageSource() const;

  // ---- Voice and audio delivery: helpers ----

  bool ensureVirtualAudioOutputReady(std::string_view reason);
  // The Bluetooth voice road (BridgeAppModelBluetoothVoiceStart.cpp, ...BluetoothVoiceAudio.cpp).
  // Drops the audio a start waiting for the output holds, reporting it lost with `reason` as
  // the cause.
  void cancelPendingBluetoothVoiceAudio(std::string_view reason);
  // Routes the command audio held back for the voice key once the key is down.
  void flushPendingCommandVoiceAudio(XiaomiBluetoothBridge& bridge);
  // Delivers one batch of the active device: recording, Fn-tap session or output.
  void routeBluetoothVoiceSamples(std::span<const std::int16_t> samples,
                                  XiaomiBluetoothBridge& bridge, const lumaro::Uuid& identifier);
  // The end of the output configuration a start waited for; the bridge is named by its serial
  // and nothing happens once it is gone.
  void finishPendingBluetoothVoiceConfiguration(std::uint64_t bridgeSerial,
                                                const lumaro::Uuid& identifier, bool configured);
  // The output has played (or dropped) the stopped stream's audio: lets go of the voice key
  // unless a new stream has been accepted meanwhile.
  void finishBluetoothVoiceDrain(std::uint64_t bridgeSerial, std::uint64_t trace,
                                 VirtualAudioDrainOutcome outcome);
  // The live bridge with the serial it got when it was made; null once it is gone.
  XiaomiBluetoothBridge* liveBluetoothBridge(std::uint64_t serial) const;
  // Drops the command audio held back for the voice key, reporting it lost with `reason` as
  // the cause (BridgeAppModelVoiceKeyRelease.cpp).
  void cancelPendingCommandVoiceAudio(std::string_view reason);
  // Counts one routed batch in the usage ledger and the session's delivery record.
  void recordVoiceAudioReceipt(std::size_t samples, VoiceAudioDeliveryRoute route);
  void releaseVirtualAudioOutputIfUnused(std::string_view reason, bool allowingIdleBridgeRelease);
  void scheduleIdleVirtualAudioRelease();
  bool shouldKeepVirtualAudioActive(bool allowingIdleBridgeRelease) const;
  void switchDefaultInputToFallbackIfNeeded(std::string_view reason);
  void updateClosedDisplayRemoteInputMonitoring();
  // Makes the virtual device the default input while the lid is closed and the Chromecast
  // remote can stream voice, and gives the earlier input back once that ends; a user's own
  // switch is left alone (BridgeAppModelClosedDisplayInput.cpp).
  void reconcileClosedDisplayRemoteInput();
  // Switches the default input to `targetUID` when it is still `expectedCurrentUID`; whether
  // the system took it.
  bool selectClosedDisplayRemoteInput(const std::string& targetUID,
                                      const std::string& expectedCurrentUID,
                                      const std::vector<AudioDeviceInfo>& inputs);
  // Gives the default input back while it is still the leased device: to the earlier input, or
  // the catalogue's fallback when that is gone; whether the system took it.
  bool restoreClosedDisplayRemoteInput(const std::string& previousUID,
                                       const std::string& selectedUID);
  // Any thread: the recovery runs on the main queue.
  void scheduleAudioRecovery(std::string reason, std::string details);
  // The main-queue step of a recovery request: folds requests close together into one.
  void coalesceAudioRecovery(std::string reason, std::string details);
  // Made on first use; called by the audio system on the hardware queue with the properties that
  // changed.
  const std::function<void(const std::vector<lumaro::platform::AudioHardwareProperty>&)>&
  audioHardwareListener();
  SiriRemoteFeatureIntegration& siriRemoteFeature();
  void startAudioSubsystem();
  void stopObservingAudioHardware();
  void cancelTestToneIfNeeded(const LocalizedMessage& statusMessage, std::string_view logReason);
  void cancelVoiceSessionWarningTracking();
  // Lets go of the voice key held in software, or cancels a press still waiting
  // (BridgeAppModelVoiceKeyRelease.cpp). True when afterwards no key is held or waiting; false
  // when one still is. The diagnostics default to those of the stream that pressed the key.
  bool releaseVoiceKeyIfNeeded(std::shared_ptr<ATVVAudioDiagnostics> audioDiagnostic);
  // Ends the input-source session an explicit voice key opened.
  void finishExplicitVoiceInputSourceSession();
  // Made on first use, then kept.
  PreferredInputSourceMonitor& preferredInputSourceMonitor();
  VoiceInputDestinationCoordinator& voiceInputDestinationCoordinator();
  VoiceFnTapSessionController& voiceFnTapSession();
  VoiceTargetActivityMonitor& voiceTargetActivityMonitor();
  // What the Fn-tap session does through the coordinator; each answers neutrally once it is
  // gone.
  VoiceFnTapOperations voiceFnTapOperations();
  void enqueueVoiceFnTapAudio(std::vector<std::int16_t> samples);
  void handleVoiceFnTapFailure(VoiceFnTapFailure failure);
  void handleVoiceInputDestinationState(const VoiceInputDestinationState& state);
  void handleVoiceTargetInterruption(VoiceTargetActivityInterruption interruption);

  // ---- Output upkeep, system audio lifecycle and the default input: helpers ----
  // (BridgeAppModelAudioUpkeep.cpp, BridgeAppModelSystemAudio.cpp,
  // BridgeAppModelAudioStartup.cpp)

  // What uses the output now, for the keep-active, source and idle-release rules.
  VirtualAudioActivity virtualAudioActivity() const;
  // A voice source or the test tone plays through the output now.
  bool hasActiveVirtualAudioSource() const;
  // The selected device setting names a device of the published outputs.
  bool selectedAudioDeviceIsAvailable() const;
  // Configures the output for the selected device; `completion` gets, on the main queue, whether
  // it ended ready: false for a result superseded by a newer request or coming after a stop.
  void configureVirtualAudioOutput(std::string reason,
                                   std::function<void(bool ready)> completion = {});
  // For a voice start that waits for the output: finishes it at once when the output has become
  // ready, else configures the output and finishes it on the main queue with the result (never
  // once the coordinator is gone).
  void configureOutputForWaitingVoiceStart(const std::string& reason,
                                           const std::function<void(bool ready)>& finish);
  // The main-queue end of one configuration.
  void finishVirtualAudioConfiguration(std::uint64_t generation, const std::string& reason,
                                       bool success, const std::function<void(bool)>& completion);
  void resumeVirtualAudioOutputIfNeeded(const std::string& reason);
  void cancelVirtualAudioReleaseIfPending(std::string_view trigger, std::string_view cause);
  // The armed idle release, 600 s after the output was last needed.
  void runIdleVirtualAudioRelease();
  // A configuration or ready check made by another road supersedes a scheduled recovery.
  void invalidatePendingAudioRecovery();
  void resetAudioRecoveryRetryState();
  // Recovery (BridgeAppModelAudioRecovery.cpp): the coalesced attempt, the retries after it,
  // and the configuration both make, which stops a running Mac microphone instead.
  void resetAudioRecoverySeries();
  void runAudioRecovery(std::uint64_t generation, const std::string& reason,
                        const std::string& details);
  void reconfigureForAudioRecovery(std::string configurationReason, std::function<void()> finish);
  void finishAudioRecovery(std::uint64_t generation, const std::string& reason,
                           lumaro::MonotonicTime startedAt);
  void scheduleAudioRecoveryRetry(const std::string& reason);
  // Why a retry must not run now, in order: suspended, output not needed, Mac microphone in
  // use, and, when asked, nothing playing.
  std::optional<std::string_view> audioRecoveryRetrySkipReason(bool requiringActiveAudio);
  void skipAudioRecoveryRetry(std::string_view reason);
  void runAudioRecoveryRetry(std::uint64_t generation, std::int64_t attempt, lumaro::Duration delay,
                             const std::string& reason);
  void finishAudioRecoveryRetry(std::uint64_t generation, std::int64_t attempt,
                                const std::string& reason);
  // "outputs={<devices>} <default devices>".
  std::string audioDevicesDiagnostic(const std::vector<AudioDeviceInfo>& devices) const;
  void publishAudioDevices(std::vector<AudioDeviceInfo> outputs);
  // Publishes the inputs usable as the Mac microphone and keeps the chosen one valid: defaulted
  // when none is chosen, followed under a new UID, else replaced by the default choice.
  void publishMacMicrophoneInputs(std::vector<AudioDeviceInfo> inputs,
                                  std::optional<AudioDeviceInfo> defaultInput,
                                  std::string_view defaultSource);
  // Observes the audio hardware's device list and defaults; once, at the end of start-up.
  void startObservingAudioHardware();
  // Remembers the system default input as the user's own, unless the application put it there.
  void rememberCurrentUserInputDeviceIfNeeded(std::string_view reason);
  // Puts the virtual device back as the default input after the application moved it away.
  void restoreManagedDefaultInputIfAppropriate(std::string_view reason);
  // The input to move the default input to: the user's remembered input, else a built-in one.
  std::optional<AudioDeviceInfo> preferredFallbackInput(std::string_view excludingUID) const;

  // ---- Mac microphone front: helpers ----

  // The Mac microphone's session, made on first use with the coordinator's operations
  // (BridgeAppModelMacMicrophone.cpp).
  MacMicrophoneSessionController& macMicrophoneSession();
  // Whether another voice activity makes the Mac microphone unusable now.
  bool isMacMicrophoneBusy() const;
  // Stops the Mac microphone's voice road and drains the output; `completion` answers once.
  void drainMacMicrophoneVoice(std::function<void(bool)> completion);

  // The session's preparation and capture; each completes once, on the main queue.
  void prepareMacMicrophone(std::function<void(std::optional<MacMicrophoneFailure>)> completion);
  void startMacMicrophoneCapture(
      std::function<void(std::optional<MacMicrophoneFailure>)> completion);
  // The preparation once the microphone permission is known: answers only while the same
  // operation is still preparing.
  void continueMacMicrophonePreparation(
      bool accessGranted, std::uint64_t operationID,
      std::function<void(std::optional<MacMicrophoneFailure>)> completion);

  // ---- Companion voice road and connections: helpers ----

  lumaro_mac_remote_core::RemoteVoiceStartResult startPhoneVoice(MobileVoiceSource source);
  void startPhoneVoiceAfterAudioReady(
      MobileVoiceSource source,
      std::function<void(lumaro_mac_remote_core::RemoteVoiceStartResult)> completion);
  void stopPhoneVoice(MobileVoiceSource source, std::string_view reason);
  void receivePhoneAudio(std::span<const std::int16_t> samples, MobileVoiceSource source);
  void logMobileVoiceAudioSummary(MobileVoiceSource source, std::string_view reason);
  void updateNearbyRemoteLifecycle(std::string_view reason);
  // Each answers once whether the user allowed the remote.
  void requestPhoneApproval(std::string deviceName, std::string pairingCode,
                            std::optional<std::string> identityFingerprint,
                            std::uint64_t generation, std::function<void(bool)> completion);
  void requestWebApproval(std::string deviceName, std::string pairingCode,
                          std::function<void(bool)> completion);
  void cancelPhoneApproval();
  void cancelWebApproval();
  // A companion button's press or release; true when it was handled.
  bool handleMobileButtonEvent(RemoteButton button, RemoteButtonPhase phase,
                               UsageEventSource source, std::string_view phraseSource);
  void resetMobileButtonGestures(UsageEventSource source, std::string_view phraseSource);
  // Installs the phone, watch and web remotes' callbacks, in their order.
  void installCompanionCallbacks();
  // At most one companion or Mac-microphone voice source runs; `completion` answers once, at
  // once or after the output is ready or the running stop has drained
  // (BridgeAppModelCompanionVoice.cpp).
  void requestPhoneVoiceStart(
      MobileVoiceSource source,
      std::function<void(lumaro_mac_remote_core::RemoteVoiceStartResult)> completion);
  // The same request for a caller that needs to know only whether the voice started.
  void requestPhoneVoiceStart(MobileVoiceSource source,
                              std::function<void(bool started)> completion);
  // The output configured for a start that waited for it (BridgeAppModelMobileVoice.cpp).
  void finishMobileVoiceConfiguration(MobileVoiceSource source, bool success);
  // Arms the stop of a watch voice that sends no audio; nothing for the other sources.
  void scheduleMobileVoiceNoAudioRecoveryIfNeeded(MobileVoiceSource source);
  void recoverSilentWatchVoice();
  // What follows the drain of a companion stop, and of an output release.
  void finishPhoneVoiceStop(VirtualAudioDrainOutcome outcome, MobileVoiceSource source,
                            std::uint64_t generation, std::string reason);
  void finishVirtualAudioRelease(VirtualAudioDrainOutcome outcome, std::uint64_t generation,
                                 bool allowingIdleBridgeRelease, std::string reason);
  // The gate that starts and stops the phone and watch servers, made on first use
  // (BridgeAppModelCompanionConnections.cpp).
  NearbyRemoteLifecycle& nearbyRemoteLifecycle();
  // The gate's stop: forgets the nearby remotes' state, gestures and voice, then stops both.
  void stopNearbyServers();
  // Runs a nearby server's callback on the main queue while the servers still run in the
  // generation of now; `onIgnored` otherwise.
  void deliverNearbyRemoteEvent(std::function<void()> onIgnored, std::function<void()> action);
  // A companion button event, noted as seen on its press.
  bool receiveCompanionButtonEvent(RemoteButton button, RemoteButtonPhase phase,
                                   UsageEventSource source, std::string_view phraseSource);
  // The approval dialogs; each answers once whether the user allowed the remote.
  void runPhoneApprovalDialog(std::string deviceName, std::string pairingCode,
                              std::optional<std::string> identityFingerprint,
                              std::uint64_t generation, std::function<void(bool)> completion);
  void runWebApprovalDialog(std::string deviceName, std::string pairingCode,
                            std::function<void(bool)> completion);
  // Brings this application to the front, ahead of the others.
  void activateOwnApplication();
  // The companion buttons' fixed time-outs, one of each per source and button, and what each
  // does when it fires.
  void scheduleMobileDoubleClickTimeout(RemoteButton button, UsageEventSource source,
                                        std::string_view phraseSource);
  void scheduleMobileLongPressTimeout(RemoteButton button, UsageEventSource source,
                                      std::string_view phraseSource);
  void mobileDoubleClickTimedOut(RemoteButton button, UsageEventSource source,
                                 const std::string& phraseSource);
  void mobileLongPressTimedOut(RemoteButton button, UsageEventSource source,
                               const std::string& phraseSource);
  // A companion command: its configured single click (BridgeAppModelCompanionButtons.cpp).
  bool performPhoneCommand(RemoteButton button, UsageEventSource source,
                           std::string_view phraseSource);
  // Consumes the input while the onboarding's controls step is shown; a command has no phase.
  bool suppressesCompanionInputDuringOnboarding(RemoteButton button,
                                                std::optional<RemoteButtonPhase> phase,
                                                UsageEventSource source) const;
  // Carries out the recognizer's commands for the source; false as soon as an action fails.
  bool processMobileGestureCommands(
      const std::vector<RemoteButtonGestureRecognizer::Command>& commands, UsageEventSource source,
      std::string_view phraseSource);

  // ---- HID settings and permissions: helpers ----

  void requestNextHIDPermissionIfNeeded(bool voiceFnTapModeRequested, bool voiceKeyModeRequested);
  bool applyVoiceFunctionMapping(bool neutralizeVoiceKey);
  void scheduleHIDMappingRecoveryIfNeeded(bool restartSiriRemote, bool requiresReadyBridge);
  void completeHIDMappingRecoveryIfNeeded();
  void cancelHIDMappingRecovery(std::string_view reason);
  void startHIDMonitors(bool powerKeySuppressed);
  void stopHIDMonitors();
  // The HID monitors (BridgeAppModelHIDMonitors.cpp): one wired, not yet started monitor; the
  // discovery monitor when mapping or back-only operation allows it; what each monitor's
  // callbacks do; the rebuild after an adoption.
  std::unique_ptr<HIDRemoteMonitor> makeHIDMonitor(
      const std::optional<lumaro::Uuid>& profileID,
      const std::optional<std::string>& targetFingerprint,
      std::function<std::set<std::string>()> excludedFingerprints = {});
  void startHIDDiscoveryIfNeeded(bool allowBackOnly);
  void installHIDMonitorCallbacks(HIDRemoteMonitor& monitor);
  void handleHIDMonitorStatus(const std::optional<lumaro::Uuid>& profileID,
                              const LocalizedMessage& status);
  struct HIDPressAnswer {
    lumaro::Uuid profileID;
    bool shouldPerformAction = true;
  };
  HIDPressAnswer handleHIDButtonPressed(HIDRemoteMonitor& monitor,
                                        const std::optional<lumaro::Uuid>& profileID,
                                        const std::string& fingerprint, RemoteButton button);
  // Whether a rebuild may run now; during voice it is marked pending and logged as deferred.
  bool hidMonitorRebuildAllowedNow();
  HIDMonitorNativeKeys& hidMonitorNativeKeys();
  // One scheduled key-mapping recovery attempt; nothing unless its generation is current
  // (BridgeAppModelHIDPermissions.cpp).
  void runHIDMappingRecovery(std::uint64_t generation, int attempt, bool requiresReadyBridge,
                             bool restartSiriRemote);
  // The ending shared by a configuration import and a restore: the input-source session (when
  // asked), the audio path and the HID settings brought in line.
  void finishConfigurationChange(bool endInputSourceSession);
  // Input Monitoring and Accessibility as the system grants them now, without prompting.
  HIDPermissionSnapshot currentHIDPermissions() const;
  // Ends the voice-key tap session's current session without re-enabling it.
  void disableVoiceFnTapSession(std::function<void()> completion);

  // ---- Chromecast runtime and HCI status ----

  // Starts the HCI button channel when the switch, the permissions and an idle voice road
  // allow it; none reads the permissions now.
  void authorizeK4HCI(const std::optional<HIDPermissionSnapshot>& permissions);
  void refreshK4HCIAvailability(const std::optional<HIDPermissionSnapshot>& permissions);
  bool canUseK4HCI() const;
  void handleChromecastStatusChange(const ChromecastLinkStatus& status);
  void handleChromecastControlEvent(const ChromecastRemoteControlEvent& event);
  // What the remote declared it can deliver; a repeated set changes nothing.
  void chromecastDeclaredCapabilitiesDidChange(ChromecastDeclaredCapabilities capabilities);
  void chromecastHIDPresenceDidChange(bool present);
  void beginChromecastVoice();
  // Ends a running Chromecast voice session; nothing when none runs.
  void endChromecastVoice(const ChromecastVoiceEndReason& reason);
  void receiveChromecastAudio(std::span<const std::int16_t> samples);
  // The Chromecast voice road's steps (BridgeAppModelChromecastVoice.cpp): the end of a start
  // that waited for the output, the release of the held first half second, the end of a stop
  // once its drain completed (a drain of an older stop does nothing), and the voice key held or
  // tapped for the chosen voice tool.
  void finishChromecastVoiceConfiguration(bool success);
  void markChromecastVoiceActive();
  void flushChromecastAudioPreroll();
  void completeChromecastVoiceStop(std::uint64_t operation, std::int64_t deliveryGeneration,
                                   const ChromecastVoiceEndReason& reason,
                                   VirtualAudioDrainOutcome outcome);
  bool beginChromecastFunctionKeyDrive();
  void runChromecastFunctionKeyTapRelease();
  // True when the voice key ended up released.
  bool finishChromecastFunctionKeyDrive();
  // A checked button edge of the remote, into gesture learning or its configured interaction,
  // and the action a recognised trigger runs; true when it was handled
  // (BridgeAppModelChromecastButtons.cpp).
  void handleChromecastButton(RemoteButton button, RemoteButtonPhase phase,
                              const lumaro::Uuid& profileID);
  bool performChromecastConfiguredAction(RemoteButton button, ButtonTrigger trigger,
                                         const lumaro::Uuid& profileID,
                                         const std::optional<ConfiguredButtonAction>& captured);
  void updateK4HCIStatus(K4T4THCIStatus status);
  // The Chromecast remote's profile, registered on first use.
  lumaro::Uuid ensureChromecastProfile();
  void disconnectChromecastProfile(std::string_view reason);
  void resetChromecastButtonState(std::string_view reason);
  // Stops the HCI button channel when it was started (BridgeAppModelChromecastRuntime.cpp).
  void stopK4HCIChannel();
  // Drops the Chromecast profile's button readiness, when it has one.
  void forgetChromecastButtonReadiness();

  // ---- Buttons: interactions, gesture learning and the long recording: helpers ----

  // Cancels the configured interactions of one source, or of every source when none is given.
  void cancelConfiguredButtonInteractions(const std::optional<std::string>& source,
                                          std::string_view reason);
  // Cancels the interactions of a device's sources and monitors (of every device when none).
  void cancelButtonMappingInteractions(const std::optional<lumaro::Uuid>& device,
                                       bool includeCompanionSources, std::string_view reason);
  bool performMobileConfiguredAction(RemoteButton button, ButtonTrigger trigger,
                                     UsageEventSource source, std::string_view phraseSource);
  // Offers an edge to gesture-timing learning; true when learning consumed it.
  bool handleButtonGestureLearning(RemoteButtonPhase phase, RemoteButton button,
                                   const std::optional<lumaro::Uuid>& profileID,
                                   std::optional<std::int64_t> timestampMilliseconds);
  void cancelLongRecordingTimers();
  // Ends a requested long recording (its timers cancelled, its generation moved on) with the
  // reason; whether one was requested.
  bool finishRequestedLongRecording(std::string_view reason);
  // Rebuilds the HID monitors once a remote adopted from discovery has finished its voice.
  void scheduleHIDMonitorRebuildAfterDiscoveryAdoption();
  bool toggleLongRecording();
  void cancelPendingCommonPhraseButtonActions();
  // Runs an action the coordinator carries out itself; true when it did
  // (BridgeAppModelSessionBookkeeping.cpp).
  bool performInternalAction(ButtonAction action, std::string_view source);
  // The two time-outs of a long recording, each acting only in the generation it was armed
  // for: 5.0 s for the remote to start streaming, 2.0 s for it to stop once asked to close.
  void scheduleLongRecordingOpenTimeout(std::uint64_t generation);
  void scheduleLongRecordingCloseTimeout(std::uint64_t generation);
  void stopLongRecording(std::string_view reason);
  void finishAppleRemoteAppSwitcher(std::string_view reason, bool confirmed);
  // The six counters of the coordinator's switcher and the milliseconds since it opened.
  std::string appleRemoteAppSwitcherSummary() const;
  // Forgets the switcher operation and zeroes its counters; the operation counter stays.
  void resetAppleRemoteAppSwitcherDiagnostics();
  // One visibility probe after a confirmed finish (index 0 to 3, at 0, 150, 500 and 1000 ms);
  // each but the last schedules the next with the target it found.
  void scheduleAppleRemoteAppSwitcherVisibilityProbe(
      const std::string& operationID, const std::string& origin, const std::string& summary,
      std::size_t probeIndex, std::optional<std::string> targetBundleIdentifier);

  // ---- Configured button interactions (BridgeAppModelConfiguredButtons.cpp) ----

  // Carries out a recognised trigger's action; true when it was carried out.
  using ConfiguredActionPerformer =
      std::function<bool(ButtonTrigger, const ConfiguredButtonAction&)>;
  // The action a trigger runs now: the action hook's answer, else the stored binding, with a
  // shortcut action that has no shortcut made the disabled action.
  ConfiguredButtonAction resolvedConfiguredAction(
      RemoteButton button, ButtonTrigger trigger,
      const std::optional<lumaro::Uuid>& profileID) const;
  // What a press of the button captures: the settings' snapshot with the resolved actions a
  // held key may use, and a hold-down mode that its binding blocks run as once.
  RemoteButtonInteractionSnapshot buttonInteractionSnapshot(
      RemoteButton button, const std::optional<lumaro::Uuid>& profileID) const;
  // One press or release edge of a source whose edges the coordinator recognises itself (the
  // Chromecast, companion and Siri remotes); one interaction controller per source key.
  // `perform` is kept by the controller until the interaction ends.
  void handleConfiguredButtonInteraction(RemoteButtonPhase phase, RemoteButton button,
                                         const std::optional<lumaro::Uuid>& profileID,
                                         const std::string& source,
                                         ConfiguredActionPerformer perform);
  // Holds the arrow key of a hold-down mode; false for an action without one or without
  // Accessibility trust.
  bool beginConfiguredHold(const ConfiguredButtonAction& configured);
  void endConfiguredHold(std::string_view reason);
  // Carries out an external action through the action sender; true when the sender did. A
  // failure shows the button-action failure notice.
  bool performExternalConfiguredAction(const ConfiguredButtonAction& configured);
  // No button profile binds an action in this system: logs the request and answers false.
  bool performButtonProfileBoundAction(const std::optional<lumaro::Uuid>& profileID,
                                       RemoteButton button, ButtonTrigger trigger,
                                       std::string_view source);
  // What every Xiaomi HID monitor calls for its actions, holds and hold targets.
  HIDMonitorActionHandlers& hidMonitorActionHandlers();
  class HIDActionHandlers;
  // Shows the short warning of a failed button action on a later turn of the main queue
  // (BridgeAppModelButtonActionFailureNotice.cpp).
  void presentButtonActionFailureNotice();

  // ---- Transcripts and recordings: helpers ----

  // Made on first use, then kept.
  TranscriptCaptureCoordinator& transcriptCaptureCoordinator();
  RecordingAssetCoordinator& recordingAssetCoordinator();
  void archiveCapturedTranscript(const CapturedTranscript& transcript);
  // Runs the job on the archive's queue, then reloads and republishes the records
  // (BridgeAppModelSessionBookkeeping.cpp). The job answers the failure it met; a failed job or
  // reload leaves the published records as they are.
  void updateTranscriptArchive(
      std::function<std::optional<lumaro::SystemError>(TranscriptArchiveStore&)> job);
  // Follows the transcript-history and original-audio switches; each delivers its value at once.
  void followTranscriptAndRecordingSwitches();
  // The player numbered `playerSerial` played to its end; nothing unless it is still the loaded
  // one.
  void audioPlayerDidFinishPlaying(std::uint64_t playerSerial, bool successfully);
  // Checks the size and digest of a recording whose playback failed, off the main queue, and
  // logs what it found.
  void logRecordingPlaybackIntegrity(const RecordingAssetManifest& manifest);
  // Runs a deletion of stored recordings on the reload queue; a failure logs the line, a
  // success reloads the published list.
  void deleteRecordingsOffMain(std::string failureLine,
                               std::function<bool(RecordingAssetStore&)> deletion);

  // ---- Public diagnostic events (BridgeAppModelPublicDiagnostics.cpp) ----

  // Records a finished voice session as a public event.
  void recordVoiceSessionCompletion(std::string operationID, std::string source,
                                    std::optional<std::string> remoteModelFamily,
                                    std::optional<lumaro::Date> startedAt,
                                    std::int64_t receivedSamples, std::int64_t failureCount,
                                    std::string stopReason);

  // Records the event with the selected output's kind and the chosen voice tool filled in; an
  // event the record's rules or the event store refuse is dropped without a word.
  void recordPublicDiagnosticEvent(CoordinatorDiagnosticEventRequest request);

  // ---- Construction and observable state: helpers ----

  // Installs the callbacks on the collaborators and the settings, in their fixed order.
  void installCallbacks();

  // Feeds objectWillChange from every published property.
  void relayPublishedChanges();
  // The mapper of one remote family over the HID event system; it reads its recovery record.
  std::unique_ptr<RemoteNativeKeyMapper> makeNativeKeyMapper(
      const RemoteNativeKeyFamily& family) const;

  // ---- Injected services, stored unchanged ----

  // The services, the platform, the process and the queue factory; the references in it
  // outlive the coordinator.
  BridgeAppModelDependencies dependencies_;
  // Performs external actions: the injected sender, else the coordinator's own dispatcher.
  ExternalActionSender externalActionSender_;
  lumaro::MainQueue& mainQueue_;
  const lumaro::Clock& clock_;

  // ---- Observable state ----

  std::unique_ptr<BridgeAppModelPublished> published_;
  lumaro::Signal<> objectWillChange_;
  std::vector<lumaro::Subscription> publishedRelays_;

  // ---- Collaborators made by the constructor, in the order it makes them ----

  std::unique_ptr<lumaro::WorkQueue> macMicrophoneCaptureQueue_;
  std::unique_ptr<MacMicrophoneVoiceKeyMonitor> macMicrophoneVoiceKeyMonitor_;
  std::unique_ptr<MacMicrophoneCapture> macMicrophoneCapture_;
  std::unique_ptr<MacMicrophoneShortcut> macMicrophoneHotKey_;
  std::unique_ptr<lumaro::WorkQueue> transcriptArchiveOperationQueue_;
  std::unique_ptr<lumaro::WorkQueue> recordingPlaybackDiagnosticQueue_;
  std::unique_ptr<lumaro::WorkQueue> audioOutputEngineQueue_;
  std::unique_ptr<VirtualAudioOutput> audioOutput_;
  std::unique_ptr<lumaro_mac_remote_core::PhoneRemoteServer> phoneRemoteServer_;
  std::unique_ptr<lumaro_mac_remote_core::WatchBluetoothRemoteServer> watchBluetoothServer_;
  std::unique_ptr<lumaro_mac_remote_core::WebRemoteRelayClient> webRemoteClient_;
  std::unique_ptr<RemoteVoiceFunctionMapper> voiceFunctionMapper_;
  std::unique_ptr<RemoteNativeKeyMapper> remoteNativeKeyMapper_;
  std::unique_ptr<RemoteNativeKeyMapper> siriNativeKeyMapper_;
  std::unique_ptr<RemoteNativeKeyMapper> chromecastNativeKeyMapper_;
  std::unique_ptr<KeyboardEventTapSuppressor> hidEventSuppressor_;
  std::unique_ptr<AppSwitcherSession> appleRemoteAppSwitcherSession_;
  // The touch feedback overlay's state: kept for the coordinator's life, nothing called on it.
  std::unique_ptr<SiriRemoteCursorFeedbackController> siriRemoteCursorFeedback_;
  std::unique_ptr<lumaro::WorkQueue> audioPreparationQueue_;
  std::unique_ptr<lumaro::WorkQueue> audioHardwareListenerQueue_;
  // Where the stored recordings are reloaded, off the main queue.
  std::unique_ptr<lumaro::WorkQueue> recordingReloadQueue_;

  // ---- Collaborators made on first use (absent until then) ----

  std::unique_ptr<MacMicrophoneSessionController> macMicrophoneSession_;
  std::unique_ptr<NearbyRemoteLifecycle> nearbyRemoteLifecycle_;
  std::unique_ptr<PreferredInputSourceMonitor> preferredInputSourceMonitor_;
  std::unique_ptr<VoiceInputDestinationCoordinator> voiceInputDestinationCoordinator_;
  std::unique_ptr<VoiceFnTapSessionController> voiceFnTapSession_;
  std::unique_ptr<TranscriptCaptureCoordinator> transcriptCaptureCoordinator_;
  std::unique_ptr<VoiceTargetActivityMonitor> voiceTargetActivityMonitor_;
  std::unique_ptr<RecordingAssetCoordinator> recordingAssetCoordinator_;
  std::unique_ptr<ChromecastFeatureIntegration> chromecastFeature_;
  std::unique_ptr<SiriRemoteFeatureIntegration> siriRemoteFeature_;
  std::function<void(const std::vector<lumaro::platform::AudioHardwareProperty>&)>
      audioHardwareListener_;

  // ---- State, one struct per role ----

  std::unique_ptr<RemoteTelemetryState> telemetry_;
  std::unique_ptr<MacMicrophoneFrontState> macMicrophone_;
  std::unique_ptr<OutputRecordsState> outputRecords_;
  std::unique_ptr<VoiceKeySessionState> voiceKey_;
  std::unique_ptr<CompanionRemoteState> companion_;
  std::unique_ptr<BluetoothRegistryState> bluetooth_;
  std::unique_ptr<ButtonRoadState> buttons_;
  std::unique_ptr<SiriRemoteState> siriRemote_;
  std::unique_ptr<ChromecastRemoteState> chromecast_;
  std::unique_ptr<LifecycleState> lifecycle_;
  std::unique_ptr<AudioPathState> audioPath_;

  // A watch of lifetime_ taken by the constructor, which other threads copy.
  lumaro::LifetimeToken::Watch anyThreadWatch_;
  // Declared last: ends first.
  lumaro::LifetimeToken lifetime_;
};

}  // namespace kestrune
