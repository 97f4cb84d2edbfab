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
#include "Kestrune/companion/PhoneRemoteSessionState.h"
#include "Kestrune/model/BridgeAppModelDependencies.h"
#include "Kestrune/settings/AppConfiguration.h"
#include "Kestrune/voice_session/VoiceFunctionKeyLatch.h"
#include "LumaroMacRemoteUI/WebRemoteSessionModel.h"

namespace lumaro {
class Clock;
struct SystemError;
}  // namespace lumaro
namespace lumaro_mac_remote_core {
enum class RemoteVoiceStartResult;
}  // namespace lumaro_mac_remote_core

namespace kestrune {

class AudioPath;
class BluetoothRemotes;
class ButtonRoad;
class ChromecastRemote;
class CompanionRemotes;
class MacMicrophoneFront;
class RecordingsAndTranscripts;
class Lifecycle;
class CoordinatorDiagnosticRecorder;
class ATVVAudioDiagnostics;
class ChromecastFeatureIntegration;
class LocalizationStore;
class PreferredInputSourceMonitor;
class RemoteConnectionRecovery;
class RemoteNativeKeyMapper;
class SiriRemoteFeatureIntegration;
class VirtualAudioOutput;
class VoiceFnTapSessionController;
class VoiceInputDestinationCoordinator;
class VoiceTargetActivityMonitor;
class XiaomiBluetoothBridge;
enum class MacMicrophoneEntry;
enum class MobileVoiceSource;
enum class OnboardingControlSource;
enum class RemoteButton;
enum class RemoteButtonPhase;
enum class RemoteDeviceCardStatus;
enum class RemoteDeviceNameRefreshReason;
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
struct BluetoothBridgeState;
struct BluetoothConnectionDiagnostic;
struct BluetoothVoiceState;
struct BridgeAppModelPublished;
struct BridgeAppModelRoles;
struct CoordinatorDiagnosticEventRequest;
struct ChromecastVoiceEndReason;
struct ChromecastVoiceState;
struct CompanionVoiceState;
struct LocalizedMessage;
struct MacConfigurationBackup;
struct RecordingAssetManifest;
struct TranscriptRecord;
struct RemoteDeviceCardStatusDisplay;
struct RemoteDeviceProfile;
struct RemoteNativeKeyFamily;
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

class BridgeAppModel final : public lumaro_mac_remote_ui::WebRemoteSessionModel {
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

  // ---- The roles behind the members above (BridgeAppModelRoles.h) ----

  BridgeAppModelRoles roles();

 private:
  friend class BridgeAppModelTestPeer;

  // ---- Start and stop: helpers (BridgeAppModelLifecycle.cpp) ----

  void stopBluetoothAndChromecastRoads();
  void endCompanionVoiceForStop();

  // ---- Bluetooth bridge registry, connection commands and remote presentation: helpers ----

  // The voice stream of a Xiaomi bridge, as the Bluetooth remotes hand it on.
  void bluetoothBridgeDidStartVoice(XiaomiBluetoothBridge& bridge);
  void bluetoothBridgeDidStopVoice(XiaomiBluetoothBridge& bridge);
  void bluetoothBridgeDidDecode(XiaomiBluetoothBridge& bridge,
                                std::span<const std::int16_t> samples);
  void endBluetoothVoiceAfterBridgeNotReady();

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
  // Drops the command audio held back for the voice key, reporting it lost with `reason` as
  // the cause (BridgeAppModelVoiceKeyRelease.cpp).
  void cancelPendingCommandVoiceAudio(std::string_view reason);
  // Counts one routed batch in the usage ledger and the session's delivery record.
  void recordVoiceAudioReceipt(std::size_t samples, VoiceAudioDeliveryRoute route);
  SiriRemoteFeatureIntegration& siriRemoteFeature();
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

  // ---- The companion voice road (BridgeAppModelCompanionVoice.cpp, ...MobileVoice.cpp) ----

