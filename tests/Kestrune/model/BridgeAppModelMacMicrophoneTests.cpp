// The Mac microphone's session as the coordinator builds it on the simulated host: the busy test
// that refuses a start while another voice activity runs, the state it mirrors, and the drain
// that answers every waiter once.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/Uuid.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/audio/MacMicrophoneFailure.h"
#include "Kestrune/audio/MacMicrophoneSessionState.h"
#include "Kestrune/audio/VirtualAudioOutput.h"
#include "Kestrune/mac_microphone/MacMicrophoneSessionController.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/audio_path/AudioPath.h"
#include "Kestrune/model/mac_microphone_front/MacMicrophoneFront.h"
#include "Kestrune/model/state/BridgeAppModelPublished.h"
#include "Kestrune/model/voice_road/BluetoothVoiceState.h"
#include "Kestrune/model/voice_road/ChromecastVoiceState.h"
#include "Kestrune/model/voice_road/CompanionVoiceState.h"
#include "Kestrune/model/voice_road/SiriRemoteState.h"
#include "Kestrune/model/voice_road/VoiceKeySessionState.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "LumaroMacRemoteCore/RemoteButton.h"
#include "Platform/audio/MicrophoneAuthorization.h"
#include "Platform/audio/sim/SimAudioHardware.h"
#include "tests/support/model/BridgeAppModelTestbed.h"
#include "tests/support/model/CoordinatorStates.h"

namespace kestrune {
namespace {

class BridgeAppModelMacMicrophoneTest : public ::testing::Test {
 public:
  BridgeAppModelMacMicrophoneTest() { testbed.makeModel(); }
  BridgeAppModelTestPeer peer() { return testbed.peer(); }

