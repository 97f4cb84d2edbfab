// The coordinator as the application builds it on the simulated host: its published state
// before anything runs, the announcement of every change, the Siri Remote status, its touch
// feedback controller and the devices it starts with, its named queues, and how each native-key
// mapper is made and what it takes from the recovery record it finds.

#include "Kestrune/model/BridgeAppModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/chromecast/ChromecastFeatureIntegration.h"
#include "Kestrune/chromecast/ChromecastLinkStatus.h"
#include "Kestrune/companion/PhoneRemoteSessionState.h"
#include "Kestrune/model/BridgeAppModelRoles.h"
#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/model/companion_remotes/CompanionRemotes.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/remote_buttons/HIDKeyMappingService.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Kestrune/settings/GeneralPreferencesStore.h"
#include "Kestrune/siri_remote/SiriRemoteCursorFeedbackController.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "Platform/workspace/Workspace.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using lumaro::platform::SimHidEventSystem;
using test::BridgeAppModelTestbed;

constexpr std::string_view kXiaomiRecoveryKey = "lumaro.native-key-mapping-recovery.v1";
constexpr std::string_view kSiriRecoveryKey = "lumaro.native-key-mapping-recovery.siri.v1";
constexpr std::string_view kChromecastRecoveryKey =
    "lumaro.native-key-mapping-recovery.chromecast.v1";

// Tv, volume up and volume down: what a record that names no sources is taken to have silenced.
const std::set<std::uint64_t> kLegacySources = {0x700000035, 0x700000080, 0x700000081};

// What a crashed run on one service left behind: its own mapping of the back key.
const std::map<std::uint64_t, std::vector<HIDUsageMapping>> kCrashedOriginals = {
    {0x1001, {{hidUsageCode(0x07, 0xF1), hidUsageCode(0x07, 0x29)}}}};

void storeRecord(lumaro::platform::UserDefaults& defaults, std::string_view key,
                 const RemoteNativeKeyMapper::RecoveryState& record) {
  auto bytes = RemoteNativeKeyMapper::encodeRecoveryState(record);
  ASSERT_TRUE(bytes);
  defaults.set(key, *bytes);
}

AudioDeviceInfo device(std::string uid, std::string name) {
  AudioDeviceInfo info;
  info.uid = std::move(uid);
  info.name = std::move(name);
  return info;
}

TEST(BridgeAppModelTest, siriRemoteWaitsForTheUserOnlyWhenEnabledAndAskingForAction) {
  struct Case {
    bool enabled;
    bool needsUserAction;
    std::string_view status;
  };
  for (const Case& c : {Case{true, true, "unavailable:authorization_user_action_required"},
                        Case{true, false, "disabled"}, Case{false, true, "disabled"},
                        Case{false, false, "disabled"}}) {
    SCOPED_TRACE(testing::Message() << c.enabled << " " << c.needsUserAction);
    BridgeAppModelTestbed bed;
    bed.settings().preferences().siriRemoteEnabled = c.enabled;
    bed.settings().preferences().siriRemoteNeedsUserAction = c.needsUserAction;
    EXPECT_EQ(bed.makeModel().published().siriRemoteAudioStatus.get(), c.status);
  }
}

TEST(BridgeAppModelTest, holdsOneTouchFeedbackControllerInItsInitialState) {
  BridgeAppModelTestbed bed;
  bed.makeModel();
  BridgeAppModelRoles roles = bed.roles();
  const SiriRemoteCursorFeedbackController& feedback = roles.buttonRoad.siriRemoteCursorFeedback();
  EXPECT_EQ(&roles.buttonRoad.siriRemoteCursorFeedback(), &feedback);
  EXPECT_EQ(feedback.view(), SiriRemoteCursorFeedbackViewState{});
  EXPECT_EQ(feedback.view().frame.width, 104);
  EXPECT_EQ(feedback.view().frame.height, 104);
  EXPECT_EQ(feedback.view().presentation, SiriRemoteCursorFeedbackState::pointer(1.0));
  EXPECT_FALSE(feedback.isFeedbackVisible());
  EXPECT_FALSE(feedback.interactionState().canConsumeOK);
  EXPECT_FALSE(feedback.hoveredElement());
  EXPECT_EQ(feedback.hoveredElementDepth(), 0);
  EXPECT_EQ(feedback.lastRenderUptime(), lumaro::uptimeAt(lumaro::Duration::zero()));
}

