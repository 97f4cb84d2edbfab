// Help for a button check that does not progress, on the virtual clock: the secure-input
// warning's 3.0-second wait and which buttons count on each step, the Recheck with its input
// setup and its outcome 0.25 s later (which leaving the page does not cancel but the window's
// end does), the Chromecast remote's deferral from the remote and the controls steps and a
// click that comes after its conditions lapsed, and the web remote's retry. The log lines are
// checked against the onboarding's log grammar.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"
#include "tests/support/onboarding_controller/OnboardingLogGrammar.h"

// Named apart from the other controller tests it is compiled with.
namespace kestrune::button_check_help_tests {
namespace {

using Window = test::OnboardingControllerFixture;
using Step = OnboardingStep;
using Source = OnboardingControlSource;
using Lines = std::vector<std::string>;
using lumaro::platform::BluetoothAuthorization;
using lumaro_mac_remote_core::WebRemoteSessionState;

constexpr auto kSecond = lumaro::fromSeconds(1.0);
constexpr auto kRecheckDelay = lumaro::fromMilliseconds(250);
const std::string kRecovery = "ONBOARDING SECURE_INPUT phase=recovery";

// The window shown on `step` with `source` chosen (every physical remote is offered), secure
// keyboard entry on, the remote connected and every permission granted.
void showConnected(Window& window, Step step, Source source) {
  OnboardingController::Options options;
  options.selectableControlSources = {Source::xiaomiRemote, Source::siriRemote,
                                      Source::chromecastRemote};
  window.makeController(std::move(options));
  window.permissions = {BluetoothAuthorization::allowedAlways, true, true};
  window.inputSession.setSecureEventInputEnabled(true);
  window.coordinator.connectedSources = {source};
  window.settings->onboarding().setOnboardingControlSource(source);
  window.settings->onboarding().setOnboardingStep(step);
  window.controller->appear();
  window.settle();
}

// ---- The secure-input warning ----

TEST(OnboardingSecureInputWarning, fallsDueAfterThreeSecondsOfAConnectedRemoteWithoutAButton) {
  Window window;
  showConnected(window, Step::remote, Source::xiaomiRemote);
  OnboardingController& controller = *window.controller;
  int ticks = 0;
  int changes = 0;
  const auto tickFeed = controller.runtimeTicked().connect([&] { ++ticks; });
  const auto changeFeed = controller.stateChanged().connect([&] { ++changes; });

  window.advance(kSecond);
  EXPECT_EQ(ticks, 1);
  // The tick is announced although nothing changed: the uptime alone moves the warning.
  EXPECT_EQ(changes, 0);
  window.advance(kSecond);
  EXPECT_FALSE(controller.shouldShowSecureInputWarning());
  EXPECT_EQ(ticks, 2);
  window.advance(kSecond);
  EXPECT_TRUE(controller.shouldShowSecureInputWarning());

  // Secure keyboard entry turned off, or a button: no warning.
  window.inputSession.setSecureEventInputEnabled(false);
  window.advance(kSecond);
  EXPECT_FALSE(controller.shouldShowSecureInputWarning());
  window.inputSession.setSecureEventInputEnabled(true);
  window.advance(kSecond);
  EXPECT_TRUE(controller.shouldShowSecureInputWarning());
  window.roles().remoteInputs.recordRemoteControlButtons({RemoteButton::ok}, "physical_remote");
  EXPECT_FALSE(controller.shouldShowSecureInputWarning());
}

TEST(OnboardingSecureInputWarning, onTheControlsStepOnlyItsOwnButtonsCount) {
  Window window;
  showConnected(window, Step::controls, Source::chromecastRemote);
  OnboardingController& controller = *window.controller;
  window.arrange(
      [](OnboardingControllerState& state) { state.observedRemoteButtons = {RemoteButton::ok}; });
  window.advance(3 * kSecond);
  EXPECT_TRUE(controller.shouldShowSecureInputWarning()) << "the remote step's button";
  window.arrange(
      [](OnboardingControllerState& state) { state.testedControlButtons = {RemoteButton::up}; });
  EXPECT_FALSE(controller.shouldShowSecureInputWarning());
}

TEST(OnboardingSecureInputWarning, neverForTheCompanionsWhoseRecheckTouchesNoInputSetup) {
  for (const Source source : {Source::webRemote, Source::appleCompanion}) {
    SCOPED_TRACE(std::string(lumaro::toRaw(source)));
    lumaro::ScopedLogCapture log;
    Window window;
    showConnected(window, Step::remote, source);
    window.arrange([&](OnboardingControllerState& state) {
      state.secureInputActive = true;
      state.secureInputWaitStartedAtUptime = window.queue.clock().uptime();
    });
    window.advance(5 * kSecond);
    EXPECT_FALSE(window.controller->shouldShowSecureInputWarning());

    window.coordinator.calls.clear();
    window.controller->recheckSecureInput();
    window.advance(kRecheckDelay);
    EXPECT_TRUE(window.coordinator.calls.empty()) << window.coordinator.calls.front();
    EXPECT_EQ(log.linesStartingWith(kRecovery),
              (Lines{kRecovery + "_requested", kRecovery + "_completed result=unknown"}));
  }
}

TEST(OnboardingSecureInputWarning, recheckAppliesTheRemotesInputSetupAndRestartsTheWait) {
  struct Case {
    Source source;
    Lines calls;
  };
  const Case cases[] = {
      {Source::xiaomiRemote, {"applyHIDSettings(true, true)"}},
      {Source::siriRemote, {"applyHIDSettings(true, true)"}},
      // The connection's preparation.
      {Source::chromecastRemote, {"syncChromecastRuntimeState", "reconnect"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.source)));
    lumaro::ScopedLogCapture log;
    Window window;
    showConnected(window, Step::remote, c.source);
    OnboardingController& controller = *window.controller;
    window.advance(3 * kSecond);
    ASSERT_TRUE(controller.shouldShowSecureInputWarning());

    window.coordinator.calls.clear();
    controller.recheckSecureInput();
    EXPECT_EQ(window.coordinator.calls, c.calls);
    // Hidden at once though secure keyboard entry is still on.
    EXPECT_FALSE(controller.shouldShowSecureInputWarning());
    EXPECT_EQ(log.linesStartingWith(kRecovery), Lines{kRecovery + "_requested"});

    window.advance(kRecheckDelay - lumaro::fromMilliseconds(1));
    EXPECT_EQ(log.linesStartingWith(kRecovery).size(), 1U);
    window.advance(lumaro::fromMilliseconds(1));
    EXPECT_EQ(log.linesStartingWith(kRecovery).back(), kRecovery + "_completed result=unknown");

    // Back once three seconds passed since the Recheck without a button.
    window.advance(lumaro::fromMilliseconds(2700));
    EXPECT_FALSE(controller.shouldShowSecureInputWarning());
    window.advance(lumaro::fromMilliseconds(50));
    EXPECT_TRUE(controller.shouldShowSecureInputWarning());
    test::expectEveryLineFitsTheGrammar(log.lines(), kRecovery);
  }
}

TEST(OnboardingSecureInputWarning, aButtonWithinTheQuarterSecondIsTheRechecksOutcome) {
  lumaro::ScopedLogCapture log;
  Window window;
  showConnected(window, Step::remote, Source::xiaomiRemote);
  window.advance(3 * kSecond);
  window.controller->recheckSecureInput();
  window.advance(lumaro::fromMilliseconds(100));
  window.coordinator.lastPress = RemoteButton::ok;
  window.advance(lumaro::fromMilliseconds(150));
  EXPECT_EQ(log.linesStartingWith(kRecovery).back(),
            kRecovery + "_completed result=button_received");
}

TEST(OnboardingSecureInputWarning, theOutcomeOutlivesThePageButNotTheWindow) {
  lumaro::ScopedLogCapture log;
  Window window;
  showConnected(window, Step::remote, Source::xiaomiRemote);
  window.controller->recheckSecureInput();
  window.settings->onboarding().setOnboardingStep(Step::audio);
  window.advance(kRecheckDelay);
  EXPECT_EQ(log.linesStartingWith(kRecovery).back(), kRecovery + "_completed result=unknown");

  log.clear();
  window.settings->onboarding().setOnboardingStep(Step::remote);
  window.controller->recheckSecureInput();
  window.makeController();  // the window closed
  window.advance(kRecheckDelay);
  EXPECT_EQ(log.linesStartingWith(kRecovery), Lines{kRecovery + "_requested"});
}

// ---- The Chromecast remote's deferral ----

VoiceToolUserBinding binding(OnboardingVoiceTool tool, VoiceToolBindingValidationState state) {
  VoiceToolUserBinding made;
  made.tool = tool;
  made.validationState = state;
  return made;
}

TEST(OnboardingChromecastDeferral, fromTheRemoteStepToAudioWhileNoButtonWasSeen) {
  lumaro::ScopedLogCapture log;
  Window window;
  showConnected(window, Step::remote, Source::chromecastRemote);
  OnboardingController& controller = *window.controller;
  ASSERT_EQ(controller.deferredChromecastButtonCheckDestination(), Step::audio);
  // Another destination than the one offered does nothing.
  controller.deferChromecastButtonCheck(Step::complete);
  EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), Step::remote);
  controller.deferChromecastButtonCheck(Step::audio);
  EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), Step::audio);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING CHROMECAST"),
            Lines{"ONBOARDING CHROMECAST controls=deferred step=remote"});
  test::expectEveryLineFitsTheGrammar(log.lines(), "ONBOARDING CHROMECAST");

  window.settings->onboarding().setOnboardingStep(Step::remote);
  window.roles().remoteInputs.recordRemoteControlButtons({RemoteButton::ok}, "physical_remote");
  EXPECT_EQ(controller.deferredChromecastButtonCheckDestination(), std::nullopt);
}

