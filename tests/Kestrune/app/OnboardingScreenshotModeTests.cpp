// The onboarding screenshot mode without a toolkit: its appearance and language, its pages and
// file names, the variables and the options they give each page's controller, and the run's
// order over the simulated host with a recording surface in place of the windows.

#include "Kestrune/app/OnboardingScreenshotMode.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/LinuxHost.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/onboarding_controller/OnboardingControllerState.h"
#include "Kestrune/onboarding_controller/OnboardingCoordinator.h"
#include "Kestrune/remote_profiles/RemoteDeviceProfile.h"
#include "Kestrune/settings/AppSettings.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune::OnboardingScreenshotRenderer {
namespace {

namespace fs = std::filesystem;
using Kind = RenderingError::Kind;

TEST(OnboardingScreenshotArguments, appearanceAndLanguageFoldCaseAndNameTheAcceptedValues) {
  EXPECT_EQ(screenshotAppearance(std::nullopt), ScreenshotAppearance::light);
  EXPECT_EQ(screenshotAppearance("Dark"), ScreenshotAppearance::dark);
  EXPECT_EQ(screenshotAppearance("LIGHT"), ScreenshotAppearance::light);
  EXPECT_EQ(screenshotAppearance("system"), ScreenshotAppearance::system);
  const auto dim = screenshotAppearance("Dim");
  ASSERT_FALSE(dim.has_value());
  EXPECT_EQ(dim.error().description(),
            "Unsupported screenshot appearance: dim. Use light, dark, or system.");

  struct Case {
    std::optional<std::string> text;
    std::optional<AppLanguage> language;
  };
  const Case cases[] = {
      {std::nullopt, AppLanguage::simplifiedChinese},
      {"zh-Hans", AppLanguage::simplifiedChinese},
      {"ZH_CN", AppLanguage::simplifiedChinese},
      {"zh-cn", AppLanguage::simplifiedChinese},
      {"en", AppLanguage::english},
      {"EN_US", AppLanguage::english},
      {"en-US", AppLanguage::english},
      {"System", AppLanguage::system},
      // Accepted by the settings mode, not here.
      {"zh", std::nullopt},
      {"Chinese", std::nullopt},
      {"english", std::nullopt},
      {"FR", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)"));
    const auto language = screenshotLanguage(c.text);
    if (c.language) {
      EXPECT_EQ(language, *c.language);
    } else {
      ASSERT_FALSE(language.has_value());
      std::string folded = *c.text;
      for (char& letter : folded) {
        letter = static_cast<char>(std::tolower(static_cast<unsigned char>(letter)));
      }
      EXPECT_EQ(language.error().description(),
                "Unsupported screenshot language: " + folded + ". Use zh-Hans, en, or system.");
    }
  }
  EXPECT_EQ((RenderingError{Kind::missingFrameView, {}}).description(),
            "The offscreen window frame view is unavailable.");
}

TEST(OnboardingScreenshotPages, nineNumberedPagesForEveryMethodWithoutTheControlMethodPage) {
  const std::vector<OnboardingScreenshotPage> expected{
      {OnboardingStep::welcome, "01-welcome.png"},
      {OnboardingStep::remoteAvailability, "02-control-source.png"},
      {OnboardingStep::permissions, "03-permissions.png"},
      {OnboardingStep::remote, "04-remote.png"},
      {OnboardingStep::audio, "05-audio.png"},
      {OnboardingStep::voiceTool, "06-voice-tool.png"},
      {OnboardingStep::voiceTest, "07-voice-test.png"},
      {OnboardingStep::controls, "08-controls.png"},
      {OnboardingStep::complete, "09-complete.png"},
  };
  for (const auto method :
       {OnboardingControlMethod::unselected, OnboardingControlMethod::physicalRemote,
        OnboardingControlMethod::iPhoneApp, OnboardingControlMethod::webRemote}) {
    EXPECT_EQ(pages(method), expected);
  }
  EXPECT_EQ(fileWord(OnboardingStep::controlMethod), "control-method");

  EXPECT_EQ(controlSource(OnboardingControlMethod::unselected),
            OnboardingControlSource::unselected);
  EXPECT_EQ(controlSource(OnboardingControlMethod::physicalRemote),
            OnboardingControlSource::xiaomiRemote);
  EXPECT_EQ(controlSource(OnboardingControlMethod::iPhoneApp),
            OnboardingControlSource::appleCompanion);
  EXPECT_EQ(controlSource(OnboardingControlMethod::webRemote), OnboardingControlSource::webRemote);

  const auto legacy = audioDeviceFixtures("legacy");
  ASSERT_EQ(legacy.size(), 2u);
  EXPECT_EQ(legacy[0].id, 1u);
  EXPECT_EQ(legacy[0].uid, "Dunsalo2ch_UID");
  EXPECT_EQ(legacy[0].name, "Dunsalo 2ch");
  EXPECT_EQ(legacy[1].id, 2u);
  EXPECT_EQ(legacy[1].uid, "BlackHole2ch_UID");
  EXPECT_EQ(legacy[1].name, "BlackHole 2ch");
  EXPECT_EQ(audioDeviceFixtures(std::nullopt)[0].name, "Lumaro");
  EXPECT_EQ(audioDeviceFixtures("Legacy")[0].name, "Lumaro");
}

TEST(OnboardingScreenshotVariables, enumerationsMatchExactlyAndFlagsOnlyOnOne) {
  const auto read = [](lumaro::platform::EnvironmentVariables variables) {
    lumaro::platform::EnvironmentVariables named;
    for (auto& [name, value] : variables) {
      named["KESTRUNE_ONBOARDING_SCREENSHOT_" + name] = value;
    }
    return RunVariables::read(named);
  };
  const RunVariables none = read({});
  EXPECT_EQ(none.voiceTool, std::nullopt);
  EXPECT_EQ(none.resolvedControlSource(), OnboardingControlSource::xiaomiRemote);
  EXPECT_TRUE(none.systemFunctionKeyAvailable);

  const RunVariables given = read({{"VOICE_TOOL", "typeless"},
                                   {"VOICE_KEY_MODE", "right_command"},
                                   {"CONTROL_METHOD", "iphone_app"},
                                   {"APPLE_REMOTE_GENERATION", "generation_6"},
                                   {"REMOTE_MODEL", "rc003"},
                                   {"REMOTE_INPUT", "voice"},
                                   {"ALL_VOICE_TOOLS_UNAVAILABLE", "1"},
                                   {"AUDIO_SELECTED", "1"},
                                   {"SYSTEM_FN_AVAILABLE", "0"}});
  EXPECT_EQ(given.voiceTool, OnboardingVoiceTool::typeless);
  EXPECT_EQ(given.voiceKeyMode, VoiceKeyMode::rightCommand);
  EXPECT_EQ(given.resolvedControlSource(), OnboardingControlSource::appleCompanion);
  EXPECT_EQ(given.appleRemoteGeneration, OnboardingAppleRemoteGeneration::generation6);
  EXPECT_EQ(given.remoteModel, XiaomiRemoteModel::rc003);
  EXPECT_TRUE(given.remoteInputVoice);
  EXPECT_TRUE(given.allVoiceToolsUnavailable);
  EXPECT_TRUE(given.audioSelected);
  EXPECT_FALSE(given.systemFunctionKeyAvailable);

  const RunVariables wrongCase = read({{"VOICE_TOOL", "Doubao"},
                                       {"CONTROL_SOURCE", "nearby"},
                                       {"CONTROL_METHOD", "web_remote"},
                                       {"REMOTE_MODEL", "RC003"},
                                       {"REMOTE_INPUT", "Voice"},
                                       {"AUDIO_SELECTED", "true"},
                                       {"SYSTEM_FN_AVAILABLE", "false"}});
  EXPECT_EQ(wrongCase.voiceTool, std::nullopt);
  // An unknown source leaves the method's.
  EXPECT_EQ(wrongCase.resolvedControlSource(), OnboardingControlSource::webRemote);
  EXPECT_EQ(wrongCase.remoteModel, std::nullopt);
  EXPECT_FALSE(wrongCase.remoteInputVoice);
  EXPECT_FALSE(wrongCase.audioSelected);
  EXPECT_TRUE(wrongCase.systemFunctionKeyAvailable);

  struct GuideCase {
    const char* step;
    std::optional<int> parsed;
  };
  for (const GuideCase& c :
       {GuideCase{"3", 3}, GuideCase{"+2", 2}, GuideCase{"-1", -1}, GuideCase{"2.5", std::nullopt},
        GuideCase{"", std::nullopt}, GuideCase{"+-2", std::nullopt}, GuideCase{" 2", std::nullopt},
        GuideCase{"99999999999", std::nullopt}}) {
    EXPECT_EQ(read({{"GUIDE_STEP", c.step}}).guideStep, c.parsed) << c.step;
  }
  EXPECT_EQ(read({{"GUIDE_ZOOM", ""}}).guideZoom, std::nullopt);
  EXPECT_EQ(read({{"GUIDE_ZOOM", "doubao-guide-1"}}).guideZoom, "doubao-guide-1");
}

TEST(OnboardingScreenshotVariables, theControllerOptionsOfAPage) {
  RunVariables run;
  run.guideStep = 2;
  run.guideZoom = "doubao-guide-2";
  OnboardingController::Options options = controllerOptions(run, {});
  EXPECT_EQ(options.completeRuntimeReadyOverride, true);
  EXPECT_FALSE(options.allowsInputSourceSwitching);
  EXPECT_EQ(options.interactionProbe, nullptr);
  EXPECT_EQ(options.permissionRefreshInForegroundOverride, true);
  EXPECT_EQ(options.systemFunctionKeyAvailableOverride, true);
  const std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability> available{
      {OnboardingVoiceTool::doubao, OnboardingVoiceToolAvailability::available},
      {OnboardingVoiceTool::weixin, OnboardingVoiceToolAvailability::available},
      {OnboardingVoiceTool::typeless, OnboardingVoiceToolAvailability::available},
      {OnboardingVoiceTool::melra, OnboardingVoiceToolAvailability::available},
      {OnboardingVoiceTool::other, OnboardingVoiceToolAvailability::unknown},
  };
  EXPECT_EQ(options.voiceToolAvailabilityOverride, available);
  EXPECT_EQ(options.remoteInputDiagnosticOverride, FirstUseRemoteInputDiagnostic{});
  EXPECT_EQ(options.siriRemotePackageInstalled, std::nullopt);
  EXPECT_EQ(options.siriRemoteComponentInstalledOverride, std::nullopt);
  EXPECT_EQ(options.selectedInputMethodGuideStep, 2);
  EXPECT_EQ(options.zoomedGuideImageResourceName, "doubao-guide-2");
  EXPECT_FALSE(options.didConfirmPhoneAppInstalled);

  run.allVoiceToolsUnavailable = true;
  run.remoteInputVoice = true;
  run.systemFunctionKeyAvailable = false;
  const PageVariables page = PageVariables::read({
      {"KESTRUNE_ONBOARDING_SCREENSHOT_SIRI_REMOTE_INSTALLED", "yes"},
      {"KESTRUNE_ONBOARDING_SCREENSHOT_SIRI_COMPONENT_INSTALLED", "1"},
      {"KESTRUNE_ONBOARDING_SCREENSHOT_PHONE_APP_INSTALLED", "1"},
  });
  options = controllerOptions(run, page);
  EXPECT_EQ(options.systemFunctionKeyAvailableOverride, false);
  EXPECT_EQ(options.voiceToolAvailabilityOverride->at(OnboardingVoiceTool::melra),
            OnboardingVoiceToolAvailability::notInstalled);
  EXPECT_EQ(options.voiceToolAvailabilityOverride->at(OnboardingVoiceTool::other),
            OnboardingVoiceToolAvailability::unknown);
  EXPECT_EQ(options.remoteInputDiagnosticOverride,
            (FirstUseRemoteInputDiagnostic{1, 0, FirstUseRemoteInputKind::voice}));
  EXPECT_EQ(options.siriRemotePackageInstalled, false);
  EXPECT_EQ(options.siriRemoteComponentInstalledOverride, true);
  EXPECT_TRUE(options.didConfirmPhoneAppInstalled);
}

// ---- The run ----

// What a page showed: its file, the step and audio output the settings held, and what its
// controller saw.
struct OnboardingScreenshotSeenPage {
  std::string file;
  OnboardingStep step;
  std::string selectedAudioDevice;
  bool phoneAppConfirmed;
  std::vector<std::string> deviceNames;
};

// Records what the run asks of the toolkit, and the isolated state at each capture.
class OnboardingScreenshotRecordingSurface final : public OnboardingScreenshotSurface {
 public:
  void setAppearance(ScreenshotAppearance appearance) override {
    events.push_back(appearance == ScreenshotAppearance::dark ? "appearance dark"
                                                              : "appearance other");
  }
  void restoreAppearance() override { events.push_back("restore"); }
  lumaro::Expected<void, RenderingError> capture(const ScreenshotPage& page) override {
    const auto controller = page.makeController();
    std::vector<std::string> names;
    for (const AudioDeviceInfo& device : controller->coordinator().audioDevices().get()) {
      names.push_back(device.name);
    }
    seen.push_back({page.file.filename().string(), page.settings.onboarding().onboardingStep.get(),
                    page.settings.voiceAudio().selectedAudioDeviceUID.get(),
                    controller->state().didConfirmPhoneAppInstalled, names});
    events.push_back("capture " + page.file.filename().string());
    language = page.localization.language();
    voiceTool = page.settings.onboarding().onboardingVoiceTool.get();
    source = page.settings.onboarding().onboardingControlSource.get();
    generation = page.settings.onboarding().onboardingAppleRemoteGeneration.get();
    siriRemoteEnabled = page.settings.preferences().siriRemoteEnabled.get();
    siriRemoteNeedsUserAction = page.settings.preferences().siriRemoteNeedsUserAction.get();
    if (const auto profile = page.settings.profiles().selectedRemoteProfile()) {
      remoteModel = profile->model;
    }
    if (page.file.filename() == failingFile) {
      return lumaro::unexpected(RenderingError{Kind::missingFrameView, {}});
    }
    return {};
  }

