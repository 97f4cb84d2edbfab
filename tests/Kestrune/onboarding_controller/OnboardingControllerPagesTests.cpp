// What the pages set directly on the controller, the audio page's choice of a device, the gain
// card's log of its drags (checked, with the other pages' lines, against the onboarding's log
// grammar), and the probe's registration of toggles.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/onboarding_controller/OnboardingInteractionProbe.h"
#include "Kestrune/settings/OnboardingSettingsStore.h"
#include "Kestrune/settings/VoiceAudioSettingsStore.h"
#include "tests/support/onboarding_controller/OnboardingControllerFixture.h"
#include "tests/support/onboarding_controller/OnboardingLogGrammar.h"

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
  window.settings->onboarding().setOnboardingControlSource(OnboardingControlSource::appleCompanion);
  window.settings->onboarding().setOnboardingStep(OnboardingStep::permissions);
  window.permissions = {lumaro::platform::BluetoothAuthorization::allowedAlways, true, true};
  OnboardingController& controller = *window.controller;
  window.roles().permissions.refreshPermissionStates();
  window.settle();
  ASSERT_EQ(window.settings->onboarding().onboardingControlMethod.get(),
            OnboardingControlMethod::iPhoneApp);
  EXPECT_FALSE(controller.canContinue());
  controller.setPhoneAppInstalledConfirmed(true);
  EXPECT_TRUE(controller.state().didConfirmPhoneAppInstalled);
  EXPECT_TRUE(controller.canContinue());
  controller.setPhoneAppInstalledConfirmed(false);
  EXPECT_FALSE(controller.canContinue());
}

TEST(OnboardingAudioChoice, everyClickStoresTheDeviceAndAppliesTheOutputOnce) {
  Window window;
  window.coordinator.devices = std::vector<AudioDeviceInfo>{
      {7, "BlackHole2ch_UID", "BlackHole 2ch"}, {9, "Dunsalo2ch_UID", "Dunsalo 2ch"}};
  window.settings->voiceAudio().selectedAudioDeviceUID = "Gone_UID";
  OnboardingController& controller = *window.controller;
  const std::string applied = "applyAudioSettings(onboarding_audio_device_selected)";

  controller.selectAudioDevice("BlackHole2ch_UID");
  EXPECT_EQ(window.settings->voiceAudio().selectedAudioDeviceUID.get(), "BlackHole2ch_UID");
  EXPECT_EQ(window.coordinator.calls, Lines{applied});
  // The device already chosen: stored again and the output applied again.
  controller.selectAudioDevice("BlackHole2ch_UID");
  controller.selectAudioDevice("Dunsalo2ch_UID");
  EXPECT_EQ(window.settings->voiceAudio().selectedAudioDeviceUID.get(), "Dunsalo2ch_UID");
  EXPECT_EQ(window.coordinator.calls, (Lines{applied, applied, applied}));
}

TEST(OnboardingVolumeLog, eachEdgeOfADragLogsTheStoredLevelRoundedHalvesAwayFromZero) {
  Window window;
  lumaro::ScopedLogCapture log;
  struct Case {
    double stored;
    bool editing;
    const char* line;
  };
  const Case cases[] = {
      {100, true, "ONBOARDING VOLUME editing=true value_percent=100"},
      {260, false, "ONBOARDING VOLUME editing=false value_percent=260"},
      {150.5, true, "ONBOARDING VOLUME editing=true value_percent=151"},
      {149.5, false, "ONBOARDING VOLUME editing=false value_percent=150"},
      {0.49, true, "ONBOARDING VOLUME editing=true value_percent=0"},
      {1000, false, "ONBOARDING VOLUME editing=false value_percent=1000"},
  };
  Lines expected;
  for (const Case& c : cases) {
    window.settings->voiceAudio().outputVolumePercent = c.stored;
    window.controller->logOnboardingVolumeEditing(c.editing);
    expected.push_back(c.line);
  }
  EXPECT_EQ(log.linesStartingWith("ONBOARDING VOLUME"), expected);
  test::expectEveryLineFitsTheGrammar(log.lines(), "ONBOARDING VOLUME");
}

TEST(OnboardingPagesLogGrammar, takesThePagesLinesAndRefusesLinesOffTheirTemplates) {
  const Lines fitting = {
      "ONBOARDING VOICE_TOOL selected=doubao binding_policy=function_key",
      "ONBOARDING INPUT SOURCE tool=weixin action=explicit_user result=failed",
      "ONBOARDING SECURE_INPUT phase=recovery_requested",
      "ONBOARDING SECURE_INPUT phase=recovery_completed result=retry_required",
      "ONBOARDING CHROMECAST controls=deferred step=controls",
      "WEB REMOTE phase=rejected reason=backend_not_included",
      "ONBOARDING VOLUME editing=false value_percent=1000",
  };
  EXPECT_EQ(test::onboardingLogGrammarVerdict(fitting), "matched 7\n");
  const Lines planted = {
      "ONBOARDING VOICE_TOOL selected=unselected binding_policy=function_key",
      "ONBOARDING VOICE_TOOL selected=doubao binding_policy=learn_current",
      "ONBOARDING INPUT SOURCE tool=typeless action=explicit_user result=selected",
      "ONBOARDING INPUT SOURCE tool=doubao action=explicit_user result=not_selected",
      "ONBOARDING SECURE_INPUT phase=recovery_completed",
      "ONBOARDING SECURE_INPUT phase=recovery_completed result=button_received ",
      "ONBOARDING CHROMECAST controls=deferred step=audio",
      "WEB REMOTE phase=rejected",
      "ONBOARDING VOLUME editing=true value_percent=1020",
      "ONBOARDING VOLUME editing=true value_percent=-20",
      "ONBOARDING VOLUME editing=true value_percent=150.5",
      "ONBOARDING VOLUME editing=on value_percent=100",
  };
  for (const std::string& line : planted) {
    SCOPED_TRACE(line);
    EXPECT_FALSE(test::onboardingLogGrammarVerdict({line}).starts_with("matched"));
  }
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
