// The coordinator's assembly: its collaborators, state and roles made in their fixed order, the
// adapters between the roles, and the callbacks installed on them and on the settings.

#include "Kestrune/model/CoordinatorAssembly.h"

#include <optional>
#include <string>
#include <utility>

#include "Foundation/Log.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Kestrune/audio/MacMicrophoneCapture.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/companion/NearbyRemoteLifecycle.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/keyboard_output/KeyboardContext.h"
#include "Kestrune/keyboard_output/KeyboardEventTapSuppressor.h"
#include "Kestrune/keyboard_output/KeyboardInjector.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/mac_microphone/MacMicrophoneShortcut.h"
#include "Kestrune/mac_microphone/MacMicrophoneVoiceKeyMonitor.h"
#include "Kestrune/model/BridgeAppModelPorts.h"
#include "Kestrune/model/CoordinatorDiagnosticEvent.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/button_road/SiriRemoteAppSwitcher.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/model/companion_remotes/CompanionRemotes.h"
#include "Kestrune/model/lifecycle/Lifecycle.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/recordings_transcripts/RecordingsAndTranscripts.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/VoiceRoad.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/siri_remote/SiriRemoteCursorFeedbackController.h"
#include "Kestrune/siri_remote/SiriRemoteFeatureIntegration.h"
#include "Kestrune/voice_input_sources/PreferredInputSourceMonitor.h"
#include "Kestrune/voice_session/VoiceFnTapSessionController.h"
#include "Kestrune/voice_session/VoiceInputDestinationCoordinator.h"
#include "Kestrune/voice_session/VoiceTargetActivityMonitor.h"
#include "Platform/hid_manager/HidManager.h"