  std::vector<std::string> events;
  std::vector<OnboardingScreenshotSeenPage> seen;
  AppLanguage language = AppLanguage::system;
  OnboardingVoiceTool voiceTool = OnboardingVoiceTool::unselected;
  OnboardingControlSource source = OnboardingControlSource::unselected;
  std::optional<OnboardingAppleRemoteGeneration> generation;
  bool siriRemoteEnabled = false;
  bool siriRemoteNeedsUserAction = false;
  std::optional<XiaomiRemoteModel> remoteModel;
  std::string failingFile;
};

class OnboardingScreenshotRunTest : public testing::Test {
 protected:
  lumaro::Expected<void, RenderingError> run(
      const lumaro::platform::EnvironmentVariables& variables,
      const std::optional<std::string>& appearance = std::nullopt) {
    lumaro::platform::ProcessEnvironment process;
    process.arguments = {"/opt/k4t4t/Kestrune"};
    process.variables = {{"KESTRUNE_HOST", "sim"},
                         {"XDG_STATE_HOME", (folder_.path() / "state").string()},
                         {"XDG_DATA_HOME", (folder_.path() / "data").string()},
                         {"LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64", ""}};
    for (const auto& [name, value] : variables) {
      process.variables["KESTRUNE_ONBOARDING_SCREENSHOT_" + name] = value;
    }
    auto host = makeHost(queue_, process, {});
    EXPECT_TRUE(host.has_value());
    auto log = std::make_unique<ApplicationLog>(**host, lumaro::threadWorkQueues());
    const auto rendered = renderAll(output(), appearance,
                                    RenderServices{
                                        .host = std::move(*host),
                                        .log = std::move(log),
                                        .workQueues = lumaro::threadWorkQueues(),
                                        .bootSession = std::nullopt,
                                        .surface = surface_,
                                    });
    EXPECT_EQ(leftover(), std::vector<std::string>{});
    return rendered;
  }
  fs::path output() const { return folder_.path() / "shots"; }
  // Throw-away suites' files, and any transcripts or recordings folder, left under the folder.
  std::vector<std::string> leftover() const {
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with(kSuitePrefix) ||
          (entry.is_directory() && (name == "transcripts" || name == "recordings"))) {
        left.push_back(entry.path().string());
      }
    }
    return left;
  }

  lumaro::test::TemporaryFolder folder_;
  lumaro::VirtualMainQueue queue_;
  OnboardingScreenshotRecordingSurface surface_;
};

