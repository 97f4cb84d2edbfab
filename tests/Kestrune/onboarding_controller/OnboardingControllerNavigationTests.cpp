// The Continue gate of each step, Continue and Back, and where a recovery card stands: a
// controller over a settings store in memory and a recording coordinator.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"

namespace kestrune {
namespace {

using lumaro::platform::BluetoothAuthorization;
using Window = test::OnboardingControllerFixture;
using Step = OnboardingStep;
using Source = OnboardingControlSource;
using Reason = FirstUseFailureReason;
using Tool = OnboardingVoiceTool;
using Calls = std::vector<std::string>;

const AudioDeviceInfo kBlackHole{7, "BlackHole2ch_UID", "BlackHole 2ch"};
const AudioDeviceInfo kSpeakers{3, "BuiltInSpeakerDevice", "MacBook Pro Speakers"};

void grantEveryPermission(Window& window) {
  window.arrange([](OnboardingControllerState& state) {
    state.bluetoothAuthorization = BluetoothAuthorization::allowedAlways;
    state.inputMonitoringGranted = true;
    state.accessibilityGranted = true;
  });
}

void tryButtons(Window& window, std::size_t count) {
  const RemoteButton tried[] = {RemoteButton::up, RemoteButton::ok, RemoteButton::down};
  window.arrange([&](OnboardingControllerState& state) {
    state.testedControlButtons.insert(tried, tried + count);
  });
}

// Typeless installed for the Xiaomi remote, with these guide steps opened.
void chooseTypeless(Window& window, std::set<int> openedGuideSteps) {
  window.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  window.settings->onboarding().setOnboardingVoiceTool(Tool::typeless);
  window.installTypeless();
  window.roles().voiceTool.refreshVoiceToolAvailability();
  window.arrange([&](OnboardingControllerState& state) {
    state.completedInputMethodGuideSteps = openedGuideSteps;
  });
}

// A voice session seen from start to end with its text in the transcript.
void passVoiceTest(Window& window, Tool tool) {
  window.settings->onboarding().setOnboardingVoiceTool(tool);
  window.arrange([](OnboardingControllerState& state) {
    state.voiceSessionStarted = true;
    state.voiceSamplesReceived = true;
    state.voiceSessionEnded = true;
    state.transcript = "  hello\n";
  });
}

void chooseWebRemoteWithDevice(Window& window, std::string uid) {
  window.settings->onboarding().setOnboardingControlSource(Source::webRemote);
  window.coordinator.devices = std::vector{kSpeakers, kBlackHole};
  window.settings->voiceAudio().selectedAudioDeviceUID = std::move(uid);
}

std::vector<std::pair<FirstUseEventKind, Step>> recordedEvents(const AppSettings& settings) {
  std::vector<std::pair<FirstUseEventKind, Step>> events;
  for (const FirstUseEvent& event : settings.onboarding().firstUseEvents()) {
    events.emplace_back(event.kind, event.step);
  }
  return events;
}

// ---- The gate ----

TEST(OnboardingGate, eachStepOpensOnlyOnItsOwnConditions) {
  struct GateCase {
    const char* name;
    Step step;
    std::function<void(Window&)> arrange;
    bool open;
  };
  const GateCase cases[] = {
      {"welcome", Step::welcome, [](Window&) {}, true},
      {"a Siri Remote does not leave the remote choice", Step::remoteAvailability,
       [](Window& w) { w.settings->onboarding().setOnboardingControlSource(Source::siriRemote); },
       false},
      {"the Xiaomi remote leaves it while the availability is still unselected",
       Step::remoteAvailability,
       [](Window& w) { w.settings->onboarding().onboardingControlSource = Source::xiaomiRemote; },
       true},
      {"the phone app not yet confirmed installed", Step::permissions,
       [](Window& w) {
         w.settings->onboarding().setOnboardingControlSource(Source::appleCompanion);
         grantEveryPermission(w);
       },
       false},
      {"the phone app confirmed installed", Step::permissions,
       [](Window& w) {
         w.settings->onboarding().setOnboardingControlSource(Source::appleCompanion);
         grantEveryPermission(w);
         w.arrange(
             [](OnboardingControllerState& state) { state.didConfirmPhoneAppInstalled = true; });
       },
       true},
      {"a physical remote without input monitoring", Step::permissions,
       [](Window& w) {
         w.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
         grantEveryPermission(w);
         w.arrange([](OnboardingControllerState& state) { state.inputMonitoringGranted = false; });
       },
       false},
      {"the web remote with a listed device and the output not ready", Step::audio,
       [](Window& w) { chooseWebRemoteWithDevice(w, kBlackHole.uid); }, true},
      {"a stored device that no listed device carries", Step::audio,
       [](Window& w) { chooseWebRemoteWithDevice(w, "Dunsalo2ch_UID"); }, false},
      {"a listed device that cannot carry the voice", Step::audio,
       [](Window& w) { chooseWebRemoteWithDevice(w, kSpeakers.uid); }, false},
      {"a physical remote waits for the output to be ready", Step::audio,
       [](Window& w) {
         w.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
         w.coordinator.devices = std::vector{kBlackHole};
         w.settings->voiceAudio().selectedAudioDeviceUID = kBlackHole.uid;
       },
       false},
      {"Typeless detected, planned, every guide step opened", Step::voiceTool,
       [](Window& w) {
         chooseTypeless(w, {1, 2, 3, 4});
       },
       true},
      {"Typeless with a guide step left", Step::voiceTool,
       [](Window& w) {
         chooseTypeless(w, {1, 2, 4});
       },
       false},
      {"Typeless no longer installed", Step::voiceTool,
       [](Window& w) {
         chooseTypeless(w, {1, 2, 3, 4});
         w.workspace.removeApplication(Window::kTypelessBundle);
         w.roles().voiceTool.refreshVoiceToolAvailability();
       },
       false},
      {"Typeless with no remote to plan for", Step::voiceTool,
       [](Window& w) {
         chooseTypeless(w, {1, 2, 3, 4});
         w.settings->onboarding().setOnboardingControlSource(Source::unselected);
       },
       false},
      {"a voice test passed with an input method", Step::voiceTest,
       [](Window& w) { passVoiceTest(w, Tool::doubao); }, true},
      {"then typed into by hand", Step::voiceTest,
       [](Window& w) {
         passVoiceTest(w, Tool::doubao);
         w.arrange(
             [](OnboardingControllerState& state) { state.manualTranscriptInputObserved = true; });
       },
       false},
      {"a transcript of white space only", Step::voiceTest,
       [](Window& w) {
         passVoiceTest(w, Tool::doubao);
         w.arrange([](OnboardingControllerState& state) { state.transcript = " \n\t"; });
       },
       false},
      {"Typeless not running", Step::voiceTest, [](Window& w) { passVoiceTest(w, Tool::typeless); },
       false},
      {"Melra not running", Step::voiceTest, [](Window& w) { passVoiceTest(w, Tool::melra); },
       false},
      {"Melra running", Step::voiceTest,
       [](Window& w) {
         passVoiceTest(w, Tool::melra);
         w.arrange([](OnboardingControllerState& state) {
           state.voiceToolRuntimeState[Tool::melra] = OnboardingVoiceToolRuntimeState::running;
         });
       },
       true},
      {"two buttons tried", Step::controls, [](Window& w) { tryButtons(w, 2); }, false},
      {"three buttons tried", Step::controls, [](Window& w) { tryButtons(w, 3); }, true},
      {"complete with nothing set up", Step::complete, [](Window&) {}, false},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    window.settings->onboarding().onboardingStep = c.step;
    c.arrange(window);
    EXPECT_EQ(window.controller->canContinue(), c.open);
  }
}

TEST(OnboardingGate, theCompleteStepFollowsItsOverride) {
  for (const bool ready : {false, true}) {
    Window window;
    OnboardingController::Options options;
    options.completeRuntimeReadyOverride = ready;
    window.makeController(std::move(options));
    window.settings->onboarding().onboardingStep = Step::complete;
    if (!ready) {
      // Everything the step checks is in place; the override still holds it closed.
      window.settings->onboarding().setOnboardingControlSource(Source::webRemote);
      grantEveryPermission(window);
      window.coordinator.connectedSources = {Source::webRemote};
      window.coordinator.devices = std::vector{kBlackHole};
      window.settings->voiceAudio().selectedAudioDeviceUID = kBlackHole.uid;
      EXPECT_FALSE(window.controller->canContinue());
      continue;
    }
    EXPECT_TRUE(window.controller->canContinue());
    // Nothing is set up, yet the step shows no failure.
    EXPECT_EQ(window.roles().navigation.diagnosticContext().failureReason(),
              Reason::completeRuntimeRegressed);
    EXPECT_EQ(window.controller->failureReason(), std::nullopt);
  }
}

TEST(OnboardingGate, aButtonSeenOnTheRemoteStepCountsAsTheRemoteConnected) {
  Window window;
  window.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  window.arrange(
      [](OnboardingControllerState& state) { state.observedRemoteButtons = {RemoteButton::ok}; });
  window.settings->onboarding().onboardingStep = Step::remote;
  EXPECT_TRUE(window.controller->selectedControlConnected());
  EXPECT_TRUE(window.controller->canContinue());
  window.settings->onboarding().onboardingStep = Step::complete;
  EXPECT_FALSE(window.controller->selectedControlConnected()) << "only on the remote step";
  window.coordinator.connectedSources = {Source::xiaomiRemote};
  EXPECT_TRUE(window.controller->selectedControlConnected());
}

TEST(OnboardingGate, theAudioIsReadyWithAListedDeviceAndAnOutputThatPlaysOrWaitsForTheVoice) {
  struct ReadyCase {
    const char* name;
    Source source;
    std::string storedUID;
    bool outputReady;
    bool ready;
  };
  const ReadyCase cases[] = {
      {"nothing chosen, even on demand", Source::webRemote, "", true, false},
      {"a device that is not listed", Source::appleCompanion, "Dunsalo2ch_UID", true, false},
      {"a device that cannot carry the voice", Source::webRemote, kSpeakers.uid, true, false},
      {"the phone app, on demand", Source::appleCompanion, kBlackHole.uid, false, true},
      {"the web remote, on demand", Source::webRemote, kBlackHole.uid, false, true},
      {"a Siri Remote, on demand", Source::siriRemote, kBlackHole.uid, false, true},
      {"the Xiaomi remote, the output not ready", Source::xiaomiRemote, kBlackHole.uid, false,
       false},
      {"the Xiaomi remote, the output ready", Source::xiaomiRemote, kBlackHole.uid, true, true},
      {"the Chromecast remote, the output ready", Source::chromecastRemote, kBlackHole.uid, true,
       true},
  };
  for (const ReadyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    window.settings->onboarding().setOnboardingControlSource(c.source);
    window.coordinator.devices = std::vector{kSpeakers, kBlackHole};
    window.coordinator.audioReady = c.outputReady;
    window.settings->voiceAudio().selectedAudioDeviceUID = c.storedUID;
    EXPECT_EQ(window.controller->onboardingAudioReady(), c.ready);
    // The audio step's gate is the same answer.
    window.settings->onboarding().onboardingStep = Step::audio;
    EXPECT_EQ(window.controller->canContinue(), c.ready);
  }
}

// ---- Continue ----

TEST(OnboardingContinue, welcomeRecordsItsPassAndMovesToTheRemoteChoice) {
  Window window;
  lumaro::ScopedLogCapture log;
  window.controller->continueFlow();
  EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), Step::remoteAvailability);
  EXPECT_EQ(recordedEvents(*window.settings),
            (std::vector{std::pair{FirstUseEventKind::passed, Step::welcome}}));
  EXPECT_EQ(log.linesStartingWith("ONBOARDING EVENT"),
            Calls{"ONBOARDING EVENT kind=passed step=welcome elapsed_ms=0 failure=none"});
}

