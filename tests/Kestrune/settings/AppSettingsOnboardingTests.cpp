// The onboarding's choices: how their setters keep them consistent, how loading reads them, the
// voice-tool trial with its snapshot (discarded, verified, and interrupted by a crash), the Siri
// Remote trial and the restart.

#include <gtest/gtest.h>

#include <string>

#include "Foundation/Log.h"
#include "Kestrune/settings/SettingsJson.h"
#include "tests/support/settings/SettingsStoreFixture.h"

namespace kestrune {
namespace {

using lumaro::platform::PropertyList;
using test::SettingsDomain;

class AppSettingsOnboarding : public ::testing::Test {
 protected:
  AppSettingsOnboarding() : settings(domain.load()) { domain.recording.clear(); }

  std::optional<std::string> stored(std::string_view key) const {
    return domain.defaults.string(key);
  }
  // The voice configuration as the preferences hold it.
  void expectVoiceConfiguration(VoiceKeyMode key, bool fnTap, ChromecastVoiceMode chromecast) {
    EXPECT_EQ(settings->voiceAudio().voiceKeyMode.get(), key);
    EXPECT_EQ(settings->voiceAudio().voiceFnTapModeEnabled.get(), fnTap);
    EXPECT_EQ(settings->voiceAudio().chromecastVoiceMode.get(), chromecast);
  }
  bool trialKeysPresent() const {
    return domain.has("onboarding.stagedVoiceBinding") || domain.has("onboarding.trialSnapshot");
  }