TEST_F(OnboardingScreenshotRunTest, capturesTheNinePagesInChineseWithDoubaoAndTheXiaomiRemote) {
  ASSERT_TRUE(run({}).has_value());
  ASSERT_EQ(surface_.events.size(), 11u);
  EXPECT_EQ(surface_.events.front(), "appearance other");
  EXPECT_EQ(surface_.events[1], "capture 01-welcome.png");
  EXPECT_EQ(surface_.events[9], "capture 09-complete.png");
  EXPECT_EQ(surface_.events.back(), "restore");
  const std::vector<OnboardingScreenshotPage> expected =
      pages(OnboardingControlMethod::physicalRemote);
  ASSERT_EQ(surface_.seen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const OnboardingScreenshotSeenPage& seen = surface_.seen[i];
    SCOPED_TRACE(seen.file);
    EXPECT_EQ(seen.file, expected[i].fileName);
    EXPECT_EQ(seen.step, expected[i].step);
    EXPECT_EQ(seen.selectedAudioDevice, selectedAudioDevice(expected[i].step, false));
    EXPECT_FALSE(seen.phoneAppConfirmed);
    EXPECT_EQ(seen.deviceNames, (std::vector<std::string>{"Lumaro", "BlackHole 2ch"}));
  }
  EXPECT_EQ(surface_.seen[4].selectedAudioDevice, "");
  EXPECT_EQ(surface_.seen[6].selectedAudioDevice, "Dunsalo2ch_UID");
  EXPECT_EQ(surface_.language, AppLanguage::simplifiedChinese);
  EXPECT_EQ(surface_.voiceTool, OnboardingVoiceTool::doubao);
  EXPECT_EQ(surface_.source, OnboardingControlSource::xiaomiRemote);
  EXPECT_EQ(surface_.generation, std::nullopt);
  EXPECT_FALSE(surface_.siriRemoteEnabled);
  // The store's own profile, of no known model.
  EXPECT_EQ(surface_.remoteModel, XiaomiRemoteModel::unknown);
}