TEST(OnboardingContinue, aClosedGateChangesNothing) {
  Window window;
  window.settings->onboarding().onboardingStep = Step::controls;
  tryButtons(window, 2);
  window.controller->continueFlow();
  EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), Step::controls);
  EXPECT_TRUE(window.settings->onboarding().firstUseEvents().empty());
}

TEST(OnboardingContinue, permissionsWithAPhysicalRemoteTurnCustomMappingOn) {
  for (const Source source : {Source::xiaomiRemote, Source::webRemote}) {
    SCOPED_TRACE(lumaro::toRaw(source));
    Window window;
    window.settings->onboarding().setOnboardingControlSource(source);
    window.settings->onboarding().onboardingStep = Step::permissions;
    grantEveryPermission(window);
    window.controller->continueFlow();
    EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), Step::remote);
    EXPECT_EQ(window.settings->preferences().customMappingEnabled.get(),
              source == Source::xiaomiRemote);
  }
}

TEST(OnboardingContinue, theVoiceToolStepStagesThePlanThenAppliesItsVoiceKey) {
  struct StageCase {
    Source source;
    Calls calls;
  };
  const StageCase cases[] = {
      {Source::xiaomiRemote,
       {"staged hold", "setVoiceKeyMode(fn)", "setVoiceFnTapModeEnabled(false)"}},
      {Source::chromecastRemote,
       {"staged hold", "setVoiceKeyMode(fn)", "setVoiceFnTapModeEnabled(false)",
        "syncChromecastRuntimeState"}},
  };
  for (const StageCase& c : cases) {
    SCOPED_TRACE(lumaro::toRaw(c.source));
    Window window;
    window.settings->onboarding().setOnboardingControlSource(c.source);
    window.settings->onboarding().setOnboardingVoiceTool(Tool::melra);
    window.settings->onboarding().setOnboardingPreferredGesture(VoiceGestureMode::hold);
    window.settings->onboarding().onboardingStep = Step::voiceTool;
    window.arrange([](OnboardingControllerState& state) {
      state.completedInputMethodGuideSteps = {1, 2, 3, 4};
    });
    const auto staging =
        window.settings->onboarding().stagedVoiceToolBinding.onDidChange([&](const auto& b) {
          window.coordinator.record(b ? "staged " + std::string(lumaro::toRaw(b->gestureMode))
                                      : "unstaged");
        });
    ASSERT_TRUE(window.controller->canContinue());
    window.controller->continueFlow();
    EXPECT_EQ(window.coordinator.calls, c.calls);
    EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), Step::voiceTest);
    EXPECT_EQ(recordedEvents(*window.settings).back(),
              std::pair(FirstUseEventKind::passed, Step::voiceTool));
  }
}

