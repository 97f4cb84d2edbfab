// The window's events and the work of entering a step: appearing, the two refresh timers, the
// application's activation and launch deep link, the step observer with the Siri Remote guard,
// and the failure reason derived again after changes; on the virtual clock.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Log.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/ProfileBindingStore.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"

namespace kestrune {
namespace {

using lumaro::platform::BluetoothAuthorization;
using Window = test::OnboardingControllerFixture;
using Step = OnboardingStep;
using Source = OnboardingControlSource;
using Kind = FirstUseEventKind;
using Calls = std::vector<std::string>;

constexpr auto kSecond = lumaro::fromSeconds(1.0);

std::vector<std::pair<Kind, Step>> eventsSince(const AppSettings& settings, std::size_t first) {
  std::vector<std::pair<Kind, Step>> events;
  const auto all = settings.onboarding().firstUseEvents();
  for (std::size_t index = first; index < all.size(); ++index) {
    events.emplace_back(all[index].kind, all[index].step);
  }
  return events;
}

// The constant list with the Siri Remote among the physical remotes.
OnboardingController::Options offeringSiriRemote() {
  OnboardingController::Options options;
  options.selectableControlSources = {Source::xiaomiRemote, Source::siriRemote};
  return options;
}

// The window shown on `step`, with everything its appearing started run.
void appearOn(Window& window, Step step) {
  window.settings->onboarding().setOnboardingStep(step);
  window.controller->appear();
  window.settle();
}

// ---- Appearing and the step observer ----

TEST(OnboardingEvents, appearingLogsWhetherTheSiriRemoteIsOfferedAndEntersTheStoredStep) {
  lumaro::ScopedLogCapture log;
  Window window;
  appearOn(window, Step::permissions);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING SIRI_REMOTE phase=availability"),
            std::vector<std::string>{
                "ONBOARDING SIRI_REMOTE phase=availability installed=false available=false"});
  EXPECT_EQ(eventsSince(*window.settings, 0),
            (std::vector<std::pair<Kind, Step>>{{Kind::entered, Step::permissions},
                                                {Kind::blocked, Step::permissions}}));
  EXPECT_EQ(window.settings->onboarding().onboardingSiriRemoteInitiallyEnabled(), false);

