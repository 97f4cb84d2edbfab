// The voice key and the one voice session on the simulated host: the key each mode posts, the
// latch shared by several sources, the waiting modifier press and its failures, the forced Fn
// release, the session's identity, links and end, and the warnings of a long session on
// virtual time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/bluetooth_bridge/ATVVAudioDiagnostics.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/VoiceSessionTiming.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/model/voice_road/ChromecastVoiceState.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding/VoiceAudioDelivery.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/voice_session/UsageEventSource.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/events/InputEvent.h"
#include "tests/support/model/BridgeAppModelTestbed.h"

namespace kestrune {
namespace {

using Owner = VoiceFunctionKeyLatch::Owner;
using Lines = std::vector<std::string>;

constexpr std::uint64_t kVoiceSessionDiagnosticOperation = 7;

class BridgeAppModelVoiceSessionTest : public ::testing::Test {
 protected:
  BridgeAppModelVoiceSessionTest() {
    bed.makeModel();
    bed.accessibility().setTrusted(true);
  }

  BridgeAppModelTestPeer peer() { return bed.peer(); }
  VoiceRoad& voiceRoad() { return bed.roles().voiceRoad; }
  VoiceKeySessionState& voiceKey() { return peer().voiceKey(); }
  // A fresh stream diagnostic whose first report of each edge is a line of diagnosticLines().
  std::shared_ptr<ATVVAudioDiagnostics> diagnostic() {
    return ATVVAudioDiagnostics::make(kVoiceSessionDiagnosticOperation, bed.mainQueue());
  }
  // The edges the diagnostic reported, from "phase=software_trigger" on.
  Lines diagnosticLines() const {
    Lines found;
    for (const std::string& line :
         log.linesStartingWith("ATVV AUDIO diagnostic operation_id=" +
                               std::to_string(kVoiceSessionDiagnosticOperation) + " ")) {
      if (const auto at = line.find("phase=software_trigger"); at != std::string::npos) {
        found.push_back(line.substr(at));
      }
    }
    return found;
  }
  // Flags-changed events tell down from up by their flags alone.
  struct Post {
    std::int64_t keyCode;
    std::uint64_t flags;
    friend bool operator==(const Post&, const Post&) = default;
  };
  std::vector<Post> posts() {
    std::vector<Post> result;
    for (const auto& posted : bed.inputEvents().posts()) {
      EXPECT_EQ(posted.event.type, lumaro::platform::EventType::flagsChanged);
      result.push_back({posted.event.keyCode(), posted.event.flags});
    }
    return result;
  }

