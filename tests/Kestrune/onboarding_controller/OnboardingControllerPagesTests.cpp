// What the pages set directly on the controller, and the probe's registration of toggles.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"

namespace kestrune {
namespace {

using Window = test::OnboardingControllerFixture;
using Lines = std::vector<std::string>;

TEST(OnboardingPagesState, theZoomIsRecordedOnlyWhenItChanges) {
  Window window;
  const auto probe = std::make_shared<OnboardingInteractionProbe>();
  OnboardingController::Options options;
  options.interactionProbe = probe;
  OnboardingController& controller = window.makeController(std::move(options));
  int changes = 0;
  const auto subscription = controller.stateChanged().connect([&] { ++changes; });

  controller.setZoomedGuideImageResourceName("doubao-menu");
  controller.setZoomedGuideImageResourceName("doubao-menu");
  EXPECT_EQ(controller.state().zoomedGuideImageResourceName, "doubao-menu");
  controller.setZoomedGuideImageResourceName(std::nullopt);
  EXPECT_EQ(probe->stateEvents,
            (Lines{"guide.screenshot.zoom=doubao-menu", "guide.screenshot.zoom=-"}));
  EXPECT_EQ(changes, 2);

  // Without a probe the zoom still changes.
  OnboardingController& plain = window.makeController();
  plain.setZoomedGuideImageResourceName("system-fn");
  EXPECT_EQ(plain.state().zoomedGuideImageResourceName, "system-fn");
}

TEST(OnboardingPagesState, thePhoneAppConfirmationOpensThePermissionsGateOfThePhoneMethod) {
  Window window;
  window.settings->setOnboardingControlSource(OnboardingControlSource::appleCompanion);
  window.settings->setOnboardingStep(OnboardingStep::permissions);
  window.permissions = {lumaro::platform::BluetoothAuthorization::allowedAlways, true, true};
  OnboardingController& controller = *window.controller;
  controller.refreshPermissionStates();
  window.settle();
  ASSERT_EQ(window.settings->onboardingControlMethod.get(), OnboardingControlMethod::iPhoneApp);
  EXPECT_FALSE(controller.canContinue());
  controller.setPhoneAppInstalledConfirmed(true);
  EXPECT_TRUE(controller.state().didConfirmPhoneAppInstalled);
  EXPECT_TRUE(controller.canContinue());
  controller.setPhoneAppInstalledConfirmed(false);
  EXPECT_FALSE(controller.canContinue());
}

TEST(OnboardingInteractionProbeTests, aToggleActionFlipsTheStoredValueAndPassesItOn) {
  OnboardingInteractionProbe probe;
  std::vector<bool> written;
  probe.registerToggle("permission.iphone-app-installed", false,
                       [&](bool value) { written.push_back(value); });
  EXPECT_EQ(probe.toggleValues.at("permission.iphone-app-installed"), false);
  probe.actions.at("permission.iphone-app-installed")();
  probe.actions.at("permission.iphone-app-installed")();
  EXPECT_EQ(written, (std::vector<bool>{true, false}));
  EXPECT_EQ(probe.toggleValues.at("permission.iphone-app-installed"), false);

  // Registered again at the next build: the new value and setter replace the old ones.
  std::vector<bool> rebuilt;
  probe.registerToggle("permission.iphone-app-installed", true,
                       [&](bool value) { rebuilt.push_back(value); });
  probe.actions.at("permission.iphone-app-installed")();
  EXPECT_EQ(rebuilt, std::vector<bool>{false});
  EXPECT_EQ(written.size(), 2u);

  // A stored value that went missing falls back to the registered one.
  probe.toggleValues.clear();
  probe.actions.at("permission.iphone-app-installed")();
  EXPECT_EQ(rebuilt, (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace kestrune
