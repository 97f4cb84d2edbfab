#pragma once

// The coordinator's button road: the Xiaomi remotes' HID monitors and their rebuild; the HID
// settings, the two permissions seen and asked for and the key remapping with its bounded
// recovery; the voice key's mode and tap mode as settings; the configured interactions of the
// remotes whose edges the coordinator recognises itself, their held keys and the external
// actions they carry out; the gesture-timing learning; the long recording and the actions the
// coordinator carries out itself; the Siri Remote's application switcher; and the import and
// restore of a whole configuration. It owns the voice-function and native-key mappers, the
// native-event suppressor and the Siri Remote's touch feedback. Owned by the coordinator; main
// queue only.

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
#include "Foundation/dispatch/MainQueueScope.h"
#include "Foundation/dispatch/WorkItem.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModelDependencies.h"
#include "Kestrune/model/PermissionRecords.h"
#include "Kestrune/remote_profiles/RemoteButtonGestureLearner.h"
#include "Kestrune/settings/AppConfiguration.h"
#include "Kestrune/settings/SettingsStores.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/crypto/BufferedRandomSource.h"

namespace kestrune {

class ButtonRoadPort;
class CoordinatorDiagnosticRecorder;
class HIDMonitorActionHandlers;
class HIDMonitorNativeKeys;
class HIDRemoteMonitor;
class HIDRemoteMonitorListener;
class KeyboardEventTapSuppressor;
class ProfileBindingStore;

class RemoteButtonInteractionController;
class RemoteNativeKeyMapper;
class RemoteVoiceFunctionMapper;
class SiriRemoteAppSwitcher;
class SiriRemoteCursorFeedbackController;
class VoiceAudioSettingsStore;
enum class ButtonTrigger;
enum class RemoteButton;
enum class RemoteButtonPhase;
enum class RemoteFunctionReadiness;
enum class VoiceKeyMode;
enum class XiaomiRemoteModel;
struct BridgeAppModelPublished;
struct ConfiguredButtonAction;
struct MacConfigurationBackup;
struct RemoteButtonInteractionSnapshot;
struct StoredButtonGestureLearning;

class ButtonRoad {
 public:
  // Each reference outlives the role; the collaborators are the role's from now on.
  struct Services {
    // The role stores, which the road and the HID monitors it makes read.
    SettingsStores settings;
    // The registry and bindings, in the settings above.
    ProfileBindingStore& profiles;
    MacroFeatureIntegration& macroFeature;
    lumaro::MainQueue& mainQueue;
    lumaro::platform::RandomSource& random;
    const BridgeAppModelPlatform& platform;
    KeyboardContext& keyboard;
    RuntimePermissionPoll& permissionPoll;
    HIDRemoteMonitorHost& hidMonitorHost;
    HIDReportRunLoop::ThreadHooks hidReportThreadHooks;
    // The in-app notice of a failed action, in the system's preferred languages.
    const TextLookup& preferredLanguageTexts;
    NoticeCenter& notices;
    CustomApplicationURLResolver customApplicationURLResolver;
    // Performs the external actions of every remote.
    ExternalActionSender externalActionSender;
    const CoordinatorDiagnosticRecorder& diagnostics;
    std::unique_ptr<RemoteVoiceFunctionMapper> voiceFunctionMapper;
    std::unique_ptr<RemoteNativeKeyMapper> remoteNativeKeyMapper;
    std::unique_ptr<RemoteNativeKeyMapper> siriNativeKeyMapper;
    std::unique_ptr<RemoteNativeKeyMapper> chromecastNativeKeyMapper;
    std::unique_ptr<KeyboardEventTapSuppressor> hidEventSuppressor;
    std::unique_ptr<SiriRemoteAppSwitcher> appSwitcher;
    std::unique_ptr<SiriRemoteCursorFeedbackController> siriRemoteCursorFeedback;
  };

  // The published properties the role alone writes.
  struct Writes {
    lumaro::Published<LocalizedMessage>& hidStatus;
    lumaro::Published<std::set<RemoteButton>>& activeRemoteButtons;
    lumaro::Published<std::optional<RemoteButton>>& lastRemoteButtonPress;
    lumaro::Published<std::map<lumaro::Uuid, RemoteFunctionReadiness>>& remoteButtonReadiness;
    lumaro::Published<RemoteButtonGestureLearningStatus>& buttonGestureLearningStatus;
    lumaro::Published<std::optional<RemoteButtonGestureLearningResult>>&
        buttonGestureLearningResult;
    lumaro::Published<std::optional<VoiceKeyCompatibilityWarning>>& voiceKeyCompatibilityWarning;
  };