TEST(OnboardingContinue, learningTheCurrentBindingStagesNothing) {
  Window window;
  window.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  window.settings->onboarding().setOnboardingVoiceTool(Tool::melra);
  window.settings->onboarding().setOnboardingVoiceBindingPreference(
      OnboardingVoiceBindingPreference::learnCurrent);
  window.settings->onboarding().onboardingStep = Step::voiceTool;
  window.arrange([](OnboardingControllerState& state) {
    state.completedInputMethodGuideSteps = {1, 2, 3, 4};
  });
  const VoiceKeyMode before = window.settings->voiceAudio().voiceKeyMode.get();
  window.controller->continueFlow();
  EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), Step::voiceTest);
  EXPECT_EQ(window.settings->onboarding().stagedVoiceToolBinding.get(), std::nullopt);
  EXPECT_EQ(window.settings->voiceAudio().voiceKeyMode.get(), before);
  EXPECT_TRUE(window.coordinator.calls.empty());
}

TEST(OnboardingContinue, theVoiceTestVerifiesTheStagedBindingAndRecordsNoPass) {
  Window window;
  window.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  window.settings->onboarding().setOnboardingVoiceTool(Tool::doubao);
  const auto plan = window.controller->proposedPairingPlan();
  ASSERT_TRUE(plan);
  window.settings->onboarding().beginOnboardingVoiceTrial(*plan);
  window.settings->onboarding().onboardingStep = Step::voiceTest;
  passVoiceTest(window, Tool::doubao);
  window.controller->continueFlow();
  ASSERT_TRUE(window.settings->onboarding().verifiedVoiceToolBinding.get());
  EXPECT_EQ(window.settings->onboarding().verifiedVoiceToolBinding.get()->validationState,
            VoiceToolBindingValidationState::verified);
  EXPECT_EQ(window.settings->onboarding().stagedVoiceToolBinding.get(), std::nullopt);
  EXPECT_TRUE(window.settings->onboarding().firstUseEvents().empty());
  EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), Step::controls);
}