TEST(OnboardingChromecastDeferral, aLapsedConditionHidesItAndVoidsAClickBuiltBefore) {
  struct Case {
    const char* name;
    std::function<void(Window&)> lapse;
  };
  const Case cases[] = {
      {"Input Monitoring withdrawn",
       [](Window& window) {
         window.arrange(
             [](OnboardingControllerState& state) { state.inputMonitoringGranted = false; });
       }},
      {"Bluetooth not allowed",
       [](Window& window) {
         window.arrange([](OnboardingControllerState& state) {
           state.bluetoothAuthorization = BluetoothAuthorization::denied;
         });
       }},
      {"the remote disconnected",
       [](Window& window) { window.coordinator.connectedSources.clear(); }},
      {"another remote chosen",
       [](Window& window) {
         window.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
       }},
  };
  for (const Step step : {Step::remote, Step::controls}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(lumaro::toRaw(step)) + ": " + c.name);
      lumaro::ScopedLogCapture log;
      Window window;
      window.settings->onboarding().onboardingVoiceTool = OnboardingVoiceTool::typeless;
      window.settings->onboarding().verifiedVoiceToolBinding =
          binding(OnboardingVoiceTool::typeless, VoiceToolBindingValidationState::verified);
      showConnected(window, step, Source::chromecastRemote);
      const std::optional<Step> offered =
          window.controller->deferredChromecastButtonCheckDestination();
      ASSERT_EQ(offered, step == Step::remote ? Step::audio : Step::complete);

      c.lapse(window);
      EXPECT_EQ(window.controller->deferredChromecastButtonCheckDestination(), std::nullopt);
      window.controller->deferChromecastButtonCheck(*offered);
      EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), step);
      EXPECT_TRUE(log.linesStartingWith("ONBOARDING CHROMECAST").empty());
    }
  }
}