namespace kestrune {

namespace {

// The coordinator's serial queues, made through the injected factory by these labels.
constexpr std::string_view kTranscriptArchiveOperationsQueueLabel =
    "Kestrune.transcriptArchive.operations";
constexpr std::string_view kRecordingPlaybackDiagnosticsQueueLabel =
    "Kestrune.recordingPlayback.diagnostics";
constexpr std::string_view kRecordingReloadQueueLabel = "Kestrune.recordingAssets.reload";

}  // namespace

CoordinatorAssembly::CoordinatorAssembly(BridgeAppModelDependencies dependencies)
    : dependencies_(std::move(dependencies)) {
  lumaro::MainQueue& mainQueue = dependencies_.mainQueue;
  const lumaro::Clock& clock = mainQueue.clock();
  AppSettings& settings = dependencies_.settings;
  // The sender the caller chose, else this coordinator's own dispatcher: the keyboard and action
  // output the application built.
  ExternalActionSender externalActionSender =
      dependencies_.externalActionSender
          ? *dependencies_.externalActionSender
          : ExternalActionSender(
                [&injector = dependencies_.keyboardInjector](
                    ButtonAction action, const std::optional<CustomKeyboardShortcut>& shortcut,
                    const std::optional<CustomApplicationProfile>& profile, bool focusApplication) {
                  return injector.send(action, shortcut, profile, focusApplication);
                });
  const BridgeAppModelPlatform& platform = dependencies_.platform;
  KeyboardContext& keyboard = dependencies_.keyboard;

  // 1. The published properties at their initial values; the output devices start empty.
  published_ = std::make_unique<BridgeAppModelPublished>();
  relayPublishedChanges();
  diagnostics_ = std::make_unique<CoordinatorDiagnosticRecorder>(
      settings.voiceAudio(), settings.onboarding(), dependencies_.random, dependencies_.events);

  // 2. The Mac microphone's collaborators, then the output, voice-source, companion, transcript
  //    and playback state.
  std::unique_ptr<lumaro::WorkQueue> macMicrophoneCaptureQueue =
      dependencies_.makeWorkQueue(std::string(MacMicrophoneCapture::kQueueLabel));
  auto macMicrophoneVoiceKeyMonitor =
      std::make_unique<MacMicrophoneVoiceKeyMonitor>(MacMicrophoneVoiceKeyMonitor::Dependencies{
          .events = platform.inputEvents,
          .eventTapRunLoop = keyboard.eventTapRunLoop(),
          .mainQueue = mainQueue,
          .clock = clock,
          .listenAccessGranted = [&hid = platform.hidManagers] { return hid.checkListenAccess(); },
      });
  auto macMicrophoneCapture = std::make_unique<MacMicrophoneCapture>(MacMicrophoneCapture::Services{
      .catalog = dependencies_.audioDevices,
      .engines = platform.audioInputEngines,
      .captureSystem = platform.audioCapture,
      .queue = *macMicrophoneCaptureQueue,
      .mainQueue = mainQueue,
      .clock = clock,
  });
  auto macMicrophoneHotKey = std::make_unique<MacMicrophoneShortcut>(platform.hotKeys);

  // 3. The transcript archive's and the playback diagnostics' queues.
  std::unique_ptr<lumaro::WorkQueue> transcriptArchiveQueue =
      dependencies_.makeWorkQueue(kTranscriptArchiveOperationsQueueLabel);
  std::unique_ptr<lumaro::WorkQueue> recordingPlaybackDiagnosticQueue =
      dependencies_.makeWorkQueue(kRecordingPlaybackDiagnosticsQueueLabel);

  // 4. The virtual output over its own engine queue.
  std::unique_ptr<lumaro::WorkQueue> audioOutputEngineQueue =
      dependencies_.makeWorkQueue(VirtualAudioOutput::kEngineQueueLabel);
  auto audioOutput = std::make_unique<VirtualAudioOutput>(VirtualAudioOutput::Services{
      .catalog = dependencies_.audioDevices,
      .engines = platform.audioOutputEngines,
      .engineQueue = *audioOutputEngineQueue,
      .mainQueue = mainQueue,
      .clock = clock,
  });

  // 5. No recording plays; the companion remotes make their servers themselves.

  // 6. The voice-function mapper over the Xiaomi remote's services.
  auto voiceFunctionMapper = std::make_unique<RemoteVoiceFunctionMapper>(
      RemoteVoiceFunctionMapper::xiaomiServiceProvider(platform.hidEventSystem));

  // 7. The three native-key mappers, each reading its recovery record as it is made.
  std::unique_ptr<RemoteNativeKeyMapper> remoteNativeKeyMapper =
      makeNativeKeyMapper(xiaomiNativeKeyFamily());
  std::unique_ptr<RemoteNativeKeyMapper> siriNativeKeyMapper =
      makeNativeKeyMapper(siriRemoteNativeKeyFamily());
  std::unique_ptr<RemoteNativeKeyMapper> chromecastNativeKeyMapper =
      makeNativeKeyMapper(chromecastNativeKeyFamily());

  // 8. The voice road, which holds the voice key, the session and every voice source's state,
  //    with the voice buffers at their capacities.
  voiceRoadPort_ = std::make_unique<VoiceRoadPortAdapter>(*this);
  voiceRoad_ = std::make_unique<VoiceRoad>(
      dependencies_,
      VoiceRoad::Stores{
          .voiceAudio = settings.voiceAudio(),
          .onboarding = settings.onboarding(),
          .preferences = settings.preferences(),
          .profiles = settings.profiles(),
          .usage = settings.usage(),
      },
      *diagnostics_, *published_,
      VoiceRoad::Writes{
          .isStreaming = published_->isStreaming,
          .activeVoiceSource = published_->activeVoiceSource,
          .hasReceivedCurrentVoiceSamples = published_->hasReceivedCurrentVoiceSamples,
          .voiceSessionWarningLevel = published_->voiceSessionWarningLevel,
          .isVoiceTriggerEnabled = published_->isVoiceTriggerEnabled,
          .voiceShortcutStatus = published_->voiceShortcutStatus,
          .isChromecastVoiceActive = published_->isChromecastVoiceActive,
      },
      *voiceRoadPort_);

  // 9. The native-event suppressor, the application switcher and the touch feedback overlay of
  //    the Siri Remote.
  auto hidEventSuppressor =
      std::make_unique<KeyboardEventTapSuppressor>(KeyboardEventTapSuppressor::Dependencies{
          .events = platform.inputEvents,
          .eventTapRunLoop = keyboard.eventTapRunLoop(),
          .hardwareModifierState = keyboard.hardwareModifierState(),
          .observation = keyboard.observation(),
          .clock = clock,
      });
  auto appSwitcher = std::make_unique<SiriRemoteAppSwitcher>(SiriRemoteAppSwitcher::Services{
      .mainQueue = mainQueue,
      .inputEvents = platform.inputEvents,
      .pause = dependencies_.pause,
      .workspace = platform.workspace,
      .accessibility = platform.accessibility,
      .windowList = platform.windowList,
  });
  appSwitcherFinishing_ = appSwitcher->finishing().connect([this] { (void)siriRemoteFeature(); });
  auto siriRemoteCursorFeedback = std::make_unique<SiriRemoteCursorFeedbackController>();

  // 10. The audio preparation queue, the output generations, the hardware listener's queue,
  //     then recovery, release, suspension, default-input and closed-display state.
  std::unique_ptr<lumaro::WorkQueue> audioPreparationQueue =
      dependencies_.makeWorkQueue(AudioPath::kPreparationQueueLabel);
  std::unique_ptr<lumaro::WorkQueue> audioHardwareListenerQueue =
      dependencies_.makeWorkQueue(AudioPath::kHardwareQueueLabel);

  // 11 and 12. The injected services were stored first; there is no base to initialise.
  // 13. The Siri Remote waits for the user when the settings say both.
  if (settings.preferences().siriRemoteEnabled.get() &&
      settings.preferences().siriRemoteNeedsUserAction.get()) {
    published_->siriRemoteAudioStatus =
        std::string(BridgeAppModelPublished::kSiriRemoteAudioNeedsUserAction);
  }
  // 14. The lifecycle, which the other roles ask whether the coordinator has started.
  lifecyclePort_ = std::make_unique<LifecyclePortAdapter>(*this);
  lifecycle_ = std::make_unique<Lifecycle>(
      Lifecycle::Services{
          .mainQueue = mainQueue,
          .workspace = platform.workspace,
          .bundle = dependencies_.bundle,
      },
      *lifecyclePort_);
  // The audio path over the output, with the output devices the caller knows of.
  audioPathPort_ = std::make_unique<AudioPathPortAdapter>(*this);
  audioPath_ = std::make_unique<AudioPath>(
      AudioPath::Services{
          .voiceAudio = settings.voiceAudio(),
          .preferences = settings.preferences(),
          .onboarding = settings.onboarding(),
          .defaults = settings.defaults(),
          .mainQueue = mainQueue,
          .devices = dependencies_.audioDevices,
          .hardware = platform.audioHardware,
          .diagnostics = *diagnostics_,
          .engineQueue = std::move(audioOutputEngineQueue),
          .output = std::move(audioOutput),
          .preparationQueue = std::move(audioPreparationQueue),
          .hardwareListenerQueue = std::move(audioHardwareListenerQueue),
          .initialDevices = dependencies_.initialAudioDevices,
      },
      *published_,
      AudioPath::Writes{
          .audioStatus = published_->audioStatus,
          .audioDevices = published_->audioDevices,
          .macMicrophoneDevices = published_->macMicrophoneDevices,
          .testToneStatus = published_->testToneStatus,
          .isPlayingTestTone = published_->isPlayingTestTone,
          .isAudioOutputReady = published_->isAudioOutputReady,
      },
      *audioPathPort_);
  // The Bluetooth remotes, which make their bridges as they are asked to.
  bluetoothRemotesPort_ = std::make_unique<BluetoothRemotesPortAdapter>(*this);
  bluetoothRemotes_ = std::make_unique<BluetoothRemotes>(
      BluetoothRemotes::Services{
          .profiles = settings.profiles(),
          .preferences = settings.preferences(),
          .onboarding = settings.onboarding(),
          .voiceAudio = settings.voiceAudio(),
          .mainQueue = mainQueue,
          .bluetooth = platform.bluetooth,
          .random = dependencies_.random,
          .workspace = platform.workspace,
          .alerts = platform.alerts,
          .hidDevices = platform.hidDevices,
          .pairedBluetoothDevices = platform.pairedBluetoothDevices,
          .process = dependencies_.process,
          .texts = dependencies_.texts,
          .systemRoot = dependencies_.systemRoot,
          .diagnostics = *diagnostics_,
          .objectWillChange = objectWillChange_,
      },
      *published_,
      BluetoothRemotes::Writes{
          .connectionStatus = published_->connectionStatus,
          .isConnected = published_->isConnected,
          .connectedRemoteProfileIDs = published_->connectedRemoteProfileIDs,
          .remoteBatteryLevels = published_->remoteBatteryLevels,
          .remotePowerStates = published_->remotePowerStates,
          .remoteSystemDeviceNames = published_->remoteSystemDeviceNames,
          .remoteRecoveryStates = published_->remoteRecoveryStates,
      },
      *bluetoothRemotesPort_);
  // The button road, with the mappers, the suppressor and the Siri Remote's switcher and touch
  // feedback made above.
  buttonRoadPort_ = std::make_unique<ButtonRoadPortAdapter>(*this);
  buttonRoad_ = std::make_unique<ButtonRoad>(
      ButtonRoad::Services{
          .settings = settings,
          .profiles = settings.profiles(),
          .macroFeature = dependencies_.macroFeature,
          .mainQueue = mainQueue,
          .random = dependencies_.random,
          .platform = platform,
          .keyboard = keyboard,
          .permissionPoll = dependencies_.permissionPoll,
          .hidMonitorHost = dependencies_.hidMonitorHost,
          .hidReportThreadHooks = dependencies_.hidReportThreadHooks,
          .preferredLanguageTexts = dependencies_.preferredLanguageTexts,
          .notices = dependencies_.notices,
          .customApplicationURLResolver = dependencies_.customApplicationURLResolver,
          .externalActionSender = std::move(externalActionSender),
          .diagnostics = *diagnostics_,
          .voiceFunctionMapper = std::move(voiceFunctionMapper),
          .remoteNativeKeyMapper = std::move(remoteNativeKeyMapper),
          .siriNativeKeyMapper = std::move(siriNativeKeyMapper),
          .chromecastNativeKeyMapper = std::move(chromecastNativeKeyMapper),
          .hidEventSuppressor = std::move(hidEventSuppressor),
          .appSwitcher = std::move(appSwitcher),
          .siriRemoteCursorFeedback = std::move(siriRemoteCursorFeedback),
      },
      *published_,
      ButtonRoad::Writes{
          .hidStatus = published_->hidStatus,
          .activeRemoteButtons = published_->activeRemoteButtons,
          .lastRemoteButtonPress = published_->lastRemoteButtonPress,
          .remoteButtonReadiness = published_->remoteButtonReadiness,
          .buttonGestureLearningStatus = published_->buttonGestureLearningStatus,
          .buttonGestureLearningResult = published_->buttonGestureLearningResult,
          .voiceKeyCompatibilityWarning = published_->voiceKeyCompatibilityWarning,
      },
      *buttonRoadPort_);
  // The Chromecast remote, whose facade is made when the callbacks are installed.
  chromecastRemotePort_ = std::make_unique<ChromecastRemotePortAdapter>(*this);
  chromecastRemote_ = std::make_unique<ChromecastRemote>(
      ChromecastRemote::Services{
          .preferences = settings.preferences(),
          .profiles = settings.profiles(),
          .onboarding = settings.onboarding(),
          .usage = settings.usage(),
          .macroFeature = dependencies_.macroFeature,
          .mainQueue = mainQueue,
          .accessibility = platform.accessibility,
          .makeFeature = dependencies_.makeChromecastFeature,
          .objectWillChange = objectWillChange_,
      },
      *published_,
      ChromecastRemote::Writes{
          .chromecastStatus = published_->chromecastStatus,
          .k4HCIStatus = published_->k4HCIStatus,
          .activeChromecastControlIDs = published_->activeChromecastControlIDs,
          .chromecastDeclaredCapabilities = published_->chromecastDeclaredCapabilities,
      },
      *chromecastRemotePort_);
  // The companion remotes, with the servers they make.
  companionRemotesPort_ = std::make_unique<CompanionRemotesPortAdapter>(*this);
  companionRemotes_ = std::make_unique<CompanionRemotes>(
      CompanionRemotes::Services{
          .preferences = settings.preferences(),
          .profiles = settings.profiles(),
          .onboarding = settings.onboarding(),
          .usage = settings.usage(),
          .macroFeature = dependencies_.macroFeature,
          .mainQueue = mainQueue,
          .alerts = platform.alerts,
          .workspace = platform.workspace,
          .accessibility = platform.accessibility,
          .processId = dependencies_.process.processId,
          .localization = dependencies_.localization,
      },
      *published_,
      CompanionRemotes::Writes{
          .isPhoneRemoteConnectionEnabled = published_->isPhoneRemoteConnectionEnabled,
          .phoneRemoteInvitation = published_->phoneRemoteInvitation,
          .isPhoneRemoteConnected = published_->isPhoneRemoteConnected,
          .isWatchRemoteConnected = published_->isWatchRemoteConnected,
          .phoneRemoteState = published_->phoneRemoteState,
          .webRemoteState = published_->webRemoteState,
          .lastMobileRemoteButtonObservation = published_->lastMobileRemoteButtonObservation,
      },
      *companionRemotesPort_);
  // The Mac-microphone front, over the collaborators made first.
  macMicrophoneFrontPort_ = std::make_unique<MacMicrophoneFrontPortAdapter>(*this);
  macMicrophoneFront_ = std::make_unique<MacMicrophoneFront>(
      MacMicrophoneFront::Services{
          .voiceAudio = settings.voiceAudio(),
          .onboarding = settings.onboarding(),
          .mainQueue = mainQueue,
          .devices = dependencies_.audioDevices,
          .audioHardware = platform.audioHardware,
          .microphoneAuthorization = platform.microphoneAuthorization,
          .captureQueue = std::move(macMicrophoneCaptureQueue),
          .voiceKeyMonitor = std::move(macMicrophoneVoiceKeyMonitor),
          .capture = std::move(macMicrophoneCapture),
          .hotKey = std::move(macMicrophoneHotKey),
      },
      *published_,
      MacMicrophoneFront::Writes{
          .macMicrophoneState = published_->macMicrophoneState,
          .macMicrophoneEnabled = published_->macMicrophoneEnabled,
          .macMicrophoneShortcutAvailable = published_->macMicrophoneShortcutAvailable,
      },
      *macMicrophoneFrontPort_);

  // 15. The recordings and transcripts over their queues, the reload queue made last; then the
  //     callbacks, in their order; the two settings switches deliver their values at once.
  recordingsAndTranscriptsPort_ = std::make_unique<RecordingsAndTranscriptsPortAdapter>(*this);
  recordingsAndTranscripts_ = std::make_unique<RecordingsAndTranscripts>(
      RecordingsAndTranscripts::Services{
          .voiceAudio = settings.voiceAudio(),
          .mainQueue = mainQueue,
          .platform = platform,
          .transcriptArchive = dependencies_.transcriptArchiveStore,
          .recordingAssets = dependencies_.recordingAssetStore,
          .localization = dependencies_.localization,
          .random = dependencies_.random,
          .processId = dependencies_.process.processId,
          .makeWorkQueue = dependencies_.makeWorkQueue,
          .archiveQueue = std::move(transcriptArchiveQueue),
          .playbackDiagnosticQueue = std::move(recordingPlaybackDiagnosticQueue),
          .reloadQueue = dependencies_.makeWorkQueue(kRecordingReloadQueueLabel),
      },
      RecordingsAndTranscripts::Writes{
          .transcriptRecords = published_->transcriptRecords,
          .recordingAssets = published_->recordingAssets,
          .recordingPlaybackError = published_->recordingPlaybackError,
          .recordingPlaybackAssetID = published_->recordingPlaybackAssetID,
          .isRecordingPlaybackPlaying = published_->isRecordingPlaybackPlaying,
      },
      *recordingsAndTranscriptsPort_);
  installCallbacks();
}

CoordinatorAssembly::~CoordinatorAssembly() {
  publishedRelays_.clear();
}

void CoordinatorAssembly::relayPublishedChanges() {
  BridgeAppModelPublished::forEachProperty(
      std::as_const(*published_), [this](std::string_view, const auto& property) {
        publishedRelays_.push_back(
            property.onWillChange([this](const auto&) { objectWillChange_.emit(); }));
      });
}

std::unique_ptr<RemoteNativeKeyMapper> CoordinatorAssembly::makeNativeKeyMapper(
    const RemoteNativeKeyFamily& family) const {
  return kestrune::makeNativeKeyMapper(family, dependencies_.platform.hidEventSystem,
                                       dependencies_.platform.standardDefaults,
                                       dependencies_.bootSession);
}

void CoordinatorAssembly::installCallbacks() {
  // 2. The application switcher's logger was given to it when it was made.
  // 3.
  interactionModeChanges_ = dependencies_.settings.interaction().interactionModeChanged().connect(
      [this](const std::optional<lumaro::Uuid>& profile) {
        buttonRoad_->cancelButtonMappingInteractions(profile, true, "mapping_changed");
      });
  dependencies_.macroFeature.attachBindings(dependencies_.settings,
                                            [](std::optional<lumaro::Uuid>) {});
  // 5. The output's own engine changes reach the audio path, which installed it when it was made.

  // 6 to 17, on the Chromecast remote's facade, which it makes here.
  chromecastRemote_->installCallbacks();

  // 18 to 47: the companion remotes' endpoints report to the listeners they were made with.
  // 48 and 49.
  recordingsAndTranscripts_->followSwitches();
}

SiriRemoteFeatureIntegration& CoordinatorAssembly::siriRemoteFeature() {
  if (!siriRemoteFeature_) {
    siriRemoteFeature_ = dependencies_.makeSiriRemoteFeature();
  }
  return *siriRemoteFeature_;
}

}  // namespace kestrune