  test::BridgeAppModelTestbed bed;
  lumaro::ScopedLogCapture log;
};

// ---- The voice key ----

TEST_F(BridgeAppModelVoiceSessionTest, theFnKeyIsLeftToTheHardwareUnlessForced) {
  bed.settings().voiceAudio().voiceKeyMode = VoiceKeyMode::function;
  EXPECT_TRUE(peer().updateVoiceKeyState(true, false, Owner::bluetooth, diagnostic()));
  EXPECT_TRUE(peer().updateVoiceKeyState(false, false, Owner::bluetooth, diagnostic()));
  EXPECT_TRUE(posts().empty());
  EXPECT_FALSE(voiceRoad().voiceKeyHeld());
  EXPECT_EQ(voiceKey().heldVoiceKeyMode, std::nullopt);
  EXPECT_EQ(diagnosticLines(),
            (Lines{"phase=software_trigger edge=down mode=fn result=hardware_path_unobserved "
                   "target_response=unknown physical_trigger=unobserved",
                   "phase=software_trigger edge=up mode=fn result=hardware_path_unobserved "
                   "target_response=unknown physical_trigger=unobserved"}));

  EXPECT_TRUE(peer().updateVoiceKeyState(true, true, Owner::chromecast));
  EXPECT_EQ(voiceKey().heldVoiceKeyMode, VoiceKeyMode::function);
  EXPECT_FALSE(peer().model().published().isVoiceTriggerEnabled.get());
  EXPECT_EQ(peer().model().published().voiceShortcutStatus.get().key,
            "voice_button.status.fn_pressed");
  EXPECT_TRUE(peer().updateVoiceKeyState(false, true, Owner::chromecast));
  EXPECT_EQ(posts(), (std::vector<Post>{{63, 0x800000}, {63, 0}}));
  EXPECT_EQ(peer().model().published().voiceShortcutStatus.get().key,
            "voice_button.status.fn_released");
  EXPECT_EQ(log.linesStartingWith("VOICE KEY"),
            (Lines{"VOICE KEY mode=fn edge=down result=event_submitted target_response=unknown",
                   "VOICE KEY mode=fn edge=up result=event_submitted target_response=unknown"}));
}

TEST_F(BridgeAppModelVoiceSessionTest, everyModifierModePostsItsKeyAndSideFlags) {
  struct Case {
    VoiceKeyMode mode;
    std::uint16_t keyCode;
    std::uint64_t downFlags;
  };
  for (const Case& c :
       {Case{VoiceKeyMode::leftCommand, 55, 0x100008},
        Case{VoiceKeyMode::rightCommand, 54, 0x100010}, Case{VoiceKeyMode::leftOption, 58, 0x80020},
        Case{VoiceKeyMode::rightOption, 61, 0x80040}}) {
    SCOPED_TRACE(c.keyCode);
    bed.makeModel();
    bed.settings().voiceAudio().voiceKeyMode = c.mode;
    const std::size_t before = posts().size();
    EXPECT_TRUE(peer().updateVoiceKeyState(true, false, Owner::mobile));
    EXPECT_TRUE(peer().updateVoiceKeyState(false, false, Owner::mobile));
    const std::vector<Post> all = posts();
    const std::vector<Post> made(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(made, (std::vector<Post>{{c.keyCode, c.downFlags}, {c.keyCode, 0}}));
  }
}

TEST_F(BridgeAppModelVoiceSessionTest, twoOwnersShareOnePressAndTheLastReleaseLetsGo) {
  bed.settings().voiceAudio().voiceKeyMode = VoiceKeyMode::leftCommand;
  EXPECT_TRUE(peer().updateVoiceKeyState(true, false, Owner::bluetooth));
  EXPECT_TRUE(peer().updateVoiceKeyState(true, true, Owner::chromecast));
  EXPECT_EQ(posts(), (std::vector<Post>{{55, 0x100008}}));

  EXPECT_TRUE(peer().updateVoiceKeyState(false, false, Owner::bluetooth, diagnostic()));
  EXPECT_EQ(posts().size(), 1U);
  EXPECT_EQ(diagnosticLines(), Lines{"phase=software_trigger edge=up mode=left_command "
                                     "result=shared_latch_no_event target_response=unknown "
                                     "physical_trigger=unobserved"});

  EXPECT_TRUE(peer().updateVoiceKeyState(false, true, Owner::chromecast));
  EXPECT_EQ(posts().back(), (Post{55, 0}));
  EXPECT_FALSE(voiceRoad().voiceKeyHeld());
  EXPECT_EQ(voiceKey().heldVoiceKeyMode, std::nullopt);
}

TEST_F(BridgeAppModelVoiceSessionTest, aModifierPressWhoseInputMethodCannotBeMadeCurrentFails) {
  bed.settings().voiceAudio().voiceKeyMode = VoiceKeyMode::leftCommand;
  // The simulated host has none of the tool's input methods.
  bed.settings().onboarding().onboardingVoiceTool = OnboardingVoiceTool::doubao;

  EXPECT_FALSE(peer().updateVoiceKeyState(true, false, Owner::bluetooth, diagnostic()));
  EXPECT_TRUE(posts().empty());
  EXPECT_FALSE(voiceRoad().voiceKeyHeld());
  EXPECT_EQ(voiceKey().pendingVoiceKeyMode, std::nullopt);
  EXPECT_FALSE(peer().preroll().waits(VoicePreroll::Road::voiceKey));
  EXPECT_EQ(log.linesStartingWith("VOICE INPUT source_prepare_failed"),
            Lines{"VOICE INPUT source_prepare_failed mode=left_command"});
  EXPECT_EQ(diagnosticLines(), Lines{"phase=software_trigger edge=down mode=left_command "
                                     "result=source_prepare_failed target_response=unknown "
                                     "physical_trigger=unobserved"});
}

TEST_F(BridgeAppModelVoiceSessionTest, aPendingPressRefusesAnotherAndIsCancelledByARelease) {
  bed.settings().voiceAudio().voiceKeyMode = VoiceKeyMode::leftCommand;
  // As while the input method is still being made current.
  voiceKey().voiceKeyLatch.owners.insert(Owner::bluetooth);
  voiceKey().pendingVoiceKeyMode = VoiceKeyMode::leftCommand;
  peer().preroll().arm(VoicePreroll::Road::voiceKey);
  peer().preroll().hold(VoicePreroll::Road::voiceKey, std::vector<std::int16_t>{1, 2});

  EXPECT_FALSE(peer().updateVoiceKeyState(true, true, Owner::chromecast));
  EXPECT_EQ(voiceKey().voiceKeyLatch.owners, std::set{Owner::bluetooth});
  EXPECT_TRUE(peer().updateVoiceKeyState(false, false, Owner::bluetooth));

  EXPECT_TRUE(posts().empty());
  EXPECT_EQ(voiceKey().pendingVoiceKeyMode, std::nullopt);
  EXPECT_FALSE(peer().preroll().waits(VoicePreroll::Road::voiceKey));
  EXPECT_EQ(peer().preroll().heldSampleCount(VoicePreroll::Road::voiceKey), 0U);
  EXPECT_TRUE(peer().model().published().isVoiceTriggerEnabled.get());
  EXPECT_EQ(log.linesStartingWith("VOICE KEY"),
            (Lines{"VOICE KEY start_rejected reason=pending_down owner=chromecast",
                   "VOICE KEY mode=left_command pending_down_cancelled"}));
}

TEST_F(BridgeAppModelVoiceSessionTest, aKeyThatCannotBePostedLeavesTheLatchAsItWas) {
  bed.settings().voiceAudio().voiceKeyMode = VoiceKeyMode::rightOption;
  bed.accessibility().setTrusted(false);
  EXPECT_FALSE(peer().updateVoiceKeyState(true, false, Owner::mobile));
  EXPECT_FALSE(voiceRoad().voiceKeyHeld());
  EXPECT_EQ(voiceKey().pendingVoiceKeyMode, std::nullopt);

  bed.accessibility().setTrusted(true);
  ASSERT_TRUE(peer().updateVoiceKeyState(true, false, Owner::mobile));
  // Without trust the release fails and the owner is back, so that a later release can try.
  bed.accessibility().setTrusted(false);
  EXPECT_FALSE(peer().updateVoiceKeyState(false, false, Owner::mobile));
  EXPECT_EQ(voiceKey().voiceKeyLatch.owners, std::set{Owner::mobile});
  EXPECT_EQ(voiceKey().heldVoiceKeyMode, VoiceKeyMode::rightOption);

  // A post the system reports failed counts as failed too.
  bed.accessibility().setTrusted(true);
  bed.inputEvents().failPostNumber(bed.inputEvents().posts().size() + 1);
  EXPECT_FALSE(peer().updateVoiceKeyState(false, false, Owner::mobile));
  EXPECT_EQ(voiceKey().voiceKeyLatch.owners, std::set{Owner::mobile});
  EXPECT_EQ(log.linesStartingWith("VOICE KEY right_option"),
            (Lines{"VOICE KEY right_option DOWN failed", "VOICE KEY right_option UP failed",
                   "VOICE KEY right_option UP failed"}));

  EXPECT_TRUE(peer().updateVoiceKeyState(false, false, Owner::mobile));
  EXPECT_FALSE(voiceRoad().voiceKeyHeld());
}

TEST_F(BridgeAppModelVoiceSessionTest, theForcedFnReleaseIsSubmittedOnlyWhenPosted) {
  peer().forceHardwareVoiceKeyRelease(VoiceKeyMode::leftOption, diagnostic());
  EXPECT_TRUE(posts().empty());

  peer().forceHardwareVoiceKeyRelease(VoiceKeyMode::function, diagnostic());
  EXPECT_EQ(posts(), (std::vector<Post>{{63, 0}}));

  bed.inputEvents().failPostNumber(2);
  peer().forceHardwareVoiceKeyRelease(VoiceKeyMode::function, diagnostic());
  bed.accessibility().setTrusted(false);
  peer().forceHardwareVoiceKeyRelease(VoiceKeyMode::function, nullptr);

  EXPECT_EQ(posts().size(), 1U);
  EXPECT_EQ(log.linesStartingWith("VOICE KEY"),
            (Lines{"VOICE KEY mode=fn edge=up result=event_submitted "
                   "reason=remote_timeout_commit target_response=unknown",
                   "VOICE KEY mode=fn edge=up failed reason=remote_timeout_commit",
                   "VOICE KEY mode=fn edge=up failed reason=remote_timeout_commit"}));
  EXPECT_EQ(diagnosticLines(),
            (Lines{"phase=software_trigger edge=up mode=fn result=event_submitted "
                   "target_response=unknown physical_trigger=unobserved",
                   "phase=software_trigger edge=up mode=fn result=event_submit_failed "
                   "target_response=unknown physical_trigger=unobserved"}));
}

// ---- The voice session ----

TEST_F(BridgeAppModelVoiceSessionTest, aSecondBeginKeepsTheSessionAndItsGeneration) {
  peer().beginVoiceSessionIfNeeded(std::nullopt);
  const std::optional<lumaro::Uuid> session = voiceKey().voiceSessionID;
  ASSERT_TRUE(session);
  EXPECT_TRUE(peer().model().published().isStreaming.get());
  EXPECT_EQ(voiceRoad().voiceAudioDeliveryDiagnostic().generation, 1);
  EXPECT_EQ(voiceRoad().voiceAudioDeliveryDiagnostic().source, "unknown");
  EXPECT_EQ(peer().model().published().activeVoiceSource.get(), UsageEventSource::unknown);

  peer().beginVoiceSessionIfNeeded(5);
  EXPECT_EQ(voiceKey().voiceSessionID, session);
  EXPECT_EQ(voiceKey().voiceAudioDeliveryGeneration, 1);
  EXPECT_TRUE(peer().bluetooth().transcriptDiagnosticOperations.empty());
}

TEST_F(BridgeAppModelVoiceSessionTest, theLinksKeepTheNewest32Sessions) {
  for (std::uint64_t operation = 1; operation <= 33; ++operation) {
    peer().beginVoiceSessionIfNeeded(operation);
    peer().endVoiceSessionIfNeeded(false);
  }
  const auto& links = peer().bluetooth().transcriptDiagnosticOperations;
  ASSERT_EQ(links.size(), 32U);
  EXPECT_EQ(links.front().second, 2U);
  EXPECT_EQ(links.back().second, 33U);
}

TEST_F(BridgeAppModelVoiceSessionTest, theApplicationInFrontIsLoggedByItsPlainCharactersOnly) {
  peer().beginVoiceSessionIfNeeded(std::nullopt);
  peer().endVoiceSessionIfNeeded(false);
  bed.workspace().launchApplication(lumaro::platform::RunningApplication{
      .processIdentifier = 42,
      .bundleIdentifier = "com.example.notes app=x",
      .localizedName = "Notes",
  });
  bed.workspace().activateApplication(42);
  peer().beginVoiceSessionIfNeeded(std::nullopt);

  EXPECT_EQ(voiceKey().voiceSessionApplicationName, "Notes");
  EXPECT_EQ(log.linesStartingWith("RECORDING ASSET application_fallback"),
            (Lines{"RECORDING ASSET application_fallback unavailable",
                   "RECORDING ASSET application_fallback name_present=true "
                   "bundle=com.example.notes_app_x"}));
}

TEST_F(BridgeAppModelVoiceSessionTest, anySessionEndLetsTheChromecastSessionGoAfterTheSources) {
  CompanionVoiceState& companion = peer().companion();
  companion.mobileVoiceLifecycle.activeSource = MobileVoiceSource::nearbyPhone;
  peer().beginVoiceSessionIfNeeded(std::nullopt);
  EXPECT_EQ(voiceRoad().voiceAudioDeliveryDiagnostic().source, "nearby_phone");
  peer().recordVoiceAudioReceipt(160, VoiceAudioDeliveryRoute::virtualAudioDirect);
  peer().recordVoiceAudioReceipt(0, VoiceAudioDeliveryRoute::virtualAudioViaFnTap);

  // Busy sources keep the session open.
  peer().endVoiceSessionIfNeeded(true);
  companion.mobileVoiceLifecycle.activeSource.reset();
  peer().chromecast().chromecastVoiceStopping = true;
  peer().endVoiceSessionIfNeeded(true);
  EXPECT_TRUE(peer().model().published().isStreaming.get());
  EXPECT_TRUE(bed.chromecast().calls().empty());

  peer().chromecast().chromecastVoiceStopping = false;
  // The HCI button channel's availability is decided again afterwards.
  bed.chromecast().setHasK4HCICandidate(true);
  bed.settings().preferences().chromecastHCIButtonsEnabled = true;
  bed.settings().preferences().chromecastEnabled = false;
  bed.peer().markStarted();
  ASSERT_EQ(peer().model().published().k4HCIStatus.get(), K4T4THCIStatus::disabled);
  peer().endVoiceSessionIfNeeded(true);
  EXPECT_EQ(peer().model().published().k4HCIStatus.get(), K4T4THCIStatus::mappingRequired);

  EXPECT_FALSE(peer().model().published().isStreaming.get());
  EXPECT_EQ(peer().model().published().activeVoiceSource.get(), std::nullopt);
  EXPECT_EQ(voiceKey().voiceSessionID, std::nullopt);
  const VoiceAudioDeliveryDiagnostic& delivery = voiceKey().voiceAudioDeliveryDiagnostic;
  EXPECT_TRUE(delivery.sessionEnded);
  EXPECT_EQ(delivery.route, VoiceAudioDeliveryRoute::virtualAudioDirect);
  EXPECT_EQ(delivery.receivedBatches, 1);
  EXPECT_EQ(delivery.receivedSamples, 160);
  EXPECT_EQ(bed.chromecast().calls(),
            (Lines{"voice.cancel host_stop 0", "voice.armIdleTimeout", "voice.armTailDrain"}));
}

TEST_F(BridgeAppModelVoiceSessionTest, audioBeforeTheFirstSessionCountsNothing) {
  peer().recordVoiceAudioReceipt(160, VoiceAudioDeliveryRoute::virtualAudioDirect);
  EXPECT_EQ(voiceRoad().voiceAudioDeliveryDiagnostic(), VoiceAudioDeliveryDiagnostic{});
}

TEST_F(BridgeAppModelVoiceSessionTest, theUsageSourceFollowsTheBusySource) {
  EXPECT_EQ(peer().currentVoiceUsageSource(), UsageEventSource::unknown);
  auto& lifecycle = peer().companion().mobileVoiceLifecycle;
  const std::pair<MobileVoiceSource, UsageEventSource> mobile[] = {
      {MobileVoiceSource::nearbyPhone, UsageEventSource::nearbyPhone},
      {MobileVoiceSource::nearbyWatch, UsageEventSource::nearbyPhone},
      {MobileVoiceSource::web, UsageEventSource::webRemote},
      {MobileVoiceSource::macMicrophone, UsageEventSource::unknown},
  };
  for (const auto& [source, usage] : mobile) {
    lifecycle.activeSource = source;
    EXPECT_EQ(peer().currentVoiceUsageSource(), usage) << logToken(source);
  }
  // A remote's voice wins over any companion.
  peer().chromecast().chromecastVoiceActive = true;
  EXPECT_EQ(peer().currentVoiceUsageSource(), UsageEventSource::bluetoothRemote);
}

// ---- Session-length warnings ----

TEST_F(BridgeAppModelVoiceSessionTest, aLongRc001SessionWarnsOnceThenTurnsCritical) {
  peer().startVoiceSessionWarningTracking(XiaomiRemoteModel::rc001);
  bed.mainQueue().advance(std::chrono::seconds(52));
  EXPECT_EQ(peer().model().published().voiceSessionWarningLevel.get(),
            VoiceSessionWarningLevel::none);
  bed.mainQueue().advance(std::chrono::seconds(1));
  EXPECT_EQ(peer().model().published().voiceSessionWarningLevel.get(),
            VoiceSessionWarningLevel::warning);
  bed.mainQueue().advance(std::chrono::seconds(7));
  EXPECT_EQ(peer().model().published().voiceSessionWarningLevel.get(),
            VoiceSessionWarningLevel::critical);
  EXPECT_EQ(bed.alerts().alertSoundCount(), 1);
  EXPECT_EQ(log.linesStartingWith("UI VOICE_WARNING"),
            (Lines{"UI VOICE_WARNING phase=completed result=system_alert_sound model=rc001 "
                   "level=warning",
                   "UI VOICE_WARNING phase=completed result=applied model=rc001 level=warning",
                   "UI VOICE_WARNING phase=completed result=applied model=rc001 level=critical"}));
}

TEST_F(BridgeAppModelVoiceSessionTest, otherModelsAndCancelledTrackingNeverWarn) {
  peer().startVoiceSessionWarningTracking(XiaomiRemoteModel::rc003);
  EXPECT_EQ(voiceKey().voiceSessionWarningTasks.size(), 2U);
  // A restart for a model without warnings cancels the earlier ticks and arms none.
  peer().startVoiceSessionWarningTracking(XiaomiRemoteModel::chromecastVoiceRemote);
  EXPECT_TRUE(voiceKey().voiceSessionWarningTasks.empty());
  bed.mainQueue().advance(std::chrono::seconds(60));
  EXPECT_EQ(peer().model().published().voiceSessionWarningLevel.get(),
            VoiceSessionWarningLevel::none);
  EXPECT_EQ(bed.alerts().alertSoundCount(), 0);
}

TEST(VoiceSessionTimingTest, warningLevelsAndElapsedMilliseconds) {
  using L = VoiceSessionWarningLevel;
  EXPECT_EQ(resolveVoiceSessionWarningLevel(52.9, XiaomiRemoteModel::rc003), L::none);
  EXPECT_EQ(resolveVoiceSessionWarningLevel(53.0, XiaomiRemoteModel::rc003), L::warning);
  EXPECT_EQ(resolveVoiceSessionWarningLevel(57.0, XiaomiRemoteModel::rc001), L::critical);
  for (XiaomiRemoteModel model :
       {XiaomiRemoteModel::appleSiriRemoteA2854, XiaomiRemoteModel::appleSiriRemoteA2540,
        XiaomiRemoteModel::chromecastVoiceRemote, XiaomiRemoteModel::unknown}) {
    EXPECT_EQ(resolveVoiceSessionWarningLevel(600, model), L::none);
  }

  const lumaro::Date start{1000};
  EXPECT_EQ(voiceSessionElapsedMilliseconds(start, start.addingSeconds(1.5)), 1500);
  EXPECT_EQ(voiceSessionElapsedMilliseconds(start, start.addingSeconds(0.0019)), 1);
  EXPECT_EQ(voiceSessionElapsedMilliseconds(start.addingSeconds(2), start), 0);
}

}  // namespace
}  // namespace kestrune