  // Carries out a recognised trigger's action; true when it was carried out.
  using ConfiguredActionPerformer =
      std::function<bool(ButtonTrigger, const ConfiguredButtonAction&)>;

  ButtonRoad(Services services, const BridgeAppModelPublished& published, Writes writes,
             ButtonRoadPort& port);
  // Its timers and work items end with it; the interaction controllers and the monitors go
  // first, before the mappers and the suppressor they use.
  ~ButtonRoad();
  ButtonRoad(const ButtonRoad&) = delete;
  ButtonRoad& operator=(const ButtonRoad&) = delete;

  // ---- HID settings and permissions ----

  void applyHIDSettings(bool allowVoiceKeyModeFallback, bool restartSiriRemote);
  // Re-applies the HID settings when a permission changed since they were last applied; the
  // Chromecast HCI channel is re-decided in any case.
  void refreshHIDAfterPermissionChange();
  // Publishes whether another tool seems to hold the remote or its voice key exclusively.
  void refreshVoiceKeyCompatibilityWarning();
  // Input Monitoring and Accessibility as the system grants them now, without prompting; as the
  // HID settings were last applied with them (none before); the applied ones, else today's.
  HIDPermissionSnapshot currentHIDPermissions() const;
  const std::optional<HIDPermissionSnapshot>& appliedHIDPermissions() const {
    return appliedHIDPermissionSnapshot_;
  }
  HIDPermissionSnapshot hidPermissions() const;
  // The user's own requests: each prompts whether or not it was asked before, and opens its
  // privacy pane.
  void requestAccessibilityPermission();
  void requestInputMonitoringPermission();
  // Asks the system for the next permission the settings need, once per request session and
  // never while the requests are deferred.
  void requestNextHIDPermissionIfNeeded(bool voiceFnTapModeRequested, bool voiceKeyModeRequested);
  // While set, the role raises no permission prompt by itself.
  void setAutomaticHIDPermissionRequestsDeferred(bool deferred) {
    automaticHIDPermissionRequestsDeferred_ = deferred;
  }
  bool automaticHIDPermissionRequestsDeferred() const {
    return automaticHIDPermissionRequestsDeferred_;
  }

  // ---- The voice key's settings ----

  // Each ends what the old mode holds (a held key, an Fn-tap session) before it changes.
  void setVoiceKeyMode(VoiceKeyMode mode);
  void setVoiceFnTapModeEnabled(bool enabled);
  // Switches the voice key's tap mode on: at once when the voice key is neutralised, waiting for
  // its mapping when no service matched, else not at all.
  void enableVoiceFnTapMode();

  // ---- The key remapping and its recovery ----

  // Retries the mapping at growing intervals (at most five times) while the remote's service is
  // missing; with `requiresReadyBridge` only while a bridge is ready.
  void scheduleHIDMappingRecoveryIfNeeded(bool restartSiriRemote, bool requiresReadyBridge);
  void cancelHIDMappingRecovery(std::string_view reason);
  int hidMappingRecoveryAttempt() const { return hidMappingRecoveryAttempt_; }
  bool isHIDMappingRecoveryPending() const { return hidMappingRecoveryWorkItem_.isPending(); }
  // The voice key's remapping, as the voice road and the cards read it and tests script it.
  const RemoteVoiceFunctionMapper& voiceFunctionMapper() const { return *voiceFunctionMapper_; }
  RemoteVoiceFunctionMapper& voiceFunctionMapper() { return *voiceFunctionMapper_; }
  // The native-key mappers of the three remote families; the Chromecast remote's facade
  // prepares and restores its own.
  RemoteNativeKeyMapper& remoteNativeKeyMapper() { return *remoteNativeKeyMapper_; }
  RemoteNativeKeyMapper& siriNativeKeyMapper() { return *siriNativeKeyMapper_; }
  RemoteNativeKeyMapper& chromecastNativeKeyMapper() { return *chromecastNativeKeyMapper_; }
  // The coordinator's stop: the voice key's remapping and every family's native keys restored.
  void restoreNativeKeys();
  // Whether the suppressor of the remote's native events runs.
  bool nativeEventTapRunning() const;

  // ---- HID monitors ----