  kestrune::test::BridgeAppModelTestbed testbed;
};

TEST_F(BridgeAppModelMacMicrophoneTest, AnyOtherVoiceActivityMakesTheMicrophoneBusy) {
  struct Case {
    const char* name;
    std::function<void(BridgeAppModelTestPeer&)> arrange;
  };
  const Case cases[] = {
      {"voice streaming",
       [this](auto& p) {
         p.markStarted();
         ASSERT_TRUE(test::startPhoneVoice(testbed));
       }},
      {"test tone", [](auto& p) { p.showTestTonePlaying(); }},
      {"audio suspended",
       [](auto& p) {
         p.model().handleSystemAudioLifecycle(SystemAudioLifecycleEvent::sessionDidResignActive);
       }},
      {"Xiaomi start pending",
       [](auto& p) {
         p.preroll().arm(VoicePreroll::Road::bluetooth,
                         *lumaro::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
       }},
      {"Siri Remote start pending",
       [](auto& p) { p.siriRemote().pendingAppleRemoteVoiceStart = true; }},
      {"Chromecast start pending",
       [](auto& p) { p.preroll().arm(VoicePreroll::Road::chromecast); }},
      {"companion start pending",
       [](auto& p) {
         p.preroll().arm(VoicePreroll::Road::companion, MobileVoiceSource::nearbyPhone);
       }},
      {"companion stop draining",
       [](auto& p) {
         p.companion().mobileVoiceLifecycle.stoppingSource = MobileVoiceSource::nearbyWatch;
       }},
      {"voice key held",
       [](auto& p) {
         p.voiceKey().voiceKeyLatch.owners.insert(VoiceFunctionKeyLatch::Owner::chromecast);
       }},
  };
  EXPECT_FALSE(testbed.roles().macMicrophoneFront.busy());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testbed.makeModel();
    BridgeAppModelTestPeer p = peer();
    c.arrange(p);
    EXPECT_TRUE(testbed.roles().macMicrophoneFront.busy());
  }
}

TEST_F(BridgeAppModelMacMicrophoneTest, ASwitchOnWhileAXiaomiStartIsPendingIsRefusedAsBusy) {
  peer().preroll().arm(VoicePreroll::Road::bluetooth,
                       *lumaro::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F"));
  MacMicrophoneSessionController& session = testbed.roles().macMicrophoneFront.session();
  session.toggle(MacMicrophoneEntry::statusMenu);
  testbed.mainQueue().runDue();
  EXPECT_EQ(session.state(), MacMicrophoneSessionState::failed(MacMicrophoneFailure::busy));
  // The coordinator mirrors the session's state and mode.
  EXPECT_EQ(peer().model().published().macMicrophoneState.get(), session.state());
  EXPECT_EQ(peer().model().published().macMicrophoneEnabled.get(), session.isEnabled());
}

TEST_F(BridgeAppModelMacMicrophoneTest, ADrainWhileAnotherSourceIsActiveAnswersTrueAtOnce) {
  testbed.accessibility().setTrusted(true);
  ASSERT_EQ(testbed.roles().voiceRoad.startPhoneVoice(MobileVoiceSource::nearbyPhone),
            lumaro_mac_remote_core::RemoteVoiceStartResult::started);
  std::vector<bool> answers;
  testbed.roles().macMicrophoneFront.drain([&](bool drained) { answers.push_back(drained); });
  EXPECT_EQ(answers, std::vector<bool>{true});
  EXPECT_FALSE(testbed.roles().macMicrophoneFront.drainPending());
}

TEST_F(BridgeAppModelMacMicrophoneTest, ASecondDrainAnswersTheWaitingOneOnce) {
  // A configured output whose player holds a batch keeps the drain waiting.
  bool configured = false;
  testbed.roles().audioPath.output().configureAsync("Dunsalo2ch_UID",
                                                    [&](bool ready) { configured = ready; });
  for (int round = 0; round < 4; ++round) {
    testbed.workQueues().runDue();
    testbed.mainQueue().runDue();
  }
  ASSERT_TRUE(configured);
  testbed.audioOutputEngines().stallPlayback(true);
  ASSERT_TRUE(testbed.roles().audioPath.output().enqueue(std::vector<std::int16_t>(320, 1), 0));
  ASSERT_EQ(testbed.roles().voiceRoad.startPhoneVoice(MobileVoiceSource::macMicrophone),
            lumaro_mac_remote_core::RemoteVoiceStartResult::started);
  std::vector<bool> first;
  std::vector<bool> second;
  testbed.roles().macMicrophoneFront.drain([&](bool drained) { first.push_back(drained); });
  EXPECT_TRUE(first.empty());
  testbed.roles().macMicrophoneFront.drain([&](bool drained) { second.push_back(drained); });
  EXPECT_EQ(first, std::vector<bool>{true});
  EXPECT_TRUE(second.empty());
  ASSERT_TRUE(testbed.roles().macMicrophoneFront.drainPending());
  // The drain's end answers the newest waiter alone.
  testbed.roles().macMicrophoneFront.voiceDrained(false);
  EXPECT_EQ(first, std::vector<bool>{true});
  EXPECT_EQ(second, std::vector<bool>{false});
}

// The mode switched on straight through the session (the coordinator's switch needs an input),
// then the voice key pressed: the session prepares.
class BridgeAppModelMacMicrophonePreparationTest : public BridgeAppModelMacMicrophoneTest {
 protected:
  MacMicrophoneSessionController& pressVoiceKey() {
    MacMicrophoneSessionController& session = testbed.roles().macMicrophoneFront.session();
    session.toggle(MacMicrophoneEntry::connectionPage);
    session.handleVoiceKey(true, VoiceGestureMode::hold, testbed.mainQueue().clock().uptime());
    return session;
  }
  // Runs the main queue and the coordinator's work queues until both are idle.
  void settle() {
    while (testbed.mainQueue().runDue() + testbed.workQueues().runDue() > 0) {
    }
  }

  lumaro::ScopedLogCapture log;
};

TEST_F(BridgeAppModelMacMicrophonePreparationTest, ANeverAskedPermissionIsRequestedAndAwaited) {
  MacMicrophoneSessionController& session = pressVoiceKey();
  ASSERT_EQ(session.state(), MacMicrophoneSessionState::preparing());
  EXPECT_EQ(testbed.microphoneAuthorization().requestCount(), 1U);
  EXPECT_EQ(log.linesStartingWith("MAC MICROPHONE operation_id=" +
                                  std::to_string(session.operationID()) + " phase=permission"),
            std::vector<std::string>{
                "MAC MICROPHONE operation_id=" + std::to_string(session.operationID()) +
                " phase=permission_requested"});
  testbed.mainQueue().runDue();
  EXPECT_EQ(session.state(), MacMicrophoneSessionState::preparing()) << "waits for the answer";

  // The answer may come on any thread; it is acted on on the main queue.
  testbed.microphoneAuthorization().answerRequests(false);
  EXPECT_EQ(session.state(), MacMicrophoneSessionState::preparing());
  settle();
  EXPECT_EQ(session.state(), MacMicrophoneSessionState::failed(MacMicrophoneFailure::permission));
}

TEST_F(BridgeAppModelMacMicrophonePreparationTest, ADecidedPermissionAnswersWithoutAsking) {
  const struct {
    lumaro::platform::MicrophoneAuthorizationStatus status;
    MacMicrophoneFailure failure;
  } cases[] = {
      {lumaro::platform::MicrophoneAuthorizationStatus::denied, MacMicrophoneFailure::permission},
      {lumaro::platform::MicrophoneAuthorizationStatus::restricted,
       MacMicrophoneFailure::permission},
      // Granted: the chosen input is checked next, and none is chosen.
      {lumaro::platform::MicrophoneAuthorizationStatus::authorized,
       MacMicrophoneFailure::inputUnavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    testbed.makeModel();
    testbed.microphoneAuthorization().setStatus(c.status);
    log.clear();
    MacMicrophoneSessionController& session = pressVoiceKey();
    settle();
    EXPECT_EQ(session.state(), MacMicrophoneSessionState::failed(c.failure));
    for (const std::string& line : log.lines()) {
      EXPECT_FALSE(line.ends_with("phase=permission_requested")) << line;
    }
  }
  EXPECT_EQ(testbed.microphoneAuthorization().requestCount(), 0U);
}

TEST_F(BridgeAppModelMacMicrophoneTest, ACaptureWithoutTheChosenInputIsRefused) {
  std::vector<std::optional<MacMicrophoneFailure>> failures;
  // The audio path lists the one microphone the host has; another is chosen.
  lumaro::platform::SimAudioDevice microphone;
  microphone.uid = "built-in-microphone";
  microphone.name = "Built-in Microphone";
  microphone.input.streams = {1};
  testbed.audioHardware().addDevice(microphone);
  testbed.roles().audioPath.publishAudioDevices({});
  test::settleCoordinator(testbed);
  ASSERT_EQ(testbed.model().published().macMicrophoneDevices->size(), 1U);
  testbed.settings().voiceAudio().macMicrophoneInputUID = std::string("usb-microphone");
  testbed.roles().macMicrophoneFront.startCapture(
      [&](auto failure) { failures.push_back(failure); });
  EXPECT_EQ(failures, std::vector<std::optional<MacMicrophoneFailure>>{
                          MacMicrophoneFailure::inputUnavailable});
  EXPECT_EQ(peer().companion().mobileVoiceLifecycle.activeSource, std::nullopt);
}

}  // namespace
}  // namespace kestrune
