// The companion remotes as the coordinator fronts them on the simulated host: the voice road of
// the phone, the watch and the web remote and the release of the output, the gate of the nearby
// servers and the endpoints' callbacks, which control source is connected, and the companion
// buttons with their titles.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/Uuid.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/companion/NearbyRemoteLifecycle.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/diagnostics/LogSegmentFiles.h"
#include "Kestrune/keyboard/CustomKeyboardShortcut.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/localization/LocalizedMessage.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/ButtonRecords.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/bluetooth_remotes/BluetoothRemotes.h"
#include "Kestrune/model/chromecast_remote/ChromecastRemote.h"
#include "Kestrune/model/companion_remotes/CompanionRemotes.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/ChromecastVoiceState.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/SiriRemoteState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/ConfiguredButtonAction.h"
#include "Kestrune/remote_buttons/CustomApplicationProfile.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/settings/MacroFeatureIntegration.h"
#include "Kestrune/siri_remote/SiriRemoteDeviceIdentity.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "Kestrune/voice_session/VoiceTargetActivityMonitor.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "LumaroMacRemoteCore/RemoteEndpointListeners.h"
#include "LumaroMacRemoteCore/WebRemoteSessionState.h"
#include "tests/support/PlainTextLog.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

namespace core = lumaro_mac_remote_core;
using Lines = std::vector<std::string>;
using core::RemoteVoiceStartResult;

class BridgeAppModelCompanionTest : public ::testing::Test {
 public:
  BridgeAppModelCompanionTest() { bed.makeModel(); }

  BridgeAppModelTestPeer peer() { return bed.peer(); }
  VoiceRoad& voiceRoad() { return bed.roles().voiceRoad; }
  CompanionRemotes& companions() { return bed.roles().companionRemotes; }
  MobileVoiceLifecycleState& lifecycle() { return peer().companion().mobileVoiceLifecycle; }
  void runMainQueue() {
    for (int round = 0; round < 4; ++round) {
      bed.workQueues().runDue();
      bed.mainQueue().runDue();
    }
  }
  // Starts the coordinator with the phone remote allowed and the nearby servers running.
  void runNearbyServers() {
    companions().enablePhoneRemoteConnection();
    bed.model().startIfNeeded();
    companions().updateNearbyRemoteLifecycle("phone_connection_changed");
    runMainQueue();
  }
  // Keeps every drain of the output waiting: a configured output whose player holds a batch.
  void holdTheDrains() {
    bool configured = false;
    bed.roles().audioPath.output().configureAsync("Dunsalo2ch_UID",
                                                  [&](bool ready) { configured = ready; });
    runMainQueue();
    ASSERT_TRUE(configured);
    bed.audioOutputEngines().stallPlayback(true);
    ASSERT_TRUE(bed.roles().audioPath.output().enqueue(std::vector<std::int16_t>(320, 1), 0));
  }
  Lines publicEvents(std::string_view component) { return bed.publicEvents(component); }
  // A companion voice that runs as its own start leaves it, the lines it logged cleared.
  void startVoice(MobileVoiceSource source) {
    bed.accessibility().setTrusted(true);
    ASSERT_EQ(voiceRoad().startPhoneVoice(source), RemoteVoiceStartResult::started);
    log.clear();
  }

  test::BridgeAppModelTestbed bed;
  lumaro::ScopedLogCapture log;
};

// ---- Voice road ----

TEST_F(BridgeAppModelCompanionTest, aSecondStopOfOnePhoneSessionIsIgnored) {
  holdTheDrains();
  startVoice(MobileVoiceSource::nearbyPhone);
  voiceRoad().stopPhoneVoice(MobileVoiceSource::nearbyPhone, "voice_stop");
  ASSERT_EQ(lifecycle().stoppingSource, MobileVoiceSource::nearbyPhone);
  const std::uint64_t generation = lifecycle().stopGeneration;

  voiceRoad().stopPhoneVoice(MobileVoiceSource::nearbyPhone, "voice_stop");

  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE"),
            (Lines{"MOBILE VOICE audio_summary source=iphone reason=voice_stop batches=0 samples=0 "
                   "nonzero=0 peak=0 rms=0 enqueue_failures=0 source_mismatches=0 "
                   "pending_buffers=1",
                   "MOBILE VOICE stop_ignored reason=already_stopping source=iphone"}));
  EXPECT_EQ(lifecycle().stopGeneration, generation);
}