  lumaro::ScopedLogCapture offered;
  OnboardingController::Options installed = offeringSiriRemote();
  installed.siriRemotePackageInstalled = true;
  Window siriWindow(installed);
  siriWindow.controller->appear();
  EXPECT_EQ(offered.linesStartingWith("ONBOARDING SIRI_REMOTE phase=availability"),
            std::vector<std::string>{
                "ONBOARDING SIRI_REMOTE phase=availability installed=true available=true"});
}

TEST(OnboardingEvents, everyStepChangePreparesTheNewStepOnce) {
  Window window;
  appearOn(window, Step::welcome);
  window.settings->onboarding().setOnboardingVoiceBindingPreference(
      OnboardingVoiceBindingPreference::learnCurrent);
  const std::size_t before = window.settings->onboarding().firstUseEvents().size();
  window.coordinator.calls.clear();

  window.settings->onboarding().setOnboardingStep(Step::voiceTool);
  window.settings->onboarding().setOnboardingStep(Step::voiceTool);
  EXPECT_EQ(window.settings->onboarding().onboardingVoiceBindingPreference.get(),
            OnboardingVoiceBindingPreference::documentedDefault);
  window.settings->onboarding().setOnboardingStep(Step::audio);
  window.settle();
  EXPECT_EQ(eventsSince(*window.settings, before),
            (std::vector<std::pair<Kind, Step>>{{Kind::entered, Step::voiceTool},
                                                {Kind::entered, Step::audio},
                                                {Kind::blocked, Step::audio}}));
  EXPECT_EQ(window.coordinator.calls, Calls{"refreshAudioDevices"});
}

TEST(OnboardingEvents, aSiriRemoteThatIsNotOfferedSendsEveryStepBackToTheChoiceOfRemote) {
  struct GuardCase {
    const char* name;
    Step shownOn;
    Step askedFor;
  };
  const GuardCase cases[] = {
      {"a change to another step", Step::welcome, Step::permissions},
      {"a change to the voice test", Step::welcome, Step::voiceTest},
      // Nothing comes back from the setter here: the choice is prepared all the same.
      {"the choice of remote already current", Step::remoteAvailability, Step::remoteAvailability},
  };
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    lumaro::ScopedLogCapture log;
    Window window;
    window.coordinator.connectedSources = {Source::xiaomiRemote};
    window.settings->onboarding().setOnboardingStep(c.shownOn);
    const auto chooseSiriRemote = [&] {
      window.settings->onboarding().setOnboardingAppleRemoteGeneration(
          OnboardingAppleRemoteGeneration::generation7);
    };
    std::size_t before = 0;
    if (c.shownOn == c.askedFor) {
      chooseSiriRemote();
      before = window.settings->onboarding().firstUseEvents().size();
      window.controller->appear();
    } else {
      window.controller->appear();
      window.settle();
      chooseSiriRemote();
      before = window.settings->onboarding().firstUseEvents().size();
      log.clear();
      window.settings->onboarding().setOnboardingStep(c.askedFor);
    }
    window.settle();

    EXPECT_EQ(window.settings->onboarding().onboardingStep.get(), Step::remoteAvailability);
    EXPECT_EQ(window.settings->onboarding().onboardingAppleRemoteGeneration.get(), std::nullopt);
    EXPECT_EQ(eventsSince(*window.settings, before),
              (std::vector<std::pair<Kind, Step>>{{Kind::entered, Step::remoteAvailability}}));
    // The choice of remote was prepared: the connected Xiaomi remote is chosen for the user.
    EXPECT_EQ(window.settings->onboarding().onboardingControlSource.get(), Source::xiaomiRemote);
    EXPECT_EQ(log.linesStartingWith("ONBOARDING CONTROL_SOURCE").size(), 1u);
  }
}

TEST(OnboardingEvents, anOfferedSiriRemoteWithoutAGenerationGetsOneFromTheSelectedProfile) {
  struct GenerationCase {
    std::optional<XiaomiRemoteModel> selected;
    OnboardingAppleRemoteGeneration stored;
  };
  const GenerationCase cases[] = {
      {std::nullopt, OnboardingAppleRemoteGeneration::generation7},
      {XiaomiRemoteModel::appleSiriRemoteA2540, OnboardingAppleRemoteGeneration::generation6},
      {XiaomiRemoteModel::appleSiriRemoteA2854, OnboardingAppleRemoteGeneration::generation7},
  };
  for (const GenerationCase& c : cases) {
    Window window(offeringSiriRemote());
    if (c.selected) {
      window.settings->profiles().remoteDeviceProfiles =
          std::vector{test::remoteProfile(1, *c.selected)};
      window.settings->profiles().selectedRemoteProfileID = test::profileUuid(1);
    } else {
      window.settings->profiles().selectedRemoteProfileID = std::nullopt;
    }
    window.settings->onboarding().setOnboardingControlSource(Source::siriRemote);
    appearOn(window, Step::remoteAvailability);
    EXPECT_EQ(window.settings->onboarding().onboardingAppleRemoteGeneration.get(), c.stored);
    EXPECT_EQ(window.settings->onboarding().onboardingControlSource.get(), Source::siriRemote);
  }
}

// ---- The refreshes and their timers ----

TEST(OnboardingEvents, thePermissionTimerReadsOnlyWhileTheApplicationIsActive) {
  Window window;
  window.application.active = false;
  appearOn(window, Step::welcome);
  ASSERT_EQ(window.permissionReadings, 1);

  window.advance(10 * kSecond);
  EXPECT_EQ(window.permissionReadings, 1);

  window.application.active = true;
  window.permissions = {.bluetooth = BluetoothAuthorization::allowedAlways,
                        .inputMonitoring = true,
                        .accessibility = true};
  window.advance(2 * kSecond);
  EXPECT_EQ(window.permissionReadings, 2);
  EXPECT_EQ(window.controller->state().bluetoothAuthorization,
            BluetoothAuthorization::allowedAlways);
  EXPECT_TRUE(window.controller->state().accessibilityGranted);

  // Three quick requests share one reading.
  window.roles().permissions.refreshPermissionStates();
  window.roles().permissions.refreshPermissionStates();
  window.roles().permissions.refreshPermissionStates();
  window.settle();
  EXPECT_EQ(window.permissionReadings, 3);

  // A fixed answer of the screenshot modes wins over the application's activity.
  OnboardingController::Options fixedInBackground;
  fixedInBackground.permissionRefreshInForegroundOverride = false;
  Window background(fixedInBackground);
  appearOn(background, Step::welcome);
  background.advance(6 * kSecond);
  EXPECT_EQ(background.permissionReadings, 1);
}