TEST(BridgeAppModelTest, startsWithTheAudioDevicesItIsGiven) {
  BridgeAppModelTestbed bed;
  // As the application delegate builds it: no devices until it starts.
  EXPECT_TRUE(bed.makeModel().published().audioDevices->empty());

  const std::vector<AudioDeviceInfo> devices = {device("dunsalo-2ch", "Dunsalo 2ch"),
                                                device("blackhole-2ch", "BlackHole 2ch")};
  EXPECT_EQ(
      bed.makeModel(BridgeAppModelTestbed::kBootSession, devices).published().audioDevices.get(),
      devices);
}

TEST(BridgeAppModelTest, publishedPropertiesStartAtTheirInitialValues) {
  BridgeAppModelTestbed bed;
  const BridgeAppModelPublished& p = bed.makeModel().published();
  const auto message = [](const char* key) { return LocalizedMessage{key, {}}; };

  EXPECT_EQ(p.connectionStatus.get(), message("bluetooth.status.initializing"));
  EXPECT_EQ(p.hidStatus.get(), message("button_mapping.status.disabled"));
  EXPECT_EQ(p.audioStatus.get(), message("audio.output.none_selected"));
  EXPECT_EQ(p.testToneStatus.get(), message("audio.output.none_selected"));
  EXPECT_EQ(p.voiceShortcutStatus.get(), message("voice_button.status.preparing"));
  EXPECT_EQ(p.voiceSessionWarningLevel.get(), VoiceSessionWarningLevel::none);
  EXPECT_EQ(p.macMicrophoneState.get(), MacMicrophoneSessionState::idle());
  EXPECT_EQ(p.phoneRemoteState.get(), PhoneRemoteSessionState::idle);
  EXPECT_TRUE(p.webRemoteState->is<lumaro_mac_remote_core::WebRemoteSessionState::Disabled>());
  EXPECT_TRUE(
      bed.model().webRemoteState().is<lumaro_mac_remote_core::WebRemoteSessionState::Disabled>());
  EXPECT_EQ(p.chromecastStatus.get(), ChromecastLinkStatus{});
  EXPECT_TRUE(std::holds_alternative<ChromecastLinkStatus::Disabled>(p.chromecastStatus->value));
  EXPECT_EQ(p.k4HCIStatus.get(), K4T4THCIStatus::disabled);
  EXPECT_EQ(p.siriRemoteAudioStatus.get(), "disabled");
  EXPECT_EQ(p.buttonGestureLearningStatus.get(), RemoteButtonGestureLearningStatus{});
  EXPECT_EQ(p.buttonGestureLearningStatus->step, RemoteButtonGestureLearningStep::idle);
  EXPECT_TRUE(p.chromecastDeclaredCapabilities->isEmpty());
  EXPECT_TRUE(p.siriDeclaredCapabilities->isEmpty());

  // The one flag that starts true.
  EXPECT_TRUE(p.macMicrophoneShortcutAvailable.get());
  for (const lumaro::Published<bool>* flag :
       {&p.isStreaming, &p.isConnected, &p.isVoiceTriggerEnabled, &p.macMicrophoneEnabled,
        &p.isPlayingTestTone, &p.isAudioOutputReady, &p.hasReceivedCurrentVoiceSamples,
        &p.isPhoneRemoteConnectionEnabled, &p.isPhoneRemoteConnected, &p.isWatchRemoteConnected,
        &p.isRecordingPlaybackPlaying, &p.isChromecastVoiceActive}) {
    EXPECT_FALSE(flag->get());
  }
  // Every collection empty, every optional absent.
  EXPECT_TRUE(p.activeRemoteButtons->empty());
  EXPECT_TRUE(p.activeChromecastControlIDs->empty());
  EXPECT_TRUE(p.connectedRemoteProfileIDs->empty());
  EXPECT_TRUE(p.remoteBatteryLevels->empty());
  EXPECT_TRUE(p.remotePowerStates->empty());
  EXPECT_TRUE(p.remoteButtonReadiness->empty());
  EXPECT_TRUE(p.remoteSystemDeviceNames->empty());
  EXPECT_TRUE(p.macMicrophoneDevices->empty());
  EXPECT_TRUE(p.transcriptRecords->empty());
  EXPECT_TRUE(p.recordingAssets->empty());
  EXPECT_TRUE(p.remoteRecoveryStates->empty());
  EXPECT_FALSE(p.buttonGestureLearningResult->has_value());
  EXPECT_FALSE(p.lastRemoteButtonPress->has_value());
  EXPECT_FALSE(p.activeVoiceSource->has_value());
  EXPECT_FALSE(p.lastMobileRemoteButtonObservation->has_value());
  EXPECT_FALSE(p.phoneRemoteInvitation->has_value());
  EXPECT_FALSE(p.voiceKeyCompatibilityWarning->has_value());
  EXPECT_FALSE(p.recordingPlaybackError->has_value());
  EXPECT_FALSE(p.recordingPlaybackAssetID->has_value());
}