  // Rebuilds every monitor (one per remote with a HID fingerprint, and the discovery monitor)
  // when custom mapping or back-only operation allows it.
  void startHIDMonitors(bool powerKeySuppressed);
  // Stops and drops every monitor and the suppressor; the buttons' readiness and the pressed
  // buttons are cleared.
  void stopHIDMonitors();
  // Rebuilds the monitors once a remote adopted from discovery has finished its voice; during
  // voice the rebuild is marked pending.
  void scheduleHIDMonitorRebuildAfterDiscoveryAdoption();
  // The voice that deferred a rebuild ended: the rebuild is scheduled when still wanted.
  void resumeDeferredHIDMonitorRebuild();
  // The coordinator's stop: a scheduled rebuild is cancelled, and logged so.
  void cancelHIDMonitorRebuild(std::string_view reason);
  // The monitor of a fingerprint and the discovery monitor; null when there is none.
  HIDRemoteMonitor* hidMonitor(const std::string& fingerprint) const;
  HIDRemoteMonitor* discoveryHIDMonitor() const { return discoveryHIDMonitor_.get(); }
  // The fingerprints of the remotes with a monitor of their own, and how many there are.
  std::set<std::string> hidMonitorFingerprints() const;
  std::size_t hidMonitorCount() const { return hidMonitors_.size(); }
  // A rebuild waits for the voice that deferred it; the monitors suppress the power key.
  bool hidMonitorRebuildPending() const { return hidMonitorRebuildPending_; }
  bool hidPowerKeySuppressed() const { return hidPowerKeySuppressed_; }
  // The status key of the HID monitor of the profile; none without a monitor.
  std::optional<std::string> hidMonitorStatusKey(const lumaro::Uuid& profileID) const;
  // The profiles whose HID monitor says its remote is connected.
  std::set<lumaro::Uuid> hidConnectedProfileIDs() const;
  // Publishes the button-mapping status while a Siri Remote profile is selected.
  void refreshAppleRemoteHIDStatus();
  // Switches the Siri Remote on for onboarding, noting once whether it was on before.
  void enableSiriRemoteForOnboarding();

  // ---- What the remotes' buttons show ----

  // A remote whose keys are remapped is ready for its buttons; the cards log the change.
  void markRemoteButtonsReady(const lumaro::Uuid& profileID);
  void forgetRemoteButtonReadiness(const lumaro::Uuid& profileID);
  // A button pressed on a remote the role does not monitor itself.
  void noteRemoteButtonPress(RemoteButton button);
  // Stored profiles were merged: what each dropped profile showed moves to the one that
  // absorbed it.
  void moveProfileEntries(const std::map<lumaro::Uuid, lumaro::Uuid>& replacements);
  // Canned state for the settings screenshots.
  void showScreenshotActiveButtons(std::set<RemoteButton> buttons);

  // ---- Configured button interactions ----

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
  // The sender external actions go through.
  const ExternalActionSender& externalActionSender() const { return externalActionSender_; }
  // Cancels the configured interactions of one source, or of every source when none is given.
  void cancelConfiguredButtonInteractions(const std::optional<std::string>& source,
                                          std::string_view reason);
  // Cancels the interactions of a device's sources and monitors (of every device when none).
  void cancelButtonMappingInteractions(const std::optional<lumaro::Uuid>& device,
                                       bool includeCompanionSources, std::string_view reason);
  // Ends every configured and HID button interaction with the reason.
  void cancelEveryButtonInteraction(std::string_view reason);
  // Whether a source has an interaction controller, and the profile it belongs to.
  bool hasConfiguredButtonInteraction(const std::string& source) const {
    return configuredButtonInteractions_.contains(source);
  }
  std::optional<lumaro::Uuid> configuredButtonInteractionOwner(const std::string& source) const;
  std::size_t configuredButtonInteractionCount() const {
    return configuredButtonInteractions_.size();
  }

  // ---- Gesture-timing learning ----

  // Starts learning the selected remote's gesture timing; false, with the reason logged, when
  // there is no selected remote, its model is unknown or it is not connected.
  bool startButtonGestureLearning();
  // Shows a saved learning result as completed learning of the model.
  void restoreButtonGestureLearning(const StoredButtonGestureLearning& stored,
                                    XiaomiRemoteModel model);
  void cancelButtonGestureLearning(std::string_view reason);
  // Whether a learning run is active for the profile (two absent profiles are the same).
  bool claimsButtonGestureLearning(const std::optional<lumaro::Uuid>& profileID) const;
  // Offers an edge to the learning; true when learning consumed it.
  bool handleButtonGestureLearning(RemoteButtonPhase phase, RemoteButton button,
                                   const std::optional<lumaro::Uuid>& profileID,
                                   std::optional<std::int64_t> timestampMilliseconds);
  // The profile and operation of the learning run; none between runs.
  const std::optional<lumaro::Uuid>& buttonGestureLearningProfileID() const {
    return buttonGestureLearningProfileID_;
  }
  const std::optional<std::string>& buttonGestureLearningOperationID() const {
    return buttonGestureLearningOperationID_;
  }

