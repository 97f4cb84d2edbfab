// The voice test over the real coordinator: the onboarding window's controller on the voice-test
// step of a user whose Xiaomi remote is connected on the simulated host, through the
// coordinator's port. The remote streams the spoken fixture, the coordinator presses and lets go
// of the voice key, a stand-in for the voice tool types its phrase into the transcript editor,
// and the attempt passes.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Kestrune/onboarding/FirstUseDiagnosticSnapshot.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "Kestrune/onboarding/PermissionStatusProbe.h"
#include "Kestrune/onboarding_controller/BridgeAppModelOnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/input_sources/sim/SimInputSources.h"
#include "Platform/pasteboard/sim/SimPasteboard.h"
#include "Platform/text/Utf16.h"
#include "tests/support/SpokenStreamOracle.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/doubles/SequenceRandomSource.h"
#include "tests/support/model/VoiceRoadScenario.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"

namespace kestrune {
namespace {

using lumaro::platform::AccessibilityValue;
using test::VoiceRoadScenario;

TEST(OnboardingVoiceTestRoad, aPhraseSpokenIntoTheRemotePassesTheVoiceTest) {
  const std::optional<lumaro::test::SpokenStream> stream = lumaro::test::spokenFixtureStream();
  ASSERT_TRUE(stream.has_value());
  VoiceRoadScenario road;
  ASSERT_TRUE(road.isReady());
  // After the application, which installs its own sink.
  lumaro::ScopedLogCapture log;

  // The transcript editor: empty, focused, in the window that has the keyboard.
  lumaro::platform::SimAccessibility& accessibility = road.bed().accessibility();
  accessibility.setAttribute(road.field(), "AXValue", AccessibilityValue{std::string()});
  accessibility.setAttribute(road.field(), "AXSelectedTextRange",
                             AccessibilityValue{lumaro::platform::text::Utf16Range{0, 0}});

  AppSettings& settings = road.bed().settings();
  settings.onboarding().setOnboardingControlSource(OnboardingControlSource::xiaomiRemote);
  settings.onboarding().setOnboardingStep(OnboardingStep::voiceTest);

  lumaro::VirtualMainQueue& mainQueue = road.bed().mainQueue();
  lumaro::platform::SimInputSources inputSources(mainQueue);
  OnboardingInputSourceSwitcher switcher(inputSources);
  OnboardingVoiceTools voiceTools(switcher, road.bed().workspace());
  lumaro::VirtualWorkQueue permissionQueue(mainQueue.virtualClock());
  PermissionStatusProbe permissions(permissionQueue, mainQueue, [] {
    return PermissionStatusProbe::Snapshot{
        .bluetooth = lumaro::platform::BluetoothAuthorization::allowedAlways,
        .inputMonitoring = true,
        .accessibility = true};
  });
  test::TestApplicationActivity application;
  lumaro::test::SequenceRandomSource random;
  BridgeAppModelOnboardingCoordinator port(road.model());
  lumaro::platform::SimPasteboard pasteboard;
  const FirstUseSystemFacts systemFacts;
  OnboardingController controller(
      OnboardingController::Dependencies{
          .mainQueue = mainQueue,
          .random = random,
          .onboarding = settings.onboarding(),
          .voiceAudio = settings.voiceAudio(),
          .preferences = settings.preferences(),
          .profiles = settings.profiles(),
          .events = road.bed().application().logger(),
          .coordinator = port,
          .voiceTools = voiceTools,
          .defaults = road.bed().defaults(),
          .workspace = road.bed().workspace(),
          .permissionProbe = permissions,
          .inputSourceSwitcher = switcher,
          .inputSession = road.bed().inputEvents(),
          .application = application,
          .pasteboard = pasteboard,
          .summaries = road.bed().application().logger(),
          .systemFacts = systemFacts,
          .systemRoot = road.bed().systemRoot(),
          // The stand-in posts its text; no key of the keyboard itself is typed.
          .deliveringHardwareKeyDown = [] { return false; },
      },
      {});
  controller.appear();
  controller.updateTranscriptFocus(
      {.editorMounted = true, .windowKey = true, .firstResponder = true});
  const auto settle = [&](const std::function<bool()>& done, lumaro::Duration bound) {
    return road.runUntil(
        [&] {
          permissionQueue.runDue();
          return done();
        },
        bound);
  };
  settle([] { return false; }, std::chrono::milliseconds(50));

  road.remote().askToOpenMicrophone();
  ASSERT_TRUE(
      settle([&] { return controller.state().voiceSessionStarted; }, std::chrono::seconds(2)));
  EXPECT_EQ(controller.state().voiceAttempt.attemptID, 1);
  EXPECT_EQ(controller.state().voiceAttempt.triggerPath, "bluetooth_remote");

  road.remote().streamAudio(stream->adpcm);
  EXPECT_TRUE(
      settle([&] { return controller.state().voiceSamplesReceived; }, std::chrono::seconds(2)));
  road.remote().finishStream();

  // The editor hands each change of its text to the controller.
  bool routed = false;
  const bool finished = settle(
      [&] {
        if (!routed && road.voiceTool().phrasesTyped() == 1) {
          routed = true;
          controller.setTranscript(road.fieldText());
        }
        return !log.linesStartingWith("ONBOARDING VOICE_ATTEMPT terminal ").empty();
      },
      std::chrono::seconds(20));
  ASSERT_TRUE(finished);
  EXPECT_TRUE(controller.state().voiceSessionEnded);
  EXPECT_EQ(controller.state().transcript, VoiceRoadScenario::kPhrase);
  EXPECT_FALSE(controller.state().manualTranscriptInputObserved);
  const std::vector<std::string> terminal =
      log.linesStartingWith("ONBOARDING VOICE_ATTEMPT terminal ");
  ASSERT_EQ(terminal.size(), 1u);
  EXPECT_TRUE(terminal[0].starts_with("ONBOARDING VOICE_ATTEMPT terminal attempt=1 result=passed "))
      << terminal[0];

  const std::vector<FirstUseEvent> events = settings.onboarding().firstUseEvents();
  EXPECT_TRUE(std::ranges::any_of(events, [](const FirstUseEvent& event) {
    return event.step == OnboardingStep::voiceTest &&
           event.voiceResult == FirstUseVoiceAttemptResult::passed;
  }));
  EXPECT_TRUE(controller.canContinue());
}

}  // namespace
}  // namespace kestrune