  lumaro_mac_remote_core::RemoteVoiceStartResult startPhoneVoice(MobileVoiceSource source);
  void startPhoneVoiceAfterAudioReady(
      MobileVoiceSource source,
      std::function<void(lumaro_mac_remote_core::RemoteVoiceStartResult)> completion);
  void stopPhoneVoice(MobileVoiceSource source, std::string_view reason);
  void receivePhoneAudio(std::span<const std::int16_t> samples, MobileVoiceSource source);
  void logMobileVoiceAudioSummary(MobileVoiceSource source, std::string_view reason);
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

  // ---- HID settings and permissions: helpers ----

  // Ends the voice-key tap session's current session without re-enabling it.
  void disableVoiceFnTapSession(std::function<void()> completion);

  // ---- The Chromecast voice road (BridgeAppModelChromecastVoice.cpp) ----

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
  lumaro::MainQueue& mainQueue_;
  const lumaro::Clock& clock_;

  // ---- Observable state ----

  std::unique_ptr<BridgeAppModelPublished> published_;
  lumaro::Signal<> objectWillChange_;
  std::vector<lumaro::Subscription> publishedRelays_;
  // The Siri Remote's feature is made before the app switcher's key session is dismissed.
  lumaro::Subscription appSwitcherFinishing_;

  // ---- Roles, the ports through which they reach the rest, and what they share ----

  class AudioPathPortAdapter;
  class BluetoothRemotesPortAdapter;
  class ButtonRoadPortAdapter;
  class ChromecastRemotePortAdapter;
  class CompanionRemotesPortAdapter;
  class MacMicrophoneFrontPortAdapter;
  class RecordingsAndTranscriptsPortAdapter;
  class LifecyclePortAdapter;
  std::unique_ptr<CoordinatorDiagnosticRecorder> diagnostics_;
  std::unique_ptr<AudioPathPortAdapter> audioPathPort_;
  std::unique_ptr<BluetoothRemotesPortAdapter> bluetoothRemotesPort_;
  std::unique_ptr<ButtonRoadPortAdapter> buttonRoadPort_;
  std::unique_ptr<ChromecastRemotePortAdapter> chromecastRemotePort_;
  std::unique_ptr<CompanionRemotesPortAdapter> companionRemotesPort_;
  std::unique_ptr<MacMicrophoneFrontPortAdapter> macMicrophoneFrontPort_;
  std::unique_ptr<RecordingsAndTranscriptsPortAdapter> recordingsAndTranscriptsPort_;
  std::unique_ptr<LifecyclePortAdapter> lifecyclePort_;
  std::unique_ptr<AudioPath> audioPath_;
  std::unique_ptr<BluetoothRemotes> bluetoothRemotes_;
  std::unique_ptr<ButtonRoad> buttonRoad_;
  std::unique_ptr<ChromecastRemote> chromecastRemote_;
  std::unique_ptr<CompanionRemotes> companionRemotes_;
  std::unique_ptr<MacMicrophoneFront> macMicrophoneFront_;
  std::unique_ptr<RecordingsAndTranscripts> recordingsAndTranscripts_;
  std::unique_ptr<Lifecycle> lifecycle_;

  // ---- Collaborators made on first use (absent until then) ----

  std::unique_ptr<PreferredInputSourceMonitor> preferredInputSourceMonitor_;
  std::unique_ptr<VoiceInputDestinationCoordinator> voiceInputDestinationCoordinator_;
  std::unique_ptr<VoiceFnTapSessionController> voiceFnTapSession_;
  std::unique_ptr<VoiceTargetActivityMonitor> voiceTargetActivityMonitor_;
  std::unique_ptr<SiriRemoteFeatureIntegration> siriRemoteFeature_;

  // ---- State, one struct per role ----

  std::unique_ptr<VoiceKeySessionState> voiceKey_;
  std::unique_ptr<CompanionVoiceState> companion_;
  std::unique_ptr<BluetoothVoiceState> bluetoothVoice_;
  std::unique_ptr<SiriRemoteState> siriRemote_;
  std::unique_ptr<ChromecastVoiceState> chromecast_;

  // A watch of lifetime_ taken by the constructor, which other threads copy.
  lumaro::LifetimeToken::Watch anyThreadWatch_;
  // Declared last: ends first.
  lumaro::LifetimeToken lifetime_;
};

}  // namespace kestrune