  // ---- The actions the coordinator carries out itself, and the long recording ----

  // Runs an action the coordinator carries out itself; true when it did.
  bool performInternalAction(ButtonAction action, std::string_view source);
  // Opens the selected remote's microphone, or closes it when it is open.
  bool toggleLongRecording();
  void stopLongRecording(std::string_view reason);
  // Ends a requested long recording (its timers cancelled, its generation moved on) with the
  // reason; whether one was requested.
  bool finishRequestedLongRecording(std::string_view reason);
  // The remote's voice started: a requested recording has opened. It stopped: a requested
  // recording finishes, a closing one is confirmed.
  void longRecordingVoiceDidStart();
  void longRecordingVoiceDidStop();
  // The two time-outs of a long recording, each acting only in the generation it was armed
  // for: 5.0 s for the remote to start streaming, 2.0 s for it to stop once asked to close.
  void scheduleLongRecordingOpenTimeout(std::uint64_t generation);
  void scheduleLongRecordingCloseTimeout(std::uint64_t generation);
  bool longRecordingRequested() const { return longRecordingRequested_; }
  std::uint64_t longRecordingGeneration() const { return longRecordingGeneration_; }
  // The common phrases opened: every step still waiting is dropped and an open switcher is
  // finished; held keys stay held.
  void cancelPendingCommonPhraseButtonActions();
  // The Siri Remote's application switcher.
  SiriRemoteAppSwitcher& appSwitcher() { return *appSwitcher_; }
  // The touch feedback overlay's state: kept for the role's life, nothing called on it.
  const SiriRemoteCursorFeedbackController& siriRemoteCursorFeedback() const {
    return *siriRemoteCursorFeedback_;
  }

  // ---- A whole configuration ----

  // Import a personalised configuration file and restore a complete backup, then bring the
  // running coordinator in line. A change of the voice key during voice, or with a held key that
  // cannot be let go, is refused with unsafeVoiceKeyChange; a restore whose apply fails is
  // rolled back to the configuration it found.
  ConfigurationResult<void> importConfiguration(std::span<const std::uint8_t> data);
  ConfigurationResult<void> restoreCompleteConfiguration(const MacConfigurationBackup& backup);

 private:
  class HIDActionHandlers;
  class HIDMonitorEvents;
  struct HIDPressAnswer {
    lumaro::Uuid profileID;
    bool shouldPerformAction = true;
  };

  // ---- HID settings ----
  bool applyVoiceFunctionMapping(bool neutralizeVoiceKey);
  void completeHIDMappingRecoveryIfNeeded();
  // One scheduled key-mapping recovery attempt; nothing unless its generation is current.
  void runHIDMappingRecovery(std::uint64_t generation, int attempt, bool requiresReadyBridge,
                             bool restartSiriRemote);
  // The ending shared by a configuration import and a restore: the input-source session (when
  // asked), the audio path and the HID settings brought in line.
  void finishConfigurationChange(bool endInputSourceSession);

  // ---- HID monitors ----
  // One wired, not yet started monitor; the discovery monitor when mapping or back-only
  // operation allows it; what each monitor's callbacks do.
  std::unique_ptr<HIDRemoteMonitor> makeHIDMonitor(
      const std::optional<lumaro::Uuid>& profileID,
      const std::optional<std::string>& targetFingerprint);
  void startHIDDiscoveryIfNeeded(bool allowBackOnly);
  HIDRemoteMonitorListener& hidMonitorListener();
  void handleHIDMonitorStatus(const std::optional<lumaro::Uuid>& profileID,
                              const LocalizedMessage& status);
  HIDPressAnswer handleHIDButtonPressed(HIDRemoteMonitor& monitor,
                                        const std::optional<lumaro::Uuid>& profileID,
                                        const std::string& fingerprint, RemoteButton button);
  // The host's calendar that presses are counted in. Finding the host's time zone reads its
  // files, so a calendar is made again only when the last is a minute old, not on every press.
  const lumaro::platform::Calendar& pressCalendar();
  // Whether a rebuild may run now; during voice it is marked pending and logged as deferred.
  bool hidMonitorRebuildAllowedNow();
  HIDMonitorNativeKeys& hidMonitorNativeKeys();

  // ---- Configured buttons ----
  // Shows the short warning of a failed button action on a later turn of the main queue.
  void presentButtonActionFailureNotice();