  SettingsDomain domain;
  std::unique_ptr<AppSettings> settings;
  lumaro::ScopedLogCapture log;
};

OnboardingVoicePairingPlan plan(VoiceKeyMode shortcut, bool fnTap,
                                std::optional<ChromecastVoiceMode> chromecast = std::nullopt) {
  OnboardingVoicePairingPlan plan;
  plan.binding.tool = OnboardingVoiceTool::typeless;
  plan.binding.shortcut = shortcut;
  plan.binding.gestureMode = VoiceGestureMode::toggle;
  plan.binding.source = VoiceToolBindingSource::userLearned;
  plan.controlSource = OnboardingControlSource::chromecastRemote;
  plan.fnTapModeEnabled = fnTap;
  plan.chromecastVoiceMode = chromecast;
  return plan;
}

TEST_F(AppSettingsOnboarding, StepSetterMapsTheControlMethodStepAndHonoursCompletion) {
  settings->onboarding().setOnboardingStep(OnboardingStep::controlMethod);
  EXPECT_EQ(stored("onboarding.step"), "remoteAvailability");
  domain.recording.clear();
  settings->onboarding().setOnboardingStep(
      OnboardingStep::remoteAvailability);  // unchanged: no write
  EXPECT_EQ(domain.writeCount("onboarding.step"), 0u);

  settings->onboarding().onboardingCompletedVersion = 1;
  settings->onboarding().setOnboardingStep(OnboardingStep::audio);
  EXPECT_EQ(settings->onboarding().onboardingStep.get(), OnboardingStep::remoteAvailability);

  settings->onboarding().restartOnboarding();
  EXPECT_EQ(stored("onboarding.step"), "welcome");
  EXPECT_EQ(domain.defaults.integer("onboarding.completedVersion"), 0);
  settings->onboarding().setOnboardingStep(OnboardingStep::audio);
  EXPECT_EQ(stored("onboarding.step"), "audio");
}

TEST_F(AppSettingsOnboarding, ControlChoicesImplyEachOther) {
  settings->onboarding().beginOnboardingVoiceTrial(plan(VoiceKeyMode::rightCommand, false));
  settings->onboarding().setOnboardingControlSource(OnboardingControlSource::appleCompanion);
  EXPECT_EQ(stored("onboarding.controlSource"), "apple_companion");
  EXPECT_EQ(stored("onboarding.controlMethod"), "iphone_app");
  EXPECT_EQ(stored("onboarding.remoteAvailability"), "no_remote");
  EXPECT_FALSE(trialKeysPresent());  // the trial was discarded
  expectVoiceConfiguration(VoiceKeyMode::function, false, ChromecastVoiceMode::toggle);

  struct Case {
    OnboardingControlSource source;
    OnboardingControlMethod method;
    const char* expectedSource;
  };
  const Case cases[] = {
      {OnboardingControlSource::xiaomiRemote, OnboardingControlMethod::physicalRemote,
       "xiaomi_remote"},
      {OnboardingControlSource::webRemote, OnboardingControlMethod::physicalRemote, "unselected"},
      {OnboardingControlSource::unselected, OnboardingControlMethod::webRemote, "web_remote"},
      {OnboardingControlSource::chromecastRemote, OnboardingControlMethod::iPhoneApp,
       "apple_companion"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expectedSource);
    settings->onboarding().setOnboardingControlSource(c.source);
    settings->onboarding().onboardingRemoteAvailability = OnboardingRemoteAvailability::unselected;
    settings->onboarding().beginOnboardingVoiceTrial(plan(VoiceKeyMode::leftOption, false));
    settings->onboarding().setOnboardingControlMethod(c.method);
    EXPECT_EQ(stored("onboarding.controlSource"), c.expectedSource);
    EXPECT_EQ(settings->onboarding().onboardingControlMethod.get(), c.method);
    // The method leaves availability and an open trial alone.
    EXPECT_EQ(stored("onboarding.remoteAvailability"), "unselected");
    EXPECT_TRUE(trialKeysPresent());
    settings->onboarding().discardOnboardingVoiceTrial();
  }

  settings->onboarding().setOnboardingControlSource(OnboardingControlSource::xiaomiRemote);
  settings->onboarding().setOnboardingAppleRemoteGeneration(
      OnboardingAppleRemoteGeneration::generation7);
  EXPECT_EQ(stored("onboarding.appleRemoteGeneration"), "generation_7");
  EXPECT_EQ(stored("onboarding.controlSource"), "siri_remote");
  EXPECT_EQ(stored("onboarding.controlMethod"), "physical_remote");
  EXPECT_EQ(stored("onboarding.remoteAvailability"), "has_remote");
  domain.recording.clear();
  settings->onboarding().setOnboardingAppleRemoteGeneration(std::nullopt);
  EXPECT_EQ(domain.recording.operations(),
            std::vector<std::string>{"remove onboarding.appleRemoteGeneration"});
}

TEST_F(AppSettingsOnboarding, VoiceChoicesDiscardTheTrialAndUnstage) {
  settings->onboarding().setOnboardingPreferredGesture(VoiceGestureMode::hold);
  settings->onboarding().setOnboardingVoiceBindingPreference(
      OnboardingVoiceBindingPreference::learnCurrent);
  settings->onboarding().beginOnboardingVoiceTrial(plan(VoiceKeyMode::leftCommand, false));
  settings->onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::doubao);
  EXPECT_EQ(stored("onboarding.voiceTool"), "doubao");
  EXPECT_EQ(stored("onboarding.voiceBindingPreference"), "documented_default");
  EXPECT_FALSE(domain.has("onboarding.preferredGesture"));
  EXPECT_FALSE(settings->onboarding().stagedVoiceToolBinding.get());
  EXPECT_FALSE(trialKeysPresent());
  expectVoiceConfiguration(VoiceKeyMode::function, false, ChromecastVoiceMode::toggle);

  for (auto change : std::initializer_list<std::function<void()>>{
           [&] {
             settings->onboarding().setOnboardingVoiceBindingPreference(
                 OnboardingVoiceBindingPreference::learnCurrent);
           },
           [&] { settings->onboarding().setOnboardingPreferredGesture(VoiceGestureMode::toggle); },
       }) {
    settings->onboarding().beginOnboardingVoiceTrial(plan(VoiceKeyMode::rightOption, false));
    change();
    EXPECT_FALSE(settings->onboarding().stagedVoiceToolBinding.get());
    EXPECT_FALSE(trialKeysPresent());
    EXPECT_EQ(settings->voiceAudio().voiceKeyMode.get(), VoiceKeyMode::function);
  }
  // Unchanged choices keep the trial open.
  settings->onboarding().beginOnboardingVoiceTrial(plan(VoiceKeyMode::rightOption, false));
  settings->onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::doubao);
  settings->onboarding().setOnboardingPreferredGesture(VoiceGestureMode::toggle);
  EXPECT_TRUE(settings->onboarding().stagedVoiceToolBinding.get());
  EXPECT_TRUE(trialKeysPresent());
}