TEST_F(OnboardingScreenshotRunTest, theVariablesSetUpTheOnboardingState) {
  ASSERT_TRUE(run({{"LANGUAGE", "EN_US"},
                   {"CONTROL_METHOD", "iphone_app"},
                   {"APPLE_REMOTE_GENERATION", "generation_6"},
                   {"VOICE_AUTHORIZATION_REQUIRED", "1"},
                   {"AUDIO_SELECTED", "1"},
                   {"AUDIO_NAME", "legacy"},
                   {"PHONE_APP_INSTALLED", "1"},
                   {"REMOTE_MODEL", "rc003"}},
                  "Dark")
                  .has_value());
  EXPECT_EQ(surface_.events.front(), "appearance dark");
  EXPECT_EQ(surface_.language, AppLanguage::english);
  EXPECT_EQ(surface_.source, OnboardingControlSource::appleCompanion);
  // The generation and the authorisation are the Siri Remote's alone.
  EXPECT_EQ(surface_.generation, std::nullopt);
  EXPECT_FALSE(surface_.siriRemoteEnabled);
  EXPECT_FALSE(surface_.siriRemoteNeedsUserAction);
  EXPECT_EQ(surface_.remoteModel, XiaomiRemoteModel::rc003);
  EXPECT_EQ(surface_.seen[4].selectedAudioDevice, "Dunsalo2ch_UID");
  EXPECT_EQ(surface_.seen[0].selectedAudioDevice, "");
  EXPECT_TRUE(surface_.seen[0].phoneAppConfirmed);
  EXPECT_EQ(surface_.seen[0].deviceNames,
            (std::vector<std::string>{"Dunsalo 2ch", "BlackHole 2ch"}));

  ASSERT_TRUE(run({{"CONTROL_SOURCE", "siri_remote"},
                   {"VOICE_AUTHORIZATION_REQUIRED", "1"},
                   {"LANGUAGE", "system"}})
                  .has_value());
  EXPECT_EQ(surface_.source, OnboardingControlSource::siriRemote);
  EXPECT_EQ(surface_.generation, OnboardingAppleRemoteGeneration::generation7);
  EXPECT_TRUE(surface_.siriRemoteEnabled);
  EXPECT_TRUE(surface_.siriRemoteNeedsUserAction);
  EXPECT_EQ(surface_.language, AppLanguage::system);

  ASSERT_TRUE(run({{"CONTROL_SOURCE", "siri_remote"},
                   {"APPLE_REMOTE_GENERATION", "generation_6"},
                   {"SIRI_REMOTE_TRIAL", "1"}})
                  .has_value());
  EXPECT_EQ(surface_.generation, OnboardingAppleRemoteGeneration::generation6);
  EXPECT_TRUE(surface_.siriRemoteEnabled);
  EXPECT_FALSE(surface_.siriRemoteNeedsUserAction);
}