TEST(OnboardingChromecastDeferral, fromTheControlsStepOnlyWithTheSelectedToolVerified) {
  using State = VoiceToolBindingValidationState;
  struct Case {
    const char* name;
    std::optional<VoiceToolUserBinding> verified;
    std::set<RemoteButton> tried;
    std::optional<Step> destination;
  };
  const Case cases[] = {
      {"verified, nothing tried",
       binding(OnboardingVoiceTool::typeless, State::verified),
       {},
       Step::complete},
      {"verified, two tried",
       binding(OnboardingVoiceTool::typeless, State::verified),
       {RemoteButton::up, RemoteButton::ok},
       Step::complete},
      {"verified, three tried",
       binding(OnboardingVoiceTool::typeless, State::verified),
       {RemoteButton::up, RemoteButton::ok, RemoteButton::down},
       std::nullopt},
      {"no verified binding", std::nullopt, {}, std::nullopt},
      {"only staged", binding(OnboardingVoiceTool::typeless, State::staged), {}, std::nullopt},
      {"failed", binding(OnboardingVoiceTool::typeless, State::failed), {}, std::nullopt},
      {"another tool's", binding(OnboardingVoiceTool::doubao, State::verified), {}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    lumaro::ScopedLogCapture log;
    Window window;
    window.settings->onboarding().onboardingVoiceTool = OnboardingVoiceTool::typeless;
    window.settings->onboarding().verifiedVoiceToolBinding = c.verified;
    showConnected(window, Step::controls, Source::chromecastRemote);
    window.arrange([&](OnboardingControllerState& state) { state.testedControlButtons = c.tried; });
    EXPECT_EQ(window.controller->deferredChromecastButtonCheckDestination(), c.destination);
    if (c.destination) {
      window.controller->deferChromecastButtonCheck(*c.destination);
      EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), Step::complete);
      EXPECT_EQ(log.linesStartingWith("ONBOARDING CHROMECAST"),
                Lines{"ONBOARDING CHROMECAST controls=deferred step=controls"});
    }
  }
}

// ---- The web remote's retry ----

TEST(OnboardingWebRemoteRetry, marksTheSessionUnavailableAndLogsTheRejection) {
  lumaro::ScopedLogCapture log;
  Window window;
  window.coordinator.webState = WebRemoteSessionState{WebRemoteSessionState::Disabled{}};
  window.controller->retryWebRemote();
  EXPECT_EQ(window.coordinator.calls, Lines{"setWebRemoteState"});
  EXPECT_TRUE(window.coordinator.webState.get().is<WebRemoteSessionState::Unavailable>());
  EXPECT_EQ(log.linesStartingWith("WEB REMOTE"),
            Lines{"WEB REMOTE phase=rejected reason=backend_not_included"});
  test::expectEveryLineFitsTheGrammar(log.lines(), "WEB REMOTE");
}

}  // namespace
}  // namespace kestrune::button_check_help_tests