TEST(OnboardingEvents, theWindowGoingAwayStopsItsTimersAndIgnoresALateReading) {
  Window window;
  appearOn(window, Step::welcome);
  window.roles().permissions.refreshPermissionStates();
  window.controller.reset();
  window.advance(10 * kSecond);
  EXPECT_EQ(window.permissionReadings, 2);
  EXPECT_EQ(window.queue.pendingCount(), 0u);
}

TEST(OnboardingEvents, theInputMethodStatusIsLoggedOnlyForTheTwoInputMethods) {
  lumaro::ScopedLogCapture log;
  Window window;
  const auto doubao = window.inputSources.install("com.bytedance.inputmethod.doubaoime.pinyin");
  window.settings->onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::doubao);
  appearOn(window, Step::voiceTool);
  EXPECT_EQ(window.controller->state().inputSourceSwitchResult,
            OnboardingInputSourceSwitchResult::notSelected);

  window.inputSources.makeCurrent(doubao);
  window.roles().voiceTool.refreshSelectedInputMethodStatus();
  window.settings->onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::weixin);
  window.roles().voiceTool.refreshSelectedInputMethodStatus();
  EXPECT_EQ(log.linesStartingWith("ONBOARDING INPUT SOURCE"),
            (std::vector<std::string>{
                "ONBOARDING INPUT SOURCE tool=doubao observed=not_selected",
                "ONBOARDING INPUT SOURCE tool=doubao observed=selected",
                "ONBOARDING INPUT SOURCE tool=weixin observed=unavailable",
            }));

  log.clear();
  for (const OnboardingVoiceTool tool :
       {OnboardingVoiceTool::typeless, OnboardingVoiceTool::melra, OnboardingVoiceTool::other}) {
    window.settings->onboarding().setOnboardingVoiceTool(tool);
    window.roles().voiceTool.refreshSelectedInputMethodStatus();
    EXPECT_EQ(window.controller->state().inputSourceSwitchResult,
              OnboardingInputSourceSwitchResult::notApplicable);
  }
  EXPECT_TRUE(log.linesStartingWith("ONBOARDING INPUT SOURCE").empty());
}

TEST(OnboardingEvents, secureKeyboardEntryIsLoggedOncePerChange) {
  struct SecureCase {
    const char* name;
    std::vector<bool> samples;
    std::vector<std::string> lines;
  };
  const SecureCase cases[] = {
      {"on, then off",
       {true, true, false, false},
       {"ONBOARDING SECURE_INPUT phase=state_changed active=true",
        "ONBOARDING SECURE_INPUT phase=state_changed active=false"}},
      {"steady",
       {false, false, false},
       {"ONBOARDING SECURE_INPUT phase=state_changed active=false"}},
  };
  for (const SecureCase& c : cases) {
    SCOPED_TRACE(c.name);
    lumaro::ScopedLogCapture log;
    Window window;
    window.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
    window.inputSession.setSecureEventInputEnabled(c.samples.front());
    appearOn(window, Step::remote);
    for (std::size_t index = 1; index < c.samples.size(); ++index) {
      window.inputSession.setSecureEventInputEnabled(c.samples[index]);
      window.advance(kSecond);
    }
    EXPECT_EQ(log.linesStartingWith("ONBOARDING SECURE_INPUT"), c.lines);
    EXPECT_EQ(window.controller->state().secureInputActive, c.samples.back());
  }
}