TEST(OnboardingContinue, completeRecordsItsPassThenTheCompletion) {
  Window window;
  OnboardingController::Options options;
  options.completeRuntimeReadyOverride = true;
  window.makeController(std::move(options));
  window.settings->onboarding().onboardingStep = Step::complete;
  window.controller->continueFlow();
  EXPECT_EQ(recordedEvents(*window.settings),
            (std::vector{std::pair{FirstUseEventKind::passed, Step::complete},
                         std::pair{FirstUseEventKind::completed, Step::complete}}));
  EXPECT_EQ(window.settings->onboarding().onboardingCompletedVersion.get(), 1);
  EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), Step::complete);
}

// ---- Back ----

TEST(OnboardingBack, leavingTheVoiceTestPutsTheVoiceConfigurationBackBeforeTheStepChanges) {
  Window window;
  window.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  window.settings->onboarding().setOnboardingVoiceTool(Tool::doubao);
  window.settings->voiceAudio().voiceKeyMode = VoiceKeyMode::rightCommand;
  window.settings->onboarding().beginOnboardingVoiceTrial(
      *window.controller->proposedPairingPlan());
  ASSERT_EQ(window.settings->voiceAudio().voiceKeyMode.get(), VoiceKeyMode::function);
  window.settings->onboarding().onboardingStep = Step::voiceTest;
  const auto steps = window.settings->onboarding().onboardingStep.onDidChange([&](Step step) {
    window.coordinator.record(
        "step " + std::string(lumaro::toRaw(step)) + " voice key " +
        std::string(lumaro::toRaw(window.settings->voiceAudio().voiceKeyMode.get())));
  });
  lumaro::ScopedLogCapture log;
  window.controller->goBack(Step::voiceTool);
  EXPECT_EQ(window.coordinator.calls,
            (Calls{"applyHIDSettings(true, true)", "step voiceTool voice key right_command"}));
  EXPECT_EQ(log.linesStartingWith("ONBOARDING NAVIGATION"),
            Calls{"ONBOARDING NAVIGATION from=voiceTest to=voiceTool reason=user_back"});
  EXPECT_EQ(window.settings->onboarding().stagedVoiceToolBinding.get(), std::nullopt);
  EXPECT_TRUE(window.settings->onboarding().firstUseEvents().empty());
}