TEST_F(BridgeAppModelCompanionTest, aStartDuringTheStopWaitsAndAStopBeforeThenAnswersIt) {
  holdTheDrains();
  startVoice(MobileVoiceSource::nearbyPhone);
  voiceRoad().stopPhoneVoice(MobileVoiceSource::nearbyPhone, "voice_stop");
  std::vector<RemoteVoiceStartResult> answers;
  voiceRoad().requestPhoneVoiceStart(MobileVoiceSource::nearbyPhone,
                                     [&](RemoteVoiceStartResult r) { answers.push_back(r); });
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(lifecycle().pendingRestartSource, MobileVoiceSource::nearbyPhone);

  // One restart waits at a time: a further start is busy.
  std::vector<RemoteVoiceStartResult> further;
  voiceRoad().requestPhoneVoiceStart(MobileVoiceSource::nearbyPhone,
                                     [&](RemoteVoiceStartResult r) { further.push_back(r); });
  EXPECT_EQ(further, std::vector{RemoteVoiceStartResult::busy});

  voiceRoad().stopPhoneVoice(MobileVoiceSource::nearbyPhone, "voice_stop");

  EXPECT_EQ(answers, std::vector{RemoteVoiceStartResult::unavailable});
  EXPECT_FALSE(peer().companion().pendingMobileVoiceRestart.isWaiting());
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE"),
            (Lines{"MOBILE VOICE audio_summary source=iphone reason=voice_stop batches=0 samples=0 "
                   "nonzero=0 peak=0 rms=0 enqueue_failures=0 source_mismatches=0 "
                   "pending_buffers=1",
                   "MOBILE VOICE restart_deferred source=iphone",
                   "MOBILE VOICE start_rejected reason=busy requested=iphone active=iphone "
                   "stopping=iphone",
                   "MOBILE VOICE restart_cancelled source=iphone reason=stop_before_ready",
                   "MOBILE VOICE stop_ignored reason=already_stopping source=iphone"}));
}

TEST_F(BridgeAppModelCompanionTest, aStartIsBusyWhileTheMacMicrophoneOrAnotherSourceWorks) {
  std::vector<RemoteVoiceStartResult> answers;
  const auto record = [&](RemoteVoiceStartResult r) { answers.push_back(r); };
  bed.roles().macMicrophoneFront.showScreenshotState(MacMicrophoneSessionState::recording(), false);
  voiceRoad().requestPhoneVoiceStart(MobileVoiceSource::web, record);
  EXPECT_TRUE(log.lines().empty()) << "refused without a line";

  bed.roles().macMicrophoneFront.showScreenshotState(MacMicrophoneSessionState::idle(), false);
  startVoice(MobileVoiceSource::nearbyWatch);
  voiceRoad().requestPhoneVoiceStart(MobileVoiceSource::nearbyPhone, record);

  EXPECT_EQ(answers, (std::vector{RemoteVoiceStartResult::busy, RemoteVoiceStartResult::busy}));
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE"),
            Lines{"MOBILE VOICE start_rejected reason=busy requested=iphone active=watch "
                  "stopping=none"});
}

TEST_F(BridgeAppModelCompanionTest, aWatchStopCancelsTheNoAudioTimerEvenWhenIgnored) {
  bool fired = false;
  peer().companion().mobileVoiceNoAudioRecoveryTimer.replace(
      bed.mainQueue().postAfter(std::chrono::seconds(2), [&] { fired = true; }));

  voiceRoad().stopPhoneVoice(MobileVoiceSource::nearbyWatch, "voice_stop");
  bed.mainQueue().advance(std::chrono::seconds(3));
  bed.mainQueue().runDue();

  EXPECT_FALSE(fired);
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE"),
            Lines{"MOBILE VOICE stop_ignored requested=watch active=none"});
}