TEST_F(AppSettingsOnboarding, DiscardAfterTwoTrialsRestoresTheConfigurationFromBeforeBoth) {
  settings->voiceAudio().voiceKeyMode = VoiceKeyMode::function;
  settings->voiceAudio().voiceFnTapModeEnabled = true;
  settings->onboarding().beginOnboardingVoiceTrial(
      plan(VoiceKeyMode::leftCommand, true, ChromecastVoiceMode::hold));
  // Fn-tap applies to the fn key only; the log line shows the plan's flag.
  expectVoiceConfiguration(VoiceKeyMode::leftCommand, false, ChromecastVoiceMode::hold);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING BINDING"),
            std::vector<std::string>{"ONBOARDING BINDING staged tool=typeless "
                                     "control_source=chromecast_remote gesture=toggle "
                                     "shortcut=left_command fn_tap=true "
                                     "binding_source=user_learned"});
  settings->onboarding().beginOnboardingVoiceTrial(plan(VoiceKeyMode::function, true));
  expectVoiceConfiguration(VoiceKeyMode::function, true, ChromecastVoiceMode::hold);
  EXPECT_EQ(domain.json("onboarding.stagedVoiceBinding"),
            encodedJson(plan(VoiceKeyMode::function, true).binding));

  domain.defaults.set("onboarding.agentConfigurationPending", true);
  settings->onboarding().discardOnboardingVoiceTrial();
  expectVoiceConfiguration(VoiceKeyMode::function, true, ChromecastVoiceMode::toggle);
  EXPECT_EQ(stored("voiceKeyMode"), "fn");
  EXPECT_EQ(stored("chromecast.voiceMode"), "toggle");
  EXPECT_FALSE(trialKeysPresent());
  EXPECT_FALSE(domain.has("onboarding.agentConfigurationPending"));
  EXPECT_EQ(log.linesStartingWith("ONBOARDING BINDING discarded"),
            std::vector<std::string>{"ONBOARDING BINDING discarded reason=trial_not_verified"});

  // With no trial open, or an unreadable snapshot, a discard only clears the keys.
  domain.setJson("onboarding.trialSnapshot", R"({"voiceKeyMode":"fn"})");
  settings->onboarding().discardOnboardingVoiceTrial();
  settings->onboarding().discardOnboardingVoiceTrial();
  EXPECT_FALSE(trialKeysPresent());
  EXPECT_EQ(log.linesStartingWith("ONBOARDING BINDING discarded").size(), 1u);
}

TEST_F(AppSettingsOnboarding, VerificationKeepsTheTrialsConfiguration) {
  settings->onboarding().verifyOnboardingVoiceBinding(lumaro::Date{1000});  // nothing staged
  EXPECT_TRUE(domain.recording.operations().empty());
  EXPECT_TRUE(log.lines().empty());

  const auto trial = plan(VoiceKeyMode::rightCommand, false, ChromecastVoiceMode::hold);
  settings->onboarding().beginOnboardingVoiceTrial(trial);
  domain.defaults.set("onboarding.agentConfigurationPending", true);
  settings->onboarding().verifyOnboardingVoiceBinding(lumaro::Date{1000});

  auto verified = trial.binding;
  verified.validationState = VoiceToolBindingValidationState::verified;
  verified.verifiedAt = lumaro::Date{1000};
  EXPECT_EQ(settings->onboarding().verifiedVoiceToolBinding.get(), verified);
  EXPECT_EQ(domain.json("onboarding.verifiedVoiceBinding"), encodedJson(verified));
  EXPECT_FALSE(settings->onboarding().stagedVoiceToolBinding.get());
  EXPECT_FALSE(trialKeysPresent());
  EXPECT_FALSE(domain.has("onboarding.agentConfigurationPending"));
  expectVoiceConfiguration(VoiceKeyMode::rightCommand, false, ChromecastVoiceMode::hold);
  EXPECT_EQ(log.linesStartingWith("ONBOARDING BINDING verified"),
            std::vector<std::string>{"ONBOARDING BINDING verified tool=typeless gesture=toggle "
                                     "shortcut=right_command binding_source=user_learned"});

  // A later trial and its discard leave the verified binding alone.
  settings->onboarding().beginOnboardingVoiceTrial(plan(VoiceKeyMode::leftOption, false));
  settings->onboarding().restartOnboarding();
  EXPECT_EQ(settings->onboarding().verifiedVoiceToolBinding.get(), verified);
  expectVoiceConfiguration(VoiceKeyMode::rightCommand, false, ChromecastVoiceMode::hold);
}