TEST(OnboardingBack, withoutAStagedTrialOnlyTheStepChanges) {
  Window window;
  window.settings->onboarding().onboardingStep = Step::audio;
  window.controller->goBack(Step::remote);
  EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), Step::remote);
  EXPECT_TRUE(window.coordinator.calls.empty());
  EXPECT_TRUE(window.settings->onboarding().firstUseEvents().empty());
}

// ---- Recovery cards ----

TEST(OnboardingRecoveryCard, theRemotePageShowsAMissingPhysicalRemoteItself) {
  Window window;
  window.settings->onboarding().onboardingStep = Step::remote;
  window.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  ASSERT_EQ(window.controller->failureReason(), Reason::remoteNotFound);
  EXPECT_FALSE(window.controller->shouldShowStandaloneRecoveryCard(Reason::remoteNotFound));
  EXPECT_TRUE(window.controller->shouldShowStandaloneRecoveryCard(Reason::remoteButtonNotReady));
  window.settings->onboarding().setOnboardingControlSource(Source::appleCompanion);
  EXPECT_TRUE(window.controller->shouldShowStandaloneRecoveryCard(Reason::remoteNotFound));
}

TEST(OnboardingRecoveryCard, theVoiceTestPageShowsItsOwnFourReasons) {
  struct CardCase {
    Reason reason;
    std::function<void(Window&)> arrange;
  };
  const auto failAttempt = [](FirstUseVoiceAttemptResult result) {
    return [result](Window& w) {
      w.arrange([&](OnboardingControllerState& state) {
        state.voiceAttempt.phase = FirstUseVoiceAttemptPhase::failed;
        state.voiceAttempt.result = result;
      });
    };
  };
  const CardCase cases[] = {
      {Reason::voiceComponentMissing,
       [](Window& w) {
         OnboardingController::Options options;
         options.siriRemoteComponentInstalledOverride = false;
         w.makeController(std::move(options));
         w.settings->onboarding().setOnboardingControlSource(Source::siriRemote);
       }},
      {Reason::voiceAuthorizationRequired,
       [](Window& w) {
         w.settings->onboarding().setOnboardingControlSource(Source::siriRemote);
         w.settings->preferences().siriRemoteNeedsUserAction = true;
       }},
      {Reason::voiceNoSamples, failAttempt(FirstUseVoiceAttemptResult::noSamples)},
      {Reason::voiceAudioDeliveryFailed,
       failAttempt(FirstUseVoiceAttemptResult::audioDeliveryFailed)},
  };
  for (const CardCase& c : cases) {
    SCOPED_TRACE(lumaro::toRaw(c.reason));
    Window window;
    window.settings->onboarding().onboardingStep = Step::voiceTest;
    c.arrange(window);
    ASSERT_EQ(window.controller->failureReason(), c.reason);
    EXPECT_FALSE(window.controller->shouldShowStandaloneRecoveryCard(c.reason));
    EXPECT_TRUE(window.controller->shouldShowStandaloneRecoveryCard(Reason::voiceManualInput));
  }
  // Another reason of the voice test stands below the page.
  Window window;
  window.settings->onboarding().onboardingStep = Step::voiceTest;
  failAttempt(FirstUseVoiceAttemptResult::manualInput)(window);
  EXPECT_TRUE(window.controller->shouldShowStandaloneRecoveryCard(Reason::voiceManualInput));
}

