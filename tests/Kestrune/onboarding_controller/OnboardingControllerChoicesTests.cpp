// What the choice pages and the permissions page ask of the onboarding controller: unfolding the
// companions, choosing a control method with the connection of the method left switched off,
// and the three permission requests, none of which touches anything while a probe is present.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"

namespace kestrune {
namespace {

using Window = test::OnboardingControllerFixture;
using Method = OnboardingControlMethod;
using Source = OnboardingControlSource;
using Calls = std::vector<std::string>;
using lumaro::platform::BluetoothAuthorization;

constexpr const char* kBluetoothPane =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Bluetooth";

// Something seen of the remote on an earlier visit, which a new choice forgets.
void seeSomething(Window& window) {
  window.arrange([&](OnboardingControllerState& state) {
    state.observedRemoteButtons = {RemoteButton::ok};
    state.testedControlButtons = {RemoteButton::up};
    state.remoteInputDiagnostic.controlButtonObservationCount = 3;
    state.secureInputActive = true;
    state.secureInputWaitStartedAtUptime = lumaro::uptimeAt(std::chrono::seconds(4));
    state.lastLoggedSecureInputState = false;
  });
}

void expectNothingSeen(const OnboardingControllerState& state) {
  EXPECT_TRUE(state.observedRemoteButtons.empty());
  EXPECT_TRUE(state.testedControlButtons.empty());
  EXPECT_EQ(state.remoteInputDiagnostic, FirstUseRemoteInputDiagnostic{});
  EXPECT_EQ(state.secureInputActive, std::nullopt);
  EXPECT_EQ(state.secureInputWaitStartedAtUptime, std::nullopt);
  EXPECT_EQ(state.lastLoggedSecureInputState, std::nullopt);
}

TEST(OnboardingControlChoices, theExpansionRowFlipsTheCompanionsAndAChoiceSetsThem) {
  OnboardingController::Options options;
  options.selectableControlSources = {Source::xiaomiRemote, Source::appleCompanion,
                                      Source::webRemote};
  Window window(options);
  int changes = 0;
  const auto subscription = window.controller->stateChanged().connect([&] { ++changes; });
  window.controller->toggleAlternativeControlSources();
  EXPECT_TRUE(window.controller->state().showAlternativeControlSources);
  window.controller->toggleAlternativeControlSources();
  EXPECT_FALSE(window.controller->state().showAlternativeControlSources);
  EXPECT_EQ(changes, 2);

  // A companion keeps the list open, a remote closes it.
  window.controller->selectControlSource(Source::webRemote);
  EXPECT_TRUE(window.controller->state().showAlternativeControlSources);
  window.controller->selectControlSource(Source::xiaomiRemote);
  EXPECT_FALSE(window.controller->state().showAlternativeControlSources);
}

TEST(OnboardingControlChoices, aMethodSwitchesOffTheConnectionLeftAndStoresItsSource) {
  struct Case {
    Method from;
    Method to;
    Calls calls;
    Source source;
  };
  const Case cases[] = {
      {Method::iPhoneApp, Method::webRemote, {"disablePhoneRemoteConnection"}, Source::webRemote},
      {Method::webRemote,
       Method::iPhoneApp,
       {"disableWebRemoteConnection"},
       Source::appleCompanion},
      {Method::unselected, Method::iPhoneApp, {}, Source::appleCompanion},
      {Method::unselected, Method::webRemote, {}, Source::webRemote},
      {Method::physicalRemote, Method::webRemote, {}, Source::webRemote},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.from)) + " to " + std::string(lumaro::toRaw(c.to)));
    Window window;
    window.settings->onboarding().setOnboardingControlMethod(c.from);
    seeSomething(window);
    window.controller->selectControlMethod(c.to);
    EXPECT_EQ(window.coordinator.calls, c.calls);
    EXPECT_EQ(window.settings->onboarding().onboardingControlMethod.get(), c.to);
    EXPECT_EQ(window.settings->onboarding().onboardingControlSource.get(), c.source);
    expectNothingSeen(window.controller->state());
  }
}

TEST(OnboardingControlChoices, theMethodAlreadyStoredChangesNothingAtAll) {
  Window window;
  window.settings->onboarding().setOnboardingControlMethod(Method::iPhoneApp);
  seeSomething(window);
  const OnboardingControllerState before = window.controller->state();
  int changes = 0;
  const auto subscription = window.controller->stateChanged().connect([&] { ++changes; });
  window.controller->selectControlMethod(Method::iPhoneApp);
  EXPECT_TRUE(window.coordinator.calls.empty());
  EXPECT_EQ(window.controller->state(), before);
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(window.settings->onboarding().onboardingControlSource.get(), Source::appleCompanion);
}

TEST(OnboardingPermissionRequests, bluetoothOpensThePaneReconnectsOrBothByTheReading) {
  struct Case {
    BluetoothAuthorization authorization;
    Calls calls;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {BluetoothAuthorization::allowedAlways, {}, {kBluetoothPane}},
      {BluetoothAuthorization::notDetermined, {"reconnect"}, {}},
      {BluetoothAuthorization::denied, {"reconnect"}, {kBluetoothPane}},
      {BluetoothAuthorization::restricted, {"reconnect"}, {kBluetoothPane}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.authorization));
    Window window;
    window.arrange(
        [&](OnboardingControllerState& state) { state.bluetoothAuthorization = c.authorization; });
    window.controller->requestBluetoothPermission();
    EXPECT_EQ(window.coordinator.calls, c.calls);
    EXPECT_EQ(window.workspace.openedURLs(), c.opened);
  }
}

TEST(OnboardingPermissionRequests, inputMonitoringLiftsTheDeferralFirstAtEveryClick) {
  Window window;
  window.controller->requestInputMonitoringPermission();
  window.controller->requestInputMonitoringPermission();
  window.controller->requestAccessibilityPermission();
  EXPECT_EQ(
      window.coordinator.calls,
      (Calls{"setAutomaticHIDPermissionRequestsDeferred(false)", "requestInputMonitoringPermission",
             "setAutomaticHIDPermissionRequestsDeferred(false)", "requestInputMonitoringPermission",
             "requestAccessibilityPermission"}));
}

TEST(OnboardingPermissionRequests, withAProbeNoRequestTouchesAnything) {
  OnboardingController::Options options;
  options.interactionProbe = std::make_shared<OnboardingInteractionProbe>();
  Window window(options);
  for (const BluetoothAuthorization authorization :
       {BluetoothAuthorization::allowedAlways, BluetoothAuthorization::denied}) {
    window.arrange(
        [&](OnboardingControllerState& state) { state.bluetoothAuthorization = authorization; });
    window.controller->requestBluetoothPermission();
  }
  window.controller->requestInputMonitoringPermission();
  window.controller->requestAccessibilityPermission();
  EXPECT_TRUE(window.coordinator.calls.empty());
  EXPECT_TRUE(window.workspace.openedURLs().empty());
  EXPECT_TRUE(options.interactionProbe->openedURLs.empty());
}

}  // namespace
}  // namespace kestrune