TEST_F(BridgeAppModelCompanionTest, aStopWithoutASessionIsRecordedAsAPublicEvent) {
  voiceRoad().stopPhoneVoice(MobileVoiceSource::nearbyPhone, "voice_stop");

  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE"),
            Lines{"MOBILE VOICE stop_ignored requested=iphone active=none"});
  const Lines events = publicEvents("voice");
  ASSERT_EQ(events.size(), 1U);
  for (const char* field : {"action=session", "phase=rejected", "result=inactive",
                            "reason=stop_without_active_session", "source=iphone"}) {
    EXPECT_NE(events[0].find(field), std::string::npos) << events[0];
  }
}

TEST_F(BridgeAppModelCompanionTest, aStopWhileTheStartWaitsForTheOutputIsHeldOrAbandonsIt) {
  CompanionVoiceState& companion = peer().companion();
  peer().preroll().arm(VoicePreroll::Road::companion, MobileVoiceSource::web);
  startVoice(MobileVoiceSource::web);
  voiceRoad().stopPhoneVoice(MobileVoiceSource::web, "voice_stop");
  EXPECT_TRUE(peer().preroll().waitsFor(VoicePreroll::Road::companion, MobileVoiceSource::web));
  EXPECT_FALSE(lifecycle().stoppingSource) << "the waiting start runs the stop";

  // A start no longer active is abandoned.
  lifecycle().activeSource.reset();
  companion.mobileVoiceAudioReceivedBatchCount = 3;
  voiceRoad().stopPhoneVoice(MobileVoiceSource::web, "voice_stop");
  EXPECT_FALSE(peer().preroll().waits(VoicePreroll::Road::companion));
  EXPECT_EQ(companion.mobileVoiceAudioReceivedBatchCount, 0);
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE"),
            (Lines{"MOBILE VOICE stop_deferred_until_audio_ready source=web",
                   "MOBILE VOICE stop_ignored reason=start_pending_audio_configuration "
                   "source=web"}));
}

TEST_F(BridgeAppModelCompanionTest,
       audioFromAnotherSourceIsDroppedAndLoggedFirstAndEveryTwentieth) {
  startVoice(MobileVoiceSource::nearbyPhone);
  const std::vector<std::int16_t> batch(160, 7);
  for (int i = 0; i < 21; ++i) {
    voiceRoad().receivePhoneAudio(batch, MobileVoiceSource::nearbyWatch);
  }
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE"),
            (Lines{"MOBILE VOICE audio_dropped reason=source_mismatch requested=watch "
                   "active=iphone count=1",
                   "MOBILE VOICE audio_dropped reason=source_mismatch requested=watch "
                   "active=iphone count=20"}));
  EXPECT_EQ(peer().companion().mobileVoiceAudioReceivedBatchCount, 0);
  EXPECT_FALSE(peer().model().published().hasReceivedCurrentVoiceSamples.get());
}

TEST_F(BridgeAppModelCompanionTest, audioOfTheActiveSourceIsBufferedOrPlayedWithRunningTotals) {
  CompanionVoiceState& companion = peer().companion();
  startVoice(MobileVoiceSource::nearbyPhone);
  peer().preroll().arm(VoicePreroll::Road::companion, MobileVoiceSource::nearbyPhone);
  voiceRoad().receivePhoneAudio(std::vector<std::int16_t>(100, 1), MobileVoiceSource::nearbyPhone);
  voiceRoad().receivePhoneAudio(std::vector<std::int16_t>(60, 1), MobileVoiceSource::nearbyPhone);
  EXPECT_EQ(peer().preroll().heldSampleCount(VoicePreroll::Road::companion), 160U);

  // Once the output is meant to be ready, batches go to it; this one refuses them.
  peer().preroll().cancel(VoicePreroll::Road::companion, "test");
  peer().voiceKey().voiceAudioDeliveryDiagnostic.generation = 4;
  voiceRoad().receivePhoneAudio(std::vector<std::int16_t>{0, 300, -400, 0},
                                MobileVoiceSource::nearbyPhone);

  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE audio"),
            (Lines{"MOBILE VOICE audio buffered_during_configuration source=iphone samples=100 "
                   "total=100",
                   "MOBILE VOICE audio buffered_during_configuration source=iphone samples=60 "
                   "total=160",
                   "MOBILE VOICE audio source=iphone batches=1 samples=4 nonzero=2 peak=400 "
                   "rms=250 accepted=false enqueue_failures=1 pending_buffers=0"}));
  EXPECT_EQ(companion.mobileVoiceAudioReceivedBatchCount, 3);
  EXPECT_TRUE(peer().model().published().hasReceivedCurrentVoiceSamples.get());
  EXPECT_EQ(voiceRoad().voiceAudioDeliveryDiagnostic().enqueueFailures, 1);
}