// Runs `change` and expects the property to change, announced by the coordinator while the
// property still held its old value: an observer of the announcement reads the state before.
template <class T, class Change>
void expectAnnouncedBeforeStored(BridgeAppModel& model, const lumaro::Published<T>& property,
                                 Change&& change) {
  const T before = property.get();
  std::vector<std::string> events;
  auto announcement = model.objectWillChange().connect(
      [&] { events.emplace_back(property.get() == before ? "will" : "will after"); });
  auto stored = property.onDidChange([&](const T&) { events.emplace_back("stored"); });
  change();
  EXPECT_NE(property.get(), before);
  const auto first = std::find(events.begin(), events.end(), "stored");
  ASSERT_NE(first, events.end());
  ASSERT_NE(first, events.begin());
  EXPECT_EQ(*std::prev(first), "will");
}

TEST(BridgeAppModelTest, aPublishedChangeIsAnnouncedBeforeItIsStored) {
  BridgeAppModelTestbed bed;
  BridgeAppModel& model = bed.makeModel();
  const BridgeAppModelPublished& published = model.published();
  SCOPED_TRACE("companion remotes");
  expectAnnouncedBeforeStored(model, published.phoneRemoteState, [&] {
    model.setPhoneRemoteState(PhoneRemoteSessionState::unavailable);
  });
  SCOPED_TRACE("Chromecast remote");
  expectAnnouncedBeforeStored(model, published.chromecastStatus, [&] {
    model.chromecastFeature().statusChanged().emit(ChromecastLinkStatus::Connected{"Remote"});
  });
  SCOPED_TRACE("Mac microphone");
  expectAnnouncedBeforeStored(model, published.macMicrophoneState, [&] {
    bed.roles().macMicrophoneFront.showScreenshotState(MacMicrophoneSessionState::recording(),
                                                       false);
  });
  SCOPED_TRACE("audio path");
  expectAnnouncedBeforeStored(model, published.isAudioOutputReady,
                              [&] { bed.roles().audioPath.showScreenshotOutputReady(); });
}

TEST(BridgeAppModelTest, makesEachOfItsQueuesByItsLabelInOrder) {
  BridgeAppModelTestbed bed;
  // The testbed's own queue and the application's come first.
  const std::size_t madeBefore = bed.workQueues().labels().size();
  bed.makeModel();
  const std::vector<std::string> labels = bed.workQueues().labels();
  EXPECT_EQ(std::vector<std::string>(labels.begin() + static_cast<std::ptrdiff_t>(madeBefore),
                                     labels.end()),
            (std::vector<std::string>{
                "Lumaro.macMicrophone.capture", "Kestrune.transcriptArchive.operations",
                "Kestrune.recordingPlayback.diagnostics", "Kestrune.audioOutput.engine",
                "Kestrune.audioPreparation", "Kestrune.audioHardware",
                "Kestrune.recordingAssets.reload"}));
}

TEST(BridgeAppModelTest, externalActionsGoToAnInjectedSender) {
  BridgeAppModelTestbed bed;
  auto dependencies = bridgeAppModelDependencies(bed.application(), bed.workQueues().factory(),
                                                 BridgeAppModelTestbed::kBootSession);
  std::vector<ButtonAction> sent;
  dependencies.externalActionSender = [&](ButtonAction action, const auto&, const auto&, bool) {
    sent.push_back(action);
    return true;
  };
  auto assembly = std::make_unique<CoordinatorAssembly>(std::move(dependencies));
  BridgeAppModelRoles roles = assembly->roles();
  BridgeAppModel injected(std::move(assembly));
  EXPECT_TRUE(roles.buttonRoad.externalActionSender()(ButtonAction::playPause, std::nullopt,
                                                      std::nullopt, false));
  EXPECT_EQ(sent, std::vector<ButtonAction>{ButtonAction::playPause});
}

