// The chosen remote during onboarding: which buttons and voice streams count and what the remote
// step records of them, the one reconnect per visit, the preselection of a connected Xiaomi
// remote, the companions this build cannot serve, and choosing a control source; all fed
// through the coordinator's published values.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"

namespace kestrune {
namespace {

using Window = test::OnboardingControllerFixture;
using Step = OnboardingStep;
using Source = OnboardingControlSource;
using Calls = std::vector<std::string>;
using lumaro_mac_remote_core::WebRemoteSessionState;

constexpr std::string_view kRemoteInput = "ONBOARDING REMOTE_INPUT";

// The window shown on `step` with `source` chosen and a remote of `model` selected.
void showWithRemote(Window& window, Step step, Source source,
                    XiaomiRemoteModel model = XiaomiRemoteModel::rc001) {
  window.settings->profiles().remoteDeviceProfiles = std::vector{test::remoteProfile(1, model)};
  window.settings->profiles().selectedRemoteProfileID = test::profileUuid(1);
  window.settings->onboarding().setOnboardingControlSource(source);
  window.settings->onboarding().setOnboardingStep(step);
  window.controller->appear();
  window.settle();
}

void press(Window& window, RemoteButton button) {
  window.coordinator.lastPress = button;
}

void streamVoice(Window& window) {
  window.coordinator.streaming = true;
  window.coordinator.streaming = false;
}

TEST(OnboardingRemoteInput, eachNewButtonCountsOnceAndHeldButtonsCountTogether) {
  lumaro::ScopedLogCapture log;
  Window window;
  window.coordinator.connected = true;
  showWithRemote(window, Step::remote, Source::xiaomiRemote);

  press(window, RemoteButton::ok);
  press(window, RemoteButton::ok);
  press(window, RemoteButton::ok);
  EXPECT_EQ(log.linesStartingWith(kRemoteInput),
            std::vector<std::string>{"ONBOARDING REMOTE_INPUT observed=control "
                                     "source=physical_remote new_count=1 voice_count=0 "
                                     "control_count=1 last_input=control"});

  log.clear();
  window.coordinator.heldButtons = {RemoteButton::up, RemoteButton::down};
  window.coordinator.heldButtons = std::set<RemoteButton>{};
  EXPECT_EQ(log.linesStartingWith(kRemoteInput),
            std::vector<std::string>{"ONBOARDING REMOTE_INPUT observed=control "
                                     "source=physical_remote new_count=2 voice_count=0 "
                                     "control_count=3 last_input=control"});
  EXPECT_EQ(window.controller->state().observedRemoteButtons,
            (std::set{RemoteButton::up, RemoteButton::ok, RemoteButton::down}));
  // Connected: no reconnect.
  EXPECT_EQ(
      std::count(window.coordinator.calls.begin(), window.coordinator.calls.end(), "reconnect"), 0);

  // Entering the step again starts the count afresh.
  window.settings->onboarding().setOnboardingStep(Step::audio);
  window.settings->onboarding().setOnboardingStep(Step::remote);
  EXPECT_EQ(window.controller->state().remoteInputDiagnostic, FirstUseRemoteInputDiagnostic{});
  EXPECT_TRUE(window.controller->state().observedRemoteButtons.empty());
}

TEST(OnboardingRemoteInput, everyVoiceStreamOfTheRemoteCounts) {
  lumaro::ScopedLogCapture log;
  Window window;
  window.coordinator.connected = true;
  showWithRemote(window, Step::remote, Source::xiaomiRemote);
  window.coordinator.voiceSource = UsageEventSource::bluetoothRemote;
  streamVoice(window);
  streamVoice(window);
  streamVoice(window);
  press(window, RemoteButton::ok);
  EXPECT_EQ(log.linesStartingWith(kRemoteInput),
            (std::vector<std::string>{
                "ONBOARDING REMOTE_INPUT observed=voice source=bluetooth_remote voice_count=1 "
                "control_count=0 last_input=voice",
                "ONBOARDING REMOTE_INPUT observed=voice source=bluetooth_remote voice_count=2 "
                "control_count=0 last_input=voice",
                "ONBOARDING REMOTE_INPUT observed=voice source=bluetooth_remote voice_count=3 "
                "control_count=0 last_input=voice",
                "ONBOARDING REMOTE_INPUT observed=control source=physical_remote new_count=1 "
                "voice_count=3 control_count=1 last_input=control",
            }));

  // A phone's voice is not the Xiaomi remote's.
  log.clear();
  window.coordinator.voiceSource = UsageEventSource::nearbyPhone;
  streamVoice(window);
  EXPECT_TRUE(log.linesStartingWith(kRemoteInput).empty());
}

TEST(OnboardingRemoteInput, buttonsWhileDisconnectedReconnectOncePerVisit) {
  Window window;
  showWithRemote(window, Step::remote, Source::xiaomiRemote);
  const auto reconnects = [&] {
    return std::count(window.coordinator.calls.begin(), window.coordinator.calls.end(),
                      "reconnect");
  };
  press(window, RemoteButton::ok);
  press(window, RemoteButton::up);
  window.coordinator.heldButtons = {RemoteButton::down};
  EXPECT_EQ(reconnects(), 1);

  window.settings->onboarding().setOnboardingStep(Step::audio);
  window.settings->onboarding().setOnboardingStep(Step::remote);
  press(window, RemoteButton::ok);
  press(window, RemoteButton::left);
  EXPECT_EQ(reconnects(), 2);
}

TEST(OnboardingRemoteInput, onlyTheChosenRemoteAndMethodCount) {
  struct ButtonCase {
    const char* name;
    Source source;
    XiaomiRemoteModel model;
    std::optional<OnboardingAppleRemoteGeneration> generation;
    std::optional<UsageEventSource> companion;
    std::vector<std::string> lines;
  };
  const ButtonCase cases[] = {
      {"a Siri Remote of the other generation",
       Source::siriRemote,
       XiaomiRemoteModel::appleSiriRemoteA2854,
       OnboardingAppleRemoteGeneration::generation6,
       std::nullopt,
       {}},
      {"a Chromecast remote for the Xiaomi remote",
       Source::xiaomiRemote,
       XiaomiRemoteModel::chromecastVoiceRemote,
       std::nullopt,
       std::nullopt,
       {}},
      {"the web remote for the iPhone app",
       Source::appleCompanion,
       XiaomiRemoteModel::rc001,
       std::nullopt,
       UsageEventSource::webRemote,
       {}},
      {"the web remote for the web remote",
       Source::webRemote,
       XiaomiRemoteModel::rc001,
       std::nullopt,
       UsageEventSource::webRemote,
       {"ONBOARDING REMOTE_INPUT observed=control source=web_remote new_count=1 voice_count=0 "
        "control_count=1 last_input=control"}},
      {"the phone for the iPhone app",
       Source::appleCompanion,
       XiaomiRemoteModel::rc001,
       std::nullopt,
       UsageEventSource::nearbyPhone,
       {"ONBOARDING REMOTE_INPUT observed=control source=nearby_phone new_count=1 voice_count=0 "
        "control_count=1 last_input=control"}},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    lumaro::ScopedLogCapture log;
    OnboardingController::Options options;
    options.selectableControlSources = {Source::xiaomiRemote, Source::siriRemote};
    Window window(options);
    window.coordinator.connected = true;
    showWithRemote(window, Step::remote, c.source, c.model);
    if (c.generation) {
      window.settings->onboarding().setOnboardingAppleRemoteGeneration(c.generation);
    }
    if (c.companion) {
      window.coordinator.lastMobileButton =
          MobileRemoteButtonObservation{.source = *c.companion, .button = RemoteButton::ok};
    } else {
      press(window, RemoteButton::ok);
      window.coordinator.heldButtons = {RemoteButton::up};
    }
    EXPECT_EQ(log.linesStartingWith(kRemoteInput), c.lines);
  }
}

TEST(OnboardingRemoteInput, theControlsStepCollectsTriedButtonsSilently) {
  lumaro::ScopedLogCapture log;
  Window window;
  window.coordinator.connected = true;
  showWithRemote(window, Step::controls, Source::xiaomiRemote);
  press(window, RemoteButton::ok);
  window.coordinator.heldButtons = {RemoteButton::up, RemoteButton::down};
  window.coordinator.heldButtons = std::set<RemoteButton>{};
  EXPECT_EQ(window.controller->state().testedControlButtons,
            (std::set{RemoteButton::up, RemoteButton::ok, RemoteButton::down}));
  EXPECT_TRUE(window.controller->canContinue());
  EXPECT_TRUE(log.linesStartingWith(kRemoteInput).empty());
}

TEST(OnboardingRemoteInput, theRemotesVoiceOnTheVoiceTestBeginsAndEndsAnAttempt) {
  Window window;
  window.coordinator.connected = true;
  showWithRemote(window, Step::voiceTest, Source::xiaomiRemote);
  window.coordinator.voiceSource = UsageEventSource::bluetoothRemote;
  window.coordinator.streaming = true;
  EXPECT_TRUE(window.controller->state().voiceSessionStarted);
  EXPECT_EQ(window.controller->state().voiceAttempt.triggerPath, "bluetooth_remote");
  window.coordinator.streaming = false;
  EXPECT_TRUE(window.controller->state().voiceSessionEnded);
}

// ---- The connection ----

TEST(OnboardingRemoteConnection, aConnectedXiaomiRemoteIsChosenWhenNoneIsYet) {
  lumaro::ScopedLogCapture log;
  Window window;
  showWithRemote(window, Step::remoteAvailability, Source::unselected);
  EXPECT_EQ(window.settings->onboarding().onboardingControlSource.get(), Source::unselected);

  window.coordinator.connectedSources = {Source::xiaomiRemote};
  window.coordinator.connected = true;
  window.coordinator.connected = true;
  EXPECT_EQ(window.settings->onboarding().onboardingControlSource.get(), Source::xiaomiRemote);
  EXPECT_EQ(window.settings->onboarding().onboardingControlMethod.get(),
            OnboardingControlMethod::physicalRemote);
  EXPECT_EQ(
      log.linesStartingWith("ONBOARDING CONTROL_SOURCE"),
      std::vector<std::string>{
          "ONBOARDING CONTROL_SOURCE preselected=xiaomi_remote reason=connected_physical_remote"});

  // Once suppressed, the next chance is skipped and the one after taken.
  log.clear();
  window.controller->selectControlSource(Source::unselected);
  window.arrange([](OnboardingControllerState& state) {
    state.suppressConnectedPhysicalRemoteAutoRouteOnce = true;
  });
  window.application.activated.emit();
  EXPECT_EQ(window.settings->onboarding().onboardingControlSource.get(), Source::unselected);
  window.application.activated.emit();
  EXPECT_EQ(window.settings->onboarding().onboardingControlSource.get(), Source::xiaomiRemote);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING CONTROL_SOURCE").size(), 1u);
}

TEST(OnboardingRemoteConnection, preparingStartsEachSourceItsOwnWay) {
  struct PrepareCase {
    const char* name;
    Source source;
    bool started;
    bool discoveryBridge;
    Calls calls;
  };
  const PrepareCase cases[] = {
      {"Xiaomi, not started", Source::xiaomiRemote, false, false, {"applyHIDSettings(true, true)"}},
      {"Xiaomi, started without a bridge",
       Source::xiaomiRemote,
       true,
       false,
       {"startBluetoothDiscoveryIfNeeded(false)", "applyHIDSettings(true, true)"}},
      {"Xiaomi, started with a bridge",
       Source::xiaomiRemote,
       true,
       true,
       {"refreshDiscoveryBridge(false)", "applyHIDSettings(true, true)"}},
      {"Chromecast",
       Source::chromecastRemote,
       true,
       false,
       {"syncChromecastRuntimeState", "reconnect"}},
      {"iPhone app", Source::appleCompanion, true, false, {"setPhoneRemoteState(unavailable)"}},
      {"nothing chosen", Source::unselected, true, false, {}},
  };
  for (const PrepareCase& c : cases) {
    SCOPED_TRACE(c.name);
    Window window;
    window.coordinator.isStarted = c.started;
    window.coordinator.hasDiscoveryBridge = c.discoveryBridge;
    window.settings->onboarding().setOnboardingControlSource(c.source);
    window.roles().remoteInputs.prepareSelectedControlConnection();
    EXPECT_EQ(window.coordinator.calls, c.calls);
  }
}

TEST(OnboardingRemoteConnection, aWebRemoteIsMarkedUnavailableOnlyWhenItsSessionIsOver) {
  struct WebCase {
    const char* name;
    WebRemoteSessionState state;
    bool rejected;
  };
  const WebCase cases[] = {
      {"failed", WebRemoteSessionState{WebRemoteSessionState::Failed{}}, true},
      {"disabled", WebRemoteSessionState{WebRemoteSessionState::Disabled{}}, true},
      {"connected", WebRemoteSessionState{WebRemoteSessionState::Connected{}}, false},
      {"connecting", WebRemoteSessionState{WebRemoteSessionState::Connecting{}}, false},
  };
  for (const WebCase& c : cases) {
    SCOPED_TRACE(c.name);
    lumaro::ScopedLogCapture log;
    Window window;
    window.coordinator.webState = c.state;
    window.settings->onboarding().setOnboardingControlSource(Source::webRemote);
    window.roles().remoteInputs.prepareSelectedControlConnection();
    const WebRemoteSessionState unavailable{WebRemoteSessionState::Unavailable{}};
    EXPECT_EQ(window.coordinator.webState.get(), c.rejected ? unavailable : c.state);
    EXPECT_EQ(log.linesStartingWith("WEB REMOTE").size(), c.rejected ? 1u : 0u);
    if (c.rejected) {
      EXPECT_EQ(log.linesStartingWith("WEB REMOTE").front(),
                "WEB REMOTE phase=rejected reason=backend_not_included");
    }
  }
}

TEST(OnboardingRemoteConnection, aRetryRestartsTheSourcesConnection) {
  struct RestartCase {
    Source source;
    Calls calls;
  };
  const RestartCase cases[] = {
      {Source::siriRemote, {"enableSiriRemoteForOnboarding", "applyHIDSettings(true, true)"}},
      {Source::chromecastRemote, {"syncChromecastRuntimeState", "reconnect"}},
      {Source::appleCompanion,
       {"disablePhoneRemoteConnection", "setPhoneRemoteState(unavailable)"}},
      {Source::webRemote, {"disableWebRemoteConnection", "setWebRemoteState"}},
  };
  for (const RestartCase& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.source)));
    Window window;
    window.settings->onboarding().setOnboardingControlSource(c.source);
    window.roles().remoteInputs.restartSelectedControlConnection();
    EXPECT_EQ(window.coordinator.calls, c.calls);
  }
}