TEST(OnboardingEvents, theSecureInputWaitRunsWhileTheConnectedRemoteShowsNoButton) {
  Window window;
  window.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  appearOn(window, Step::remote);
  EXPECT_EQ(window.controller->state().secureInputWaitStartedAtUptime, std::nullopt);

  window.coordinator.connectedSources = {Source::xiaomiRemote};
  window.advance(kSecond);
  const auto started = window.controller->state().secureInputWaitStartedAtUptime;
  ASSERT_TRUE(started);
  window.advance(kSecond);
  EXPECT_EQ(window.controller->state().secureInputWaitStartedAtUptime, started);

  window.roles().remoteInputs.recordRemoteControlButtons({RemoteButton::ok}, "physical_remote");
  window.advance(kSecond);
  EXPECT_EQ(window.controller->state().secureInputWaitStartedAtUptime, std::nullopt);

  // Off the remote and controls steps nothing is watched.
  window.settings->onboarding().setOnboardingStep(Step::audio);
  window.advance(kSecond);
  EXPECT_EQ(window.controller->state().secureInputActive, std::nullopt);
  EXPECT_EQ(window.controller->state().lastLoggedSecureInputState, std::nullopt);
}

// ---- The shell's events ----

TEST(OnboardingEvents, activationDoesTheWorkOfTheCurrentStep) {
  struct ActivationCase {
    Step step;
    Calls calls;
  };
  const ActivationCase cases[] = {
      {Step::complete, {"applyHIDSettings(true, true)", "refreshAudioDevices"}},
      {Step::audio, {"refreshAudioDevices"}},
      {Step::remote, {"applyHIDSettings(true, true)"}},
      {Step::welcome, {}},
  };
  for (const ActivationCase& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.step)));
    Window window;
    window.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
    appearOn(window, c.step);
    const int readings = window.permissionReadings;
    window.coordinator.calls.clear();
    window.application.activated.emit();
    window.settle();
    EXPECT_EQ(window.coordinator.calls, c.calls);
    EXPECT_EQ(window.permissionReadings, readings + 1);
  }
}

TEST(OnboardingEvents, onlyMelrasLaunchLinkRefreshesTheInstalledTools) {
  Window window;
  appearOn(window, Step::voiceTool);
  window.installTypeless();
  const auto typeless = [&] {
    return window.controller->state().voiceToolAvailability.at(OnboardingVoiceTool::typeless);
  };
  const auto before = typeless();
  window.application.deepLinks.emit(std::optional<std::string>("typeless"));
  window.application.deepLinks.emit(std::nullopt);
  EXPECT_EQ(typeless(), before);
  window.application.deepLinks.emit(std::optional<std::string>("melra"));
  EXPECT_EQ(typeless(), OnboardingVoiceToolAvailability::available);
}

// ---- The failure reason ----

TEST(OnboardingEvents, aChangedFailureReasonIsRecordedOnTheNextTurn) {
  Window window;
  window.settings->onboarding().setOnboardingControlSource(Source::xiaomiRemote);
  appearOn(window, Step::remote);
  const std::size_t before = window.settings->onboarding().firstUseEvents().size();

  // The coordinator announces the connection before it stores it.
  window.coordinator.connectedSources = {Source::xiaomiRemote};
  window.coordinator.connected = true;
  EXPECT_EQ(window.settings->onboarding().firstUseEvents().size(), before);
  window.settle();
  window.roles().remoteInputs.recordRemoteControlButtons({RemoteButton::ok}, "physical_remote");
  window.settle();
  EXPECT_EQ(eventsSince(*window.settings, before),
            (std::vector<std::pair<Kind, Step>>{{Kind::recovered, Step::remote},
                                                {Kind::blocked, Step::remote},
                                                {Kind::recovered, Step::remote},
                                                {Kind::passed, Step::remote}}));
  // Nothing changed since: nothing more is recorded.
  window.coordinator.willChange.emit();
  window.settle();
  EXPECT_EQ(window.settings->onboarding().firstUseEvents().size(), before + 4);
}

}  // namespace
}  // namespace kestrune