TEST_F(BridgeAppModelCompanionTest, aReleaseWithNoDeviceAndNothingQueuedNeedsNoDrain) {
  // Ready is shown while no device was configured.
  bed.roles().audioPath.showScreenshotOutputReady();
  bed.roles().audioPath.releaseVirtualAudioOutputIfUnused("mobile_voice_stopped", false);
  EXPECT_FALSE(peer().model().published().isAudioOutputReady.get());
  EXPECT_EQ(peer().model().published().testToneStatus.get().key,
            "audio.output.none_or_unavailable");
  EXPECT_FALSE(bed.roles().audioPath.pendingVirtualAudioRelease());
  EXPECT_TRUE(log.linesStartingWith("AUDIO RELEASE").empty());
}

TEST_F(BridgeAppModelCompanionTest, aSecondReleaseWhileOneDrainsDoesNothing) {
  bool configured = false;
  bed.roles().audioPath.output().configureAsync("Dunsalo2ch_UID",
                                                [&](bool ready) { configured = ready; });
  runMainQueue();
  ASSERT_TRUE(configured);
  bed.audioOutputEngines().stallPlayback(true);
  ASSERT_TRUE(bed.roles().audioPath.output().enqueue(std::vector<std::int16_t>(320, 1), 1));

  bed.roles().audioPath.releaseVirtualAudioOutputIfUnused("mobile_voice_stopped", false);
  bed.roles().audioPath.releaseVirtualAudioOutputIfUnused("idle_timeout", true);

  const Lines lines = log.linesStartingWith("AUDIO RELEASE");
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_TRUE(
      lines[0].starts_with("AUDIO RELEASE requested reason=mobile_voice_stopped "
                           "generation=1 system_suspended=false pending_buffers=1 "
                           "state={engine_running="))
      << lines[0];
  EXPECT_EQ(bed.roles().audioPath.virtualAudioReleaseGeneration(), 1U);
  EXPECT_EQ(bed.roles().audioPath.pendingVirtualAudioRelease()->second, "mobile_voice_stopped");
}

TEST_F(BridgeAppModelCompanionTest, aTargetChangeDuringPhoneVoiceBeginsThePhoneStop) {
  startVoice(MobileVoiceSource::nearbyPhone);
  peer().handleVoiceTargetInterruption(VoiceTargetActivityInterruption::targetChanged);
  // Nothing is queued in the output: the drain ends at once.
  EXPECT_EQ(log.linesStartingWith("MOBILE VOICE"),
            (Lines{"MOBILE VOICE target_interrupted source=iphone reason=target_changed",
                   "MOBILE VOICE audio_summary source=iphone reason=target_target_changed "
                   "batches=0 samples=0 nonzero=0 peak=0 rms=0 enqueue_failures=0 "
                   "source_mismatches=0 pending_buffers=0",
                   "MOBILE VOICE playback_stop phase=completed source=iphone completion=normal",
                   "MOBILE VOICE stopped source=iphone"}));
  EXPECT_FALSE(voiceRoad().mobileVoiceActive());
}

// ---- Connections ----

TEST_F(BridgeAppModelCompanionTest, theWebRemoteIsRefusedWithoutStartingTheRelay) {
  // Every state published: the role's own, and each one the relay client reports.
  int stateReports = 0;
  const lumaro::Subscription reports = bed.model().published().webRemoteState.onDidChange(
      [&](const core::WebRemoteSessionState&) { ++stateReports; });
  bed.model().enableWebRemoteConnection();
  EXPECT_EQ(stateReports, 1) << "the role's refusal alone: the relay is not started";
  EXPECT_TRUE(bed.model().webRemoteState().is<core::WebRemoteSessionState::Unavailable>());
  EXPECT_EQ(log.linesStartingWith("WEB REMOTE"),
            Lines{"WEB REMOTE phase=rejected reason=backend_not_included"});
  EXPECT_EQ(bed.model().webRemoteServiceEnvironment(), "local");

  bed.model().disableWebRemoteConnection();
  EXPECT_EQ(stateReports, 3) << "the stopped client reports itself disabled, then the role";
  EXPECT_TRUE(bed.model().webRemoteState().is<core::WebRemoteSessionState::Disabled>());
  EXPECT_EQ(companions().webRemoteSessionGeneration(), 1U);
}