TEST_F(OnboardingScreenshotRunTest, aRefusedArgumentMakesNothing) {
  const auto french = run({{"LANGUAGE", "fr"}});
  ASSERT_FALSE(french.has_value());
  EXPECT_EQ(french.error(), (RenderingError{Kind::invalidLanguage, "fr"}));
  const auto dim = run({}, "dim");
  ASSERT_FALSE(dim.has_value());
  EXPECT_EQ(dim.error(), (RenderingError{Kind::invalidAppearance, "dim"}));
  EXPECT_TRUE(surface_.events.empty());
  EXPECT_FALSE(fs::exists(output()));
}

TEST_F(OnboardingScreenshotRunTest, aFailingPageEndsTheRunWithTheSuiteDisposedOfAndTheLookBack) {
  surface_.failingFile = "03-permissions.png";
  const auto rendered = run({});
  ASSERT_FALSE(rendered.has_value());
  EXPECT_EQ(rendered.error().kind, Kind::missingFrameView);
  EXPECT_EQ(surface_.events, (std::vector<std::string>{"appearance other", "capture 01-welcome.png",
                                                       "capture 02-control-source.png",
                                                       "capture 03-permissions.png", "restore"}));
  EXPECT_EQ(leftover(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestrune::OnboardingScreenshotRenderer