// ---- State ----

TEST(OnboardingState, theWindowOpensWithWhatTheSettingsAndTheSystemSay) {
  Window window;
  window.settings->onboarding().setOnboardingControlSource(Source::webRemote);
  window.settings->onboarding().pendingOnboardingVoiceKeyMigration = VoiceKeyMode::leftOption;
  window.installTypeless();
  const auto probe = std::make_shared<OnboardingInteractionProbe>();
  OnboardingController::Options options;
  options.interactionProbe = probe;
  options.zoomedGuideImageResourceName = "system-fn";
  OnboardingController& controller = window.makeController(std::move(options));
  const OnboardingControllerState& state = controller.state();
  EXPECT_TRUE(state.showAlternativeControlSources);
  EXPECT_EQ(state.voiceKeyMigrationSource, VoiceKeyMode::leftOption);
  EXPECT_EQ(state.voiceToolAvailability.at(Tool::typeless),
            OnboardingVoiceToolAvailability::available);
  EXPECT_EQ(state.voiceToolAvailability.at(Tool::doubao),
            OnboardingVoiceToolAvailability::notInstalled);
  EXPECT_EQ(state.zoomedGuideImageResourceName, "system-fn");
  EXPECT_FALSE(window.roles().events.siriRemotePackageInstalled()) << "no system root";

  // The zoom's changes are recorded with the probe, and each change is announced once.
  int changes = 0;
  const auto subscription = controller.stateChanged().connect([&] { ++changes; });
  window.arrange(
      [](OnboardingControllerState& state) { state.zoomedGuideImageResourceName.reset(); });
  window.arrange(
      [](OnboardingControllerState& state) { state.zoomedGuideImageResourceName.reset(); });
  EXPECT_EQ(probe->stateEvents, Calls{"guide.screenshot.zoom=-"});
  EXPECT_EQ(changes, 1);
}

TEST(OnboardingState, theSiriRemotePackageIsFoundByItsReceiptUnderTheSystemRoot) {
  lumaro::test::TemporaryFolder root;
  Window window;
  window.systemRoot = root.path();
  const auto installed = [&](OnboardingController::Options options) {
    window.makeController(std::move(options));
    return window.roles().events.siriRemotePackageInstalled();
  };
  EXPECT_FALSE(installed({}));
  const auto receipt = root.path() / "var/db/receipts/com.pw271x.Kestrune.siri-remote.plist";
  std::filesystem::create_directories(receipt.parent_path());
  std::ofstream(receipt) << "receipt";
  EXPECT_TRUE(installed({}));
  OnboardingController::Options options;
  options.siriRemotePackageInstalled = false;
  EXPECT_FALSE(installed(std::move(options)));
}

}  // namespace
}  // namespace kestrune