TEST_F(BridgeAppModelCompanionTest, theNearbyServersRunWhileStartedAndAllowed) {
  companions().updateNearbyRemoteLifecycle("phone_connection_changed");
  EXPECT_TRUE(log.linesStartingWith("NEARBY REMOTE").empty()) << "not started";

  runNearbyServers();
  const Lines started = log.linesStartingWith("NEARBY REMOTE lifecycle");
  ASSERT_EQ(started.size(), 1U);
  EXPECT_NE(started[0].find("result=start_requested reason=phone_connection_changed"),
            std::string::npos);
  EXPECT_EQ(log.linesStartingWith("PHONE REMOTE"), Lines{"PHONE REMOTE unavailable_public_build"});
  EXPECT_EQ(log.linesStartingWith("WATCH BLE"), Lines{"WATCH BLE unavailable_public_build"});

  bed.model().stop();
  const Lines all = log.linesStartingWith("NEARBY REMOTE lifecycle");
  ASSERT_EQ(all.size(), 2U);
  EXPECT_NE(all[1].find("result=stop_requested reason=app_stop"), std::string::npos) << all[1];
}

TEST_F(BridgeAppModelCompanionTest, aPendingNearbyStartKeepsTheServersThroughASleep) {
  runNearbyServers();
  log.clear();
  peer().preroll().arm(VoicePreroll::Road::companion, MobileVoiceSource::nearbyWatch);
  companions().nearbyRemoteLifecycle().systemWillSleep();
  companions().updateNearbyRemoteLifecycle("system_will_sleep");
  EXPECT_TRUE(log.linesStartingWith("NEARBY REMOTE").empty());

  peer().preroll().cancel(VoicePreroll::Road::companion, "test");
  companions().updateNearbyRemoteLifecycle("system_will_sleep");
  const Lines lines = log.linesStartingWith("NEARBY REMOTE lifecycle");
  ASSERT_EQ(lines.size(), 1U);
  EXPECT_NE(lines[0].find("result=stop_requested"), std::string::npos);
  EXPECT_NE(lines[0].find("system_sleeping=true"), std::string::npos);
}

TEST_F(BridgeAppModelCompanionTest, aConnectionReportIssuedBeforeAStopIsDropped) {
  runNearbyServers();
  companions().phoneRemoteListener().connectionStateChanged(true);
  bed.model().disablePhoneRemoteConnection();
  runMainQueue();

  EXPECT_FALSE(peer().model().published().isPhoneRemoteConnected.get());
  const Lines dropped = log.linesStartingWith("NEARBY REMOTE callback");
  ASSERT_FALSE(dropped.empty());
  EXPECT_NE(dropped.back().find("phase=ignored result=ignored reason=stale_generation"),
            std::string::npos);
}

TEST_F(BridgeAppModelCompanionTest, disablingThePhoneRemoteTwiceLogsOnce) {
  runNearbyServers();
  companions().watchRemoteListener().connectionStateChanged(true);
  runMainQueue();
  ASSERT_TRUE(peer().model().published().isWatchRemoteConnected.get());
  log.clear();
  bed.model().disablePhoneRemoteConnection();
  bed.model().disablePhoneRemoteConnection();
  EXPECT_EQ(log.linesStartingWith("PHONE REMOTE"), Lines{"PHONE REMOTE disabled_by_user"});
  EXPECT_FALSE(peer().model().published().isWatchRemoteConnected.get());
}