TEST(BridgeAppModelTest, theDefaultSenderReachesTheApplicationsInjector) {
  BridgeAppModelTestbed bed;
  bed.makeModel();
  constexpr std::int32_t kCodexProcess = 4242;
  bed.workspace().installApplication("com.openai.codex", "/Applications/Codex.app");
  bed.workspace().launchApplication(
      lumaro::platform::RunningApplication{kCodexProcess, "com.openai.codex", "Codex"});
  bed.workspace().activateApplication(kCodexProcess);
  lumaro::ScopedLogCapture log;

  EXPECT_TRUE(bed.roles().buttonRoad.externalActionSender()(ButtonAction::openCodex, std::nullopt,
                                                            std::nullopt, false));
  EXPECT_EQ(log.linesStartingWith("APP ACTION"),
            std::vector<std::string>{
                "APP ACTION skipped bundle=com.openai.codex reason=already_frontmost"});
  EXPECT_TRUE(bed.workspace().openRequests().empty()) << "in front already: not opened again";

  // A key action posts its press while trusted, and nothing without trust.
  bed.accessibility().setTrusted(true);
  EXPECT_TRUE(bed.roles().buttonRoad.externalActionSender()(ButtonAction::escape, std::nullopt,
                                                            std::nullopt, false));
  const std::size_t posted = bed.inputEvents().posts().size();
  EXPECT_EQ(posted, 2U);
  bed.accessibility().setTrusted(false);
  EXPECT_FALSE(bed.roles().buttonRoad.externalActionSender()(ButtonAction::escape, std::nullopt,
                                                             std::nullopt, false));
  EXPECT_EQ(bed.inputEvents().posts().size(), posted);
}

// ---- Native-key mappers ----

TEST(BridgeAppModelTest, mappersReadTheirRecoveryRecordsInFamilyOrder) {
  BridgeAppModelTestbed bed;
  bed.defaultsRecorder().clear();
  bed.makeModel();
  std::vector<std::string> recoveryReads;
  for (const std::string& operation : bed.defaultsRecorder().operations()) {
    if (operation.starts_with("read lumaro.native-key-mapping-recovery")) {
      recoveryReads.push_back(operation);
    }
  }
  EXPECT_EQ(recoveryReads,
            (std::vector<std::string>{"read " + std::string(kXiaomiRecoveryKey),
                                      "read " + std::string(kSiriRecoveryKey),
                                      "read " + std::string(kChromecastRecoveryKey)}));
  BridgeAppModelRoles roles = bed.roles();
  EXPECT_EQ(roles.buttonRoad.remoteNativeKeyMapper().family(), "xiaomi");
  EXPECT_EQ(roles.buttonRoad.siriNativeKeyMapper().family(), "siri_remote");
  EXPECT_EQ(roles.buttonRoad.chromecastNativeKeyMapper().family(), "chromecast");
}

TEST(BridgeAppModelTest, eachMapperSilencesOnlyItsOwnRemotesServices) {
  BridgeAppModelTestbed bed;
  SimHidEventSystem& hid = bed.hidEventSystem();
  const auto xiaomi = hid.addKeyboardService(0x10, 0x2717, 0x32B8);
  hid.addKeyboardService(0x11, 0x2717, 0x32B9);  // another Xiaomi product
  const auto chromecast = hid.addKeyboardService(0x20, 0x18D1, 0x9450);
  hid.addKeyboardService(0x30, 0x004C, 0x0314);  // a Siri Remote
  bed.makeModel();
  BridgeAppModelRoles roles = bed.roles();

  const auto writtenServices = [&] {
    std::set<SimHidEventSystem::ServiceHandle> services;
    for (const auto& write : hid.writes()) {
      services.insert(write.service);
    }
    hid.clearWrites();
    return services;
  };
  EXPECT_TRUE(roles.buttonRoad.remoteNativeKeyMapper().prepare({}));
  EXPECT_EQ(writtenServices(), std::set<SimHidEventSystem::ServiceHandle>{xiaomi});
  EXPECT_TRUE(roles.buttonRoad.chromecastNativeKeyMapper().prepare({hidUsageCode(0x07, 0x3E)}));
  EXPECT_EQ(writtenServices(), std::set<SimHidEventSystem::ServiceHandle>{chromecast});
  // The Siri Remote's product set is empty: it matches no service, its own included.
  roles.buttonRoad.siriNativeKeyMapper().prepare({hidUsageCode(0x07, 0x3E)});
  EXPECT_TRUE(writtenServices().empty());
}