TEST_F(AppSettingsOnboarding, TheNextLoadUndoesATrialACrashLeftOpen) {
  settings->voiceAudio().voiceKeyMode = VoiceKeyMode::leftOption;
  settings->onboarding().beginOnboardingVoiceTrial(
      plan(VoiceKeyMode::function, true, ChromecastVoiceMode::hold));
  settings.reset();  // the crash: nothing is discarded

  auto next = domain.load();
  EXPECT_EQ(stored("voiceKeyMode"), "left_option");
  EXPECT_EQ(domain.defaults.object("voiceFnTapModeEnabled"), PropertyList(false));
  EXPECT_EQ(stored("chromecast.voiceMode"), "toggle");
  EXPECT_FALSE(trialKeysPresent());
  EXPECT_EQ(next->voiceAudio().voiceKeyMode.get(), VoiceKeyMode::leftOption);
  EXPECT_FALSE(next->voiceAudio().voiceFnTapModeEnabled.get());
  EXPECT_EQ(next->voiceAudio().chromecastVoiceMode.get(), ChromecastVoiceMode::toggle);
  EXPECT_FALSE(next->onboarding().stagedVoiceToolBinding.get());
  EXPECT_EQ(log.linesStartingWith("ONBOARDING BINDING restored"),
            std::vector<std::string>{"ONBOARDING BINDING restored reason=interrupted_trial"});
}

TEST_F(AppSettingsOnboarding, TheAgentsPendingTrialSurvivesTheNextLoad) {
  const auto trial = plan(VoiceKeyMode::function, true, ChromecastVoiceMode::hold);
  settings->onboarding().beginOnboardingVoiceTrial(trial);
  domain.defaults.set("onboarding.agentConfigurationPending", true);
  const auto before = domain.defaults.dictionaryRepresentation();
  settings.reset();

  auto next = domain.load();
  EXPECT_EQ(domain.defaults.object("onboarding.trialSnapshot"),
            before.at("onboarding.trialSnapshot"));
  EXPECT_EQ(next->onboarding().stagedVoiceToolBinding.get(), trial.binding);
  EXPECT_EQ(next->voiceAudio().voiceKeyMode.get(), VoiceKeyMode::function);
  EXPECT_TRUE(next->voiceAudio().voiceFnTapModeEnabled.get());
  EXPECT_EQ(next->voiceAudio().chromecastVoiceMode.get(), ChromecastVoiceMode::hold);
  EXPECT_TRUE(log.linesStartingWith("ONBOARDING BINDING restored").empty());
}

TEST_F(AppSettingsOnboarding, AnUnreadableSnapshotIsDroppedAtLoadWithoutRestoring) {
  settings->voiceAudio().voiceKeyMode = VoiceKeyMode::rightOption;
  domain.setJson("onboarding.trialSnapshot", R"({"voiceKeyMode":"fn","voiceFnTapModeEnabled":1})");
  domain.setJson("onboarding.stagedVoiceBinding", "{}");
  auto next = domain.load();
  EXPECT_FALSE(trialKeysPresent());
  EXPECT_EQ(next->voiceAudio().voiceKeyMode.get(), VoiceKeyMode::rightOption);
  EXPECT_TRUE(log.linesStartingWith("ONBOARDING BINDING restored").empty());
}