TEST_F(BridgeAppModelCompanionTest, stoppingTheServersEndsWatchVoiceAndResetsNearbyGestures) {
  runNearbyServers();
  holdTheDrains();
  // A phone's and a browser's OK each wait for a second click.
  bed.application().macroFeature().isEditorActive = false;
  ConfiguredButtonAction escape;
  escape.action = ButtonAction::escape;
  bed.settings().profiles().setBaseBinding(escape, RemoteButton::ok, ButtonTrigger::doubleClick,
                                           std::nullopt);
  for (const UsageEventSource source :
       {UsageEventSource::nearbyPhone, UsageEventSource::webRemote}) {
    companions().handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::press, source, {});
    companions().handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::release, source, {});
    ASSERT_TRUE(companions().hasPendingGestures(source));
  }
  startVoice(MobileVoiceSource::nearbyWatch);

  bed.model().disablePhoneRemoteConnection();

  EXPECT_EQ(lifecycle().stoppingSource, MobileVoiceSource::nearbyWatch);
  EXPECT_FALSE(companions().hasPendingGestures(UsageEventSource::nearbyPhone));
  EXPECT_TRUE(companions().hasPendingGestures(UsageEventSource::webRemote));
}

TEST_F(BridgeAppModelCompanionTest, everyCompanionButtonCallbackIsAnsweredOnce) {
  std::vector<bool> answers;
  const auto record = [&](bool answer) { answers.push_back(answer); };
  // A value outside the named buttons has no counterpart.
  companions().phoneRemoteListener().command(static_cast<core::RemoteButton>(42), record);
  EXPECT_EQ(answers, std::vector{false});

  // The gate is not running: the command is ignored.
  companions().phoneRemoteListener().command(core::RemoteButton::ok, record);
  runMainQueue();
  EXPECT_EQ(answers, (std::vector{false, false}));
  EXPECT_FALSE(peer().model().published().lastMobileRemoteButtonObservation.get());

  std::vector<RemoteVoiceStartResult> starts;
  companions().watchRemoteListener().voiceStartRequested(
      [&](RemoteVoiceStartResult r) { starts.push_back(r); });
  runMainQueue();
  EXPECT_EQ(starts, std::vector{RemoteVoiceStartResult::unavailable});
}

TEST_F(BridgeAppModelCompanionTest, theWatchsButtonsCountUnderTheNearbyPhone) {
  runNearbyServers();
  std::vector<bool> answers;
  companions().watchRemoteListener().buttonEvent(core::RemoteButton::menu,
                                                 core::RemoteButtonPhase::press,
                                                 [&](bool answer) { answers.push_back(answer); });
  runMainQueue();
  ASSERT_EQ(answers.size(), 1U);
  EXPECT_EQ(peer().model().published().lastMobileRemoteButtonObservation.get(),
            (MobileRemoteButtonObservation{UsageEventSource::nearbyPhone, RemoteButton::menu}));

  companions().webRemoteListener().command(core::RemoteButton::tv,
                                           [&](bool a) { answers.push_back(a); });
  runMainQueue();
  EXPECT_EQ(answers.size(), 2U);
  EXPECT_EQ(peer().model().published().lastMobileRemoteButtonObservation.get(),
            (MobileRemoteButtonObservation{UsageEventSource::webRemote, RemoteButton::tv}));
}

TEST_F(BridgeAppModelCompanionTest, anIdentityIsTrustedOnceItsFingerprintIs) {
  core::PhoneRemoteListener& phone = companions().phoneRemoteListener();
  EXPECT_FALSE(phone.isIdentityTrusted("SHA256:abc"));
  bed.settings().preferences().trustedPhoneIdentityFingerprints =
      std::set<std::string>{"SHA256:abc"};
  EXPECT_TRUE(phone.isIdentityTrusted("SHA256:abc"));
  EXPECT_TRUE(companions().watchRemoteListener().isIdentityTrusted("SHA256:abc"));
}

TEST_F(BridgeAppModelCompanionTest, anApprovalOfAnOldGenerationOrWhileDisabledIsRefused) {
  std::vector<bool> answers;
  companions().requestPhoneApproval("Phone", "1234", std::nullopt, 0,
                                    [&](bool answer) { answers.push_back(answer); });
  runMainQueue();
  EXPECT_EQ(answers, std::vector{false});
  EXPECT_TRUE(bed.alerts().shown().empty());
}

// ---- Control sources ----