  // ---- Long recording ----
  void cancelLongRecordingTimers();

  SettingsStores settings_;
  ProfileBindingStore& profiles_;
  // The continuous-recording experiment a long press of the power button reads.
  const VoiceAudioSettingsStore& voiceAudio_;
  MacroFeatureIntegration& macroFeature_;
  lumaro::MainQueue& mainQueue_;
  const lumaro::Clock& clock_;
  // Every random value the road draws is an identifier (interactions, notices, learning runs):
  // drawn a block at a time from the host's generator, not one draw a press.
  lumaro::platform::BufferedRandomSource random_;
  const BridgeAppModelPlatform& platform_;
  KeyboardContext& keyboard_;
  RuntimePermissionPoll& permissionPoll_;
  HIDRemoteMonitorHost& hidMonitorHost_;
  HIDReportRunLoop::ThreadHooks hidReportThreadHooks_;
  const TextLookup& preferredLanguageTexts_;
  NoticeCenter& notices_;
  CustomApplicationURLResolver customApplicationURLResolver_;
  ExternalActionSender externalActionSender_;
  const CoordinatorDiagnosticRecorder& diagnostics_;
  const BridgeAppModelPublished& published_;
  Writes writes_;
  ButtonRoadPort& port_;

  // The collaborators the monitors use come first, so that they go after them.
  std::unique_ptr<RemoteVoiceFunctionMapper> voiceFunctionMapper_;
  std::unique_ptr<RemoteNativeKeyMapper> remoteNativeKeyMapper_;
  std::unique_ptr<RemoteNativeKeyMapper> siriNativeKeyMapper_;
  std::unique_ptr<RemoteNativeKeyMapper> chromecastNativeKeyMapper_;
  std::unique_ptr<KeyboardEventTapSuppressor> hidEventSuppressor_;
  std::unique_ptr<SiriRemoteAppSwitcher> appSwitcher_;
  std::unique_ptr<SiriRemoteCursorFeedbackController> siriRemoteCursorFeedback_;

  // What every HID monitor calls on the role, the remote's native keys as every monitor
  // prepares and restores them, and what the monitors tell the role; made on first use, before
  // the monitors, so that they outlive them.
  std::unique_ptr<HIDMonitorActionHandlers> hidActionHandlers_;
  std::unique_ptr<HIDMonitorNativeKeys> hidNativeKeys_;
  std::unique_ptr<HIDRemoteMonitorListener> hidMonitorEvents_;
  // One monitor per remote device, and the one that finds new ones.
  std::map<std::string, std::unique_ptr<HIDRemoteMonitor>> hidMonitors_;
  std::unique_ptr<HIDRemoteMonitor> discoveryHIDMonitor_;
  lumaro::TimerSlot hidMonitorRebuildWorkItem_;
  bool hidMonitorRebuildPending_ = false;
  bool hidPowerKeySuppressed_ = false;
  std::optional<std::set<std::uint32_t>> hidAllowedLocationIDs_;
  std::optional<HIDPermissionSnapshot> appliedHIDPermissionSnapshot_;
  HIDPermissionRequestSession hidPermissionRequestSession_;
  // Set by the application shell and the onboarding while prompts must wait.
  bool automaticHIDPermissionRequestsDeferred_ = false;
  lumaro::TimerSlot hidMappingRecoveryWorkItem_;
  int hidMappingRecoveryAttempt_ = 0;
  std::uint64_t hidMappingRecoveryGeneration_ = 0;
  // Keyed by interaction source; the owners name the profile each belongs to. Shared: an edge
  // keeps its controller alive while the action it performs cancels the source's interactions.
  std::map<std::string, std::shared_ptr<RemoteButtonInteractionController>>
      configuredButtonInteractions_;
  std::map<std::string, lumaro::Uuid> configuredButtonInteractionOwners_;
  RemoteButtonGestureLearner buttonGestureLearner_;
  std::optional<lumaro::Uuid> buttonGestureLearningProfileID_;
  std::optional<std::string> buttonGestureLearningOperationID_;
  std::optional<lumaro::platform::Calendar> pressCalendar_;
  lumaro::MonotonicTime pressCalendarMadeAt_{};

  bool longRecordingRequested_ = false;
  std::uint64_t longRecordingGeneration_ = 0;
  lumaro::TimerSlot longRecordingOpenTimer_;
  lumaro::TimerSlot longRecordingCloseTimer_;

  // The notice, posted without a slot. Declared last: ends first.
  lumaro::MainQueueScope queued_;
};

}  // namespace kestrune