TEST(AppSettingsOnboardingLoad, StoredChoicesAndTheirFallbacks) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> stored;
    OnboardingStep step;
    OnboardingControlMethod method;
    OnboardingControlSource source;
    OnboardingRemoteAvailability availability;
  };
  using S = OnboardingStep;
  using M = OnboardingControlMethod;
  using C = OnboardingControlSource;
  using A = OnboardingRemoteAvailability;
  const Case cases[] = {
      {"nothing stored", {}, S::welcome, M::unselected, C::unselected, A::unselected},
      {"the control-method step",
       {{"onboarding.step", "controlMethod"}},
       S::remoteAvailability,
       M::unselected,
       C::unselected,
       A::unselected},
      {"past the control choice",
       {{"onboarding.step", "permissions"}, {"onboarding.controlMethod", "bogus"}},
       S::permissions,
       M::physicalRemote,
       C::unselected,
       A::hasRemote},
      {"an unknown step",
       {{"onboarding.step", "bogus"}},
       S::welcome,
       M::unselected,
       C::unselected,
       A::unselected},
      {"the method implies the rest",
       {{"onboarding.step", "audio"}, {"onboarding.controlMethod", "web_remote"}},
       S::audio,
       M::webRemote,
       C::webRemote,
       A::noRemote},
      {"stored values stand as they are",
       {{"onboarding.controlMethod", "iphone_app"},
        {"onboarding.controlSource", "siri_remote"},
        {"onboarding.remoteAvailability", "has_remote"}},
       S::welcome,
       M::iPhoneApp,
       C::siriRemote,
       A::hasRemote},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsDomain domain;
    for (const auto& [key, value] : c.stored) {
      domain.defaults.set(key, PropertyList(std::string(value)));
    }
    auto settings = domain.load();
    EXPECT_EQ(settings->onboarding().onboardingStep.get(), c.step);
    EXPECT_EQ(settings->onboarding().onboardingControlMethod.get(), c.method);
    EXPECT_EQ(settings->onboarding().onboardingControlSource.get(), c.source);
    EXPECT_EQ(settings->onboarding().onboardingRemoteAvailability.get(), c.availability);
  }
}

TEST(AppSettingsOnboardingLoad, RetiredToolUnknownGestureAndBindings) {
  SettingsDomain domain;
  domain.defaults.set("onboarding.voiceTool", PropertyList(std::string("quillara")));
  domain.defaults.set("onboarding.voiceBindingPreference", PropertyList(std::string("bogus")));
  domain.defaults.set("onboarding.preferredGesture", PropertyList(std::string("bogus")));
  domain.defaults.set("onboarding.completedVersion", PropertyList(std::int64_t{2}));
  domain.setJson("onboarding.verifiedVoiceBinding", R"({"tool":"doubao"})");
  lumaro::ScopedLogCapture log;
  auto settings = domain.load();
  EXPECT_EQ(settings->onboarding().onboardingVoiceTool.get(), OnboardingVoiceTool::unselected);
  EXPECT_EQ(domain.defaults.string("onboarding.voiceTool"), "unselected");
  EXPECT_EQ(log.linesStartingWith("ONBOARDING VOICE_TOOL"),
            std::vector<std::string>{"ONBOARDING VOICE_TOOL migrated_from=quillara to=unselected"});
  EXPECT_EQ(settings->onboarding().onboardingVoiceBindingPreference.get(),
            OnboardingVoiceBindingPreference::documentedDefault);
  EXPECT_EQ(settings->onboarding().onboardingCompletedVersion.get(), 2);
  EXPECT_FALSE(domain.has("onboarding.preferredGesture"));
  // The undecodable verified binding is rescued, and its key removed by the write-back.
  EXPECT_FALSE(settings->onboarding().verifiedVoiceToolBinding.get());
  EXPECT_FALSE(domain.has("onboarding.verifiedVoiceBinding"));
  EXPECT_TRUE(domain.has("onboarding.verifiedVoiceBinding.corrupt"));

  // A second load finds the rewritten tool and logs nothing more.
  domain.load();
  EXPECT_EQ(log.linesStartingWith("ONBOARDING VOICE_TOOL").size(), 1u);
}