TEST_F(BridgeAppModelCompanionTest, aControlSourceIsConnectedByItsOwnState) {
  const lumaro::Uuid xiaomi = lumaro::Uuid::parse("11111111-1111-4111-8111-111111111111").value();
  const lumaro::Uuid chromecast =
      lumaro::Uuid::parse("22222222-2222-4222-8222-222222222222").value();
  const lumaro::Uuid deleted = lumaro::Uuid::parse("33333333-3333-4333-8333-333333333333").value();
  RemoteDeviceProfile xiaomiProfile;
  xiaomiProfile.id = xiaomi;
  xiaomiProfile.model = XiaomiRemoteModel::unknown;
  RemoteDeviceProfile chromecastProfile;
  chromecastProfile.id = chromecast;
  chromecastProfile.model = XiaomiRemoteModel::chromecastVoiceRemote;
  bed.settings().profiles().remoteDeviceProfiles = std::vector{xiaomiProfile, chromecastProfile};
  BridgeAppModel& model = bed.model();
  using S = OnboardingControlSource;

  bed.roles().bluetoothRemotes.showScreenshotConnectedProfiles(std::set{chromecast, deleted});
  EXPECT_FALSE(model.isOnboardingControlSourceConnected(S::xiaomiRemote));
  EXPECT_FALSE(model.isOnboardingControlSourceConnected(S::chromecastRemote));
  ASSERT_EQ(bed.roles().chromecastRemote.ensureProfile(), chromecast);
  EXPECT_TRUE(model.isOnboardingControlSourceConnected(S::chromecastRemote));
  bed.roles().bluetoothRemotes.showScreenshotConnectedProfiles(std::set{xiaomi});
  EXPECT_TRUE(model.isOnboardingControlSourceConnected(S::xiaomiRemote)) << "model unknown counts";

  EXPECT_FALSE(model.isOnboardingControlSourceConnected(S::siriRemote));
  EXPECT_FALSE(model.isOnboardingControlSourceConnected(S::appleCompanion));
  // The running watch server reports its peer; the report reaches the role on the main queue.
  runNearbyServers();
  companions().watchRemoteListener().connectionStateChanged(true);
  runMainQueue();
  EXPECT_TRUE(model.isOnboardingControlSourceConnected(S::appleCompanion));
  model.enableWebRemoteConnection();
  EXPECT_FALSE(model.isOnboardingControlSourceConnected(S::webRemote));
  model.setWebRemoteState(core::WebRemoteSessionState{core::WebRemoteSessionState::Connected{}});
  EXPECT_TRUE(model.isOnboardingControlSourceConnected(S::webRemote));
  EXPECT_FALSE(model.isOnboardingControlSourceConnected(S::unselected));
}

TEST_F(BridgeAppModelCompanionTest, thePhysicalVoiceSourceFollowsTheVoiceFlags) {
  struct Case {
    const char* name;
    std::function<void(BridgeAppModelTestPeer&)> arrange;
    std::optional<OnboardingControlSource> expected;
  };
  const Case cases[] = {
      {"nothing", [](auto&) {}, std::nullopt},
      {"companion voice",
       [](auto& p) { p.companion().mobileVoiceLifecycle.activeSource = MobileVoiceSource::web; },
       std::nullopt},
      {"Xiaomi voice", [](auto& p) { p.voiceKey().bluetoothVoiceActive = true; },
       OnboardingControlSource::xiaomiRemote},
      {"Siri Remote stop draining", [](auto& p) { p.siriRemote().appleRemoteVoiceStopping = true; },
       OnboardingControlSource::siriRemote},
      {"Chromecast stop draining", [](auto& p) { p.chromecast().chromecastVoiceStopping = true; },
       OnboardingControlSource::chromecastRemote},
  };
  for (const Case& c : cases) {
    test::BridgeAppModelTestbed caseBed;
    BridgeAppModel& model = caseBed.makeModel();
    BridgeAppModelTestPeer casePeer = caseBed.peer();
    c.arrange(casePeer);
    EXPECT_EQ(model.activePhysicalVoiceControlSource(), c.expected) << c.name;
  }
}

TEST_F(BridgeAppModelCompanionTest, aSiriRemoteStreamingOrStoppingVoiceIsNotActivatedAgain) {
  peer().siriRemote().appleRemoteVoiceDevices.insert(SiriRemoteDeviceIdentity{});
  bed.model().activateSiriRemoteFromCard();
  peer().siriRemote().appleRemoteVoiceDevices.clear();
  peer().siriRemote().appleRemoteVoiceStopping = true;
  bed.model().activateSiriRemoteFromCard();
  EXPECT_FALSE(peer().model().published().isStreaming.get());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(bed.alerts().shown().empty());
}