TEST(BridgeAppModelTest, aSameBootRecordWithoutSourcesAddsTheLegacyKeys) {
  for (const std::string_view key : {kSiriRecoveryKey, kChromecastRecoveryKey}) {
    SCOPED_TRACE(std::string(key));
    BridgeAppModelTestbed bed;
    storeRecord(bed.defaults(), key, {BridgeAppModelTestbed::kBootSession, kCrashedOriginals, {}});
    bed.makeModel();
    BridgeAppModelRoles roles = bed.roles();
    RemoteNativeKeyMapper& mapper = key == kSiriRecoveryKey
                                        ? roles.buttonRoad.siriNativeKeyMapper()
                                        : roles.buttonRoad.chromecastNativeKeyMapper();
    EXPECT_EQ(mapper.sources(), kLegacySources);
    EXPECT_EQ(mapper.originals(), kCrashedOriginals);
    EXPECT_TRUE(mapper.recoveryAvailable());
  }
}

TEST(BridgeAppModelTest, aSameBootRecordWithSourcesAddsThoseToTheMappersOwn) {
  BridgeAppModelTestbed bed;
  const std::uint64_t f5 = hidUsageCode(0x07, 0x3E);
  storeRecord(bed.defaults(), kXiaomiRecoveryKey,
              {BridgeAppModelTestbed::kBootSession, kCrashedOriginals, std::vector{f5}});
  bed.makeModel();
  RemoteNativeKeyMapper& mapper = bed.roles().buttonRoad.remoteNativeKeyMapper();
  std::set<std::uint64_t> expected;
  for (const HIDUsageMapping& mapping : RemoteNativeKeyMapper::mappings()) {
    expected.insert(mapping.source);
  }
  expected.insert(f5);
  EXPECT_EQ(mapper.sources(), expected);
  EXPECT_EQ(mapper.originals(), kCrashedOriginals);
}

TEST(BridgeAppModelTest, aRecordOfAnotherBootOrWithNoReadableBootIsIgnoredAndKept) {
  struct Case {
    const char* name;
    std::optional<std::string> currentBoot;
  };
  for (const Case& c : {Case{"another boot", std::string("boot-session-next")},
                        Case{"boot unreadable", std::nullopt}}) {
    SCOPED_TRACE(c.name);
    BridgeAppModelTestbed bed;
    storeRecord(bed.defaults(), kChromecastRecoveryKey,
                {BridgeAppModelTestbed::kBootSession, kCrashedOriginals, {}});
    const auto stored = bed.defaults().data(kChromecastRecoveryKey);
    bed.makeModel(c.currentBoot);
    RemoteNativeKeyMapper& mapper = bed.roles().buttonRoad.chromecastNativeKeyMapper();
    EXPECT_TRUE(mapper.sources().empty());
    EXPECT_TRUE(mapper.originals().empty());
    EXPECT_TRUE(mapper.recoveryAvailable());
    EXPECT_EQ(bed.defaults().data(kChromecastRecoveryKey), stored);
  }
}

TEST(BridgeAppModelTest, anUndecodableRecordDisablesRecoveryQuietlyAndStaysStored) {
  BridgeAppModelTestbed bed;
  const lumaro::Bytes garbled = {'{', '"', 'b', 'o', 'o', 't'};
  bed.defaults().set(kSiriRecoveryKey, garbled);
  lumaro::ScopedLogCapture log;
  bed.makeModel();
  BridgeAppModelRoles roles = bed.roles();
  EXPECT_FALSE(roles.buttonRoad.siriNativeKeyMapper().recoveryAvailable());
  EXPECT_TRUE(roles.buttonRoad.remoteNativeKeyMapper().recoveryAvailable());
  EXPECT_TRUE(roles.buttonRoad.chromecastNativeKeyMapper().recoveryAvailable());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(bed.defaults().data(kSiriRecoveryKey), garbled);
}

// ---- Members of roles still to come ----

TEST(BridgeAppModelTest, membersOfRolesStillToComeAnswerEachCompletionOnce) {
  BridgeAppModelTestbed bed;
  bed.makeModel();
  CompanionRemotes& model = bed.roles().companionRemotes;
  std::vector<bool> approvals;
  model.requestPhoneApproval("Phone", "1234", std::nullopt, 1,
                             [&](bool allowed) { approvals.push_back(allowed); });
  model.requestWebApproval("Browser", "5678", [&](bool allowed) { approvals.push_back(allowed); });
  // The requests answer on the main queue.
  EXPECT_TRUE(approvals.empty());
  bed.mainQueue().runDue();
  EXPECT_EQ(approvals, (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace kestrune