TEST(AppSettingsOnboardingLoad, ValidChoicesReadBackAsWritten) {
  SettingsDomain domain;
  auto settings = domain.load();
  settings->onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::melra);
  settings->onboarding().setOnboardingVoiceBindingPreference(
      OnboardingVoiceBindingPreference::learnCurrent);
  settings->onboarding().setOnboardingPreferredGesture(VoiceGestureMode::toggle);
  settings->onboarding().setOnboardingAppleRemoteGeneration(
      OnboardingAppleRemoteGeneration::generation6);
  settings->onboarding().setOnboardingStep(OnboardingStep::controls);
  settings->onboarding().beginOnboardingVoiceTrial(plan(VoiceKeyMode::leftCommand, false));
  settings->onboarding().verifyOnboardingVoiceBinding(lumaro::Date{5});
  settings->onboarding().onboardingCompletedVersion = 1;

  auto next = domain.load();
  EXPECT_EQ(next->onboarding().onboardingVoiceTool.get(), OnboardingVoiceTool::melra);
  EXPECT_EQ(next->onboarding().onboardingVoiceBindingPreference.get(),
            OnboardingVoiceBindingPreference::learnCurrent);
  EXPECT_EQ(next->onboarding().onboardingPreferredGesture.get(), VoiceGestureMode::toggle);
  EXPECT_EQ(next->onboarding().onboardingAppleRemoteGeneration.get(),
            OnboardingAppleRemoteGeneration::generation6);
  EXPECT_EQ(next->onboarding().onboardingControlSource.get(), OnboardingControlSource::siriRemote);
  EXPECT_EQ(next->onboarding().onboardingStep.get(), OnboardingStep::controls);
  EXPECT_EQ(next->onboarding().verifiedVoiceToolBinding.get(),
            settings->onboarding().verifiedVoiceToolBinding.get());
  EXPECT_EQ(next->onboarding().onboardingCompletedVersion.get(), 1);
}

TEST_F(AppSettingsOnboarding, SiriRemoteTrialKeepsTheFirstValue) {
  EXPECT_EQ(settings->onboarding().onboardingSiriRemoteInitiallyEnabled(), std::nullopt);
  settings->preferences().siriRemoteEnabled = true;
  settings->onboarding().beginOnboardingSiriRemoteTrial();
  settings->preferences().siriRemoteEnabled = false;
  settings->onboarding().beginOnboardingSiriRemoteTrial();
  EXPECT_EQ(settings->onboarding().onboardingSiriRemoteInitiallyEnabled(), true);
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "ONBOARDING SIRI_REMOTE phase=started initially_enabled=true"});
  // A value of another kind reads as none.
  domain.defaults.set("onboarding.siriRemoteInitiallyEnabled", PropertyList(std::string("yes")));
  EXPECT_EQ(settings->onboarding().onboardingSiriRemoteInitiallyEnabled(), std::nullopt);
}

TEST_F(AppSettingsOnboarding, RestartResetsEveryChoiceAndTheDiagnosticsMarkers) {
  settings->onboarding().setOnboardingVoiceTool(OnboardingVoiceTool::weixin);
  settings->onboarding().setOnboardingAppleRemoteGeneration(
      OnboardingAppleRemoteGeneration::generation7);
  settings->onboarding().setOnboardingPreferredGesture(VoiceGestureMode::hold);
  settings->onboarding().setOnboardingStep(OnboardingStep::controls);
  settings->onboarding().onboardingCompletedVersion = 1;
  domain.defaults.set("onboarding.diagnostics.stepStartedAt", PropertyList(std::int64_t{3}));
  domain.defaults.set("onboarding.diagnostics.lastSignature", PropertyList(std::string("s")));
  domain.defaults.set("onboarding.diagnostics.events", PropertyList(std::string("kept")));
  settings->onboarding().beginOnboardingVoiceTrial(plan(VoiceKeyMode::leftOption, false));

  settings->onboarding().restartOnboarding();
  for (const char* key : {"onboarding.voiceTool", "onboarding.remoteAvailability",
                          "onboarding.controlMethod", "onboarding.controlSource"}) {
    EXPECT_EQ(stored(key), "unselected") << key;
  }
  EXPECT_EQ(stored("onboarding.voiceBindingPreference"), "documented_default");
  EXPECT_EQ(stored("onboarding.step"), "welcome");
  EXPECT_FALSE(domain.has("onboarding.appleRemoteGeneration"));
  EXPECT_FALSE(domain.has("onboarding.preferredGesture"));
  EXPECT_FALSE(domain.has("onboarding.diagnostics.stepStartedAt"));
  EXPECT_FALSE(domain.has("onboarding.diagnostics.lastSignature"));
  EXPECT_TRUE(domain.has("onboarding.diagnostics.events"));
  EXPECT_FALSE(trialKeysPresent());
  EXPECT_EQ(settings->voiceAudio().voiceKeyMode.get(), VoiceKeyMode::function);
}

}  // namespace
}  // namespace kestrune