// ---- Buttons and titles ----

TEST_F(BridgeAppModelCompanionTest, theOnboardingControlsStepConsumesCompanionButtons) {
  bed.settings().onboarding().onboardingStep = OnboardingStep::controls;
  bed.settings().onboarding().onboardingControlSource = OnboardingControlSource::appleCompanion;
  EXPECT_TRUE(
      companions().performPhoneCommand(RemoteButton::ok, UsageEventSource::nearbyPhone, {}));
  EXPECT_TRUE(companions().handleMobileButtonEvent(RemoteButton::ok, RemoteButtonPhase::release,
                                                   UsageEventSource::nearbyPhone, "watch"));
  EXPECT_EQ(log.lines(), Lines{"ONBOARDING CONTROLS button=ok source=nearby_phone "
                               "action=suppressed"});
  EXPECT_FALSE(companions().hasPendingGestures(UsageEventSource::nearbyPhone));
}

TEST_F(BridgeAppModelCompanionTest, aPressWaitsInTheRecognizerOnlyForAnEnabledGesture) {
  bed.application().macroFeature().isEditorActive = false;
  companions().handleMobileButtonEvent(RemoteButton::up, RemoteButtonPhase::press,
                                       UsageEventSource::webRemote, {});
  EXPECT_FALSE(companions().hasPendingGestures(UsageEventSource::webRemote))
      << "single click at once";

  ConfiguredButtonAction escape;
  escape.action = ButtonAction::escape;
  bed.settings().profiles().setBaseBinding(escape, RemoteButton::up, ButtonTrigger::longPress,
                                           std::nullopt);
  companions().handleMobileButtonEvent(RemoteButton::up, RemoteButtonPhase::press,
                                       UsageEventSource::webRemote, {});
  EXPECT_TRUE(companions().hasPendingGestures(UsageEventSource::webRemote));

  companions().resetMobileButtonGestures(UsageEventSource::nearbyPhone, {});
  EXPECT_TRUE(companions().hasPendingGestures(UsageEventSource::webRemote))
      << "another source's reset";
}

TEST_F(BridgeAppModelCompanionTest, buttonTitlesNameWhatDiffersFromTheDefaults) {
  const auto& defaults = ProfileBindingStore::defaultBindings();
  std::map<RemoteButton, ButtonAction> bindings(defaults.begin(), defaults.end());
  const lumaro::Uuid editor = lumaro::Uuid::parse("44444444-4444-4444-8444-444444444444").value();
  const lumaro::Uuid gone = lumaro::Uuid::parse("55555555-5555-4555-8555-555555555555").value();
  bindings[RemoteButton::up] = ButtonAction::openCustomApplication;
  bindings[RemoteButton::down] = ButtonAction::openCustomApplication;
  CustomApplicationProfile profile;
  profile.id = editor;
  // "E" with a combining acute accent is one character of the ten.
  profile.displayName =
      "E\xCC\x81"
      "diteur de texte";
  LocalizationStore& texts = bed.application().localization();

  bed.model().updatePhoneRemoteButtonTitles(
      bindings, {}, {{RemoteButton::up, editor}, {RemoteButton::down, gone}}, {profile}, texts);

  const auto& titles = companions().remoteButtonTitles();
  EXPECT_EQ(titles.at("up"),
            "E\xCC\x81"
            "diteur de");
  EXPECT_EQ(titles.at("down"),
            displayName(ButtonAction::openCustomApplication, texts).substr(0, 10));
  for (const auto& [button, action] : defaults) {
    if (button != RemoteButton::up && button != RemoteButton::down) {
      EXPECT_FALSE(titles.contains(std::string(lumaro::toRaw(button)))) << lumaro::toRaw(button);
    }
  }
  for (const RemoteButton button : lumaro::allCases<RemoteButton>()) {
    if (!defaults.contains(button)) {
      EXPECT_EQ(titles.at(std::string(lumaro::toRaw(button))),
                displayName(ButtonAction::disabled, texts).substr(0, 10))
          << "unbound " << lumaro::toRaw(button);
    }
  }
}

}  // namespace
}  // namespace kestrune