// ---- Choosing a control source ----

TEST(OnboardingControlSources, theOfferedListsFollowTheSelectableSources) {
  Window window;
  EXPECT_EQ(window.controller->availablePhysicalControlSources(),
            (std::vector{Source::xiaomiRemote, Source::chromecastRemote}));
  EXPECT_TRUE(window.controller->availableAlternativeControlSources().empty());

  OnboardingController::Options options;
  options.selectableControlSources = {Source::webRemote, Source::siriRemote, Source::xiaomiRemote,
                                      Source::appleCompanion};
  Window wider(options);
  EXPECT_EQ(wider.controller->availablePhysicalControlSources(),
            (std::vector{Source::siriRemote, Source::xiaomiRemote}));
  EXPECT_EQ(wider.controller->availableAlternativeControlSources(),
            (std::vector{Source::webRemote, Source::appleCompanion}));
}

TEST(OnboardingControlSources, choosingASourceStoresItAndStartsItsObservationAfresh) {
  Window window;
  window.settings->onboarding().setOnboardingAppleRemoteGeneration(
      OnboardingAppleRemoteGeneration::generation6);
  const auto seenSomething = [&] {
    window.arrange([](OnboardingControllerState& state) {
      state.observedRemoteButtons = {RemoteButton::ok};
      state.testedControlButtons = {RemoteButton::up};
      state.remoteInputDiagnostic.voiceButtonPressCount = 2;
      state.secureInputActive = true;
      state.lastLoggedSecureInputState = true;
    });
  };
  seenSomething();
  window.controller->selectControlSource(Source::chromecastRemote);
  const AppSettings& settings = *window.settings;
  EXPECT_EQ(settings.onboarding().onboardingControlSource.get(), Source::chromecastRemote);
  EXPECT_EQ(settings.onboarding().onboardingControlMethod.get(),
            OnboardingControlMethod::physicalRemote);
  EXPECT_EQ(settings.onboarding().onboardingRemoteAvailability.get(),
            OnboardingRemoteAvailability::hasRemote);
  EXPECT_EQ(settings.onboarding().onboardingAppleRemoteGeneration.get(), std::nullopt);
  EXPECT_EQ(settings.onboarding().onboardingPreferredGesture.get(), VoiceGestureMode::hold);

  // The source already stored still starts the observation afresh.
  seenSomething();
  window.controller->selectControlSource(Source::chromecastRemote);
  const OnboardingControllerState& state = window.controller->state();
  EXPECT_TRUE(state.observedRemoteButtons.empty());
  EXPECT_TRUE(state.testedControlButtons.empty());
  EXPECT_EQ(state.remoteInputDiagnostic, FirstUseRemoteInputDiagnostic{});
  EXPECT_EQ(state.secureInputActive, std::nullopt);
  EXPECT_EQ(state.lastLoggedSecureInputState, std::nullopt);
  EXPECT_FALSE(state.showAlternativeControlSources);
}

TEST(OnboardingControlSources, aSiriRemoteGenerationIsChosenOnlyWhileTheSiriRemoteIsOffered) {
  Window window;
  window.controller->selectAppleRemote(OnboardingAppleRemoteGeneration::generation6);
  EXPECT_EQ(window.settings->onboarding().onboardingControlSource.get(), Source::unselected);
  EXPECT_TRUE(window.coordinator.calls.empty());

  OnboardingController::Options options;
  options.selectableControlSources = {Source::siriRemote};
  Window offered(options);
  offered.controller->selectAppleRemote(OnboardingAppleRemoteGeneration::generation6);
  EXPECT_EQ(offered.settings->onboarding().onboardingControlSource.get(), Source::siriRemote);
  EXPECT_EQ(offered.settings->onboarding().onboardingAppleRemoteGeneration.get(),
            OnboardingAppleRemoteGeneration::generation6);
  EXPECT_EQ(offered.coordinator.calls, Calls{"enableSiriRemoteForOnboarding"});
}

}  // namespace
}  // namespace kestrune
