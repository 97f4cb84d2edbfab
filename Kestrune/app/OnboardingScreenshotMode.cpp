#include "Kestrune/app/OnboardingScreenshotMode.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <system_error>
#include <utility>

#include "Foundation/EnumTable.h"
#include "Foundation/Signal.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/CoordinatorDependencies.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/ScreenshotSuite.h"
#include "Kestrune/diagnostics/AppLogger.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/onboarding/FirstUseDiagnosticSnapshot.h"
#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"
#include "Kestrune/onboarding/OnboardingVoiceTools.h"
#include "Kestrune/onboarding_controller/BridgeAppModelOnboardingCoordinator.h"
#include "Kestrune/onboarding_controller/OnboardingApplicationActivity.h"
#include "Kestrune/settings/AppSettings.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/text/TextServices.h"

namespace kestrune::OnboardingScreenshotRenderer {

namespace {

namespace fs = std::filesystem;

constexpr std::array kCapturedSteps{
    OnboardingStep::welcome,     OnboardingStep::remoteAvailability,
    OnboardingStep::permissions, OnboardingStep::remote,
    OnboardingStep::audio,       OnboardingStep::voiceTool,
    OnboardingStep::voiceTest,   OnboardingStep::controls,
    OnboardingStep::complete,
};

constexpr std::string_view kFirstDeviceUID = "Dunsalo2ch_UID";

std::optional<std::string> variable(const lumaro::platform::EnvironmentVariables& variables,
                                    std::string_view name) {
  const auto found = variables.find(std::string(kVariablePrefix) + std::string(name));
  if (found == variables.end()) {
    return std::nullopt;
  }
  return found->second;
}

template <typename E>
std::optional<E> enumeration(const lumaro::platform::EnvironmentVariables& variables,
                             std::string_view name) {
  const auto text = variable(variables, name);
  return text ? lumaro::fromRaw<E>(*text) : std::nullopt;
}

// A decimal integer with an optional sign, the whole text.
std::optional<int> signedDecimal(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-')) {
      return std::nullopt;
    }
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// "1" yes, another value no, absent none.
std::optional<bool> yesOrNo(const std::optional<std::string>& text) {
  if (!text) {
    return std::nullopt;
  }
  return *text == "1";
}

// The application's activity as a screenshot sees it: always active, never told of a change.
class ActiveApplication final : public OnboardingApplicationActivity {
 public:
  bool isActive() const override { return true; }
  lumaro::Signal<>& becameActive() override { return becameActive_; }
  lumaro::Signal<std::optional<std::string>>& launchDeepLinkReceived() override {
    return deepLinks_;
  }

 private:
  lumaro::Signal<> becameActive_;
  lumaro::Signal<std::optional<std::string>> deepLinks_;
};

// What every page's controller shares, as the shell makes it for the onboarding window.
struct ControllerServices {
  ControllerServices(const Host& host, BridgeAppModel& model)
      : switcher(*host.inputSources),
        voiceTools(switcher, *host.workspace),
        coordinator(model),
        systemFacts(FirstUseSystemFacts::make(host.process, host.bundle)) {}

  OnboardingInputSourceSwitcher switcher;
  OnboardingVoiceTools voiceTools;
  BridgeAppModelOnboardingCoordinator coordinator;
  const FirstUseSystemFacts systemFacts;
  ActiveApplication activity;
};

// Disposes of the suite when the run leaves.
struct SuiteDisposal {
  ScreenshotSuite& suite;
  ~SuiteDisposal() { suite.dispose(); }
};

// Restores the appearance when the run leaves, once it was set.
class AppearanceRestorer final {
 public:
  explicit AppearanceRestorer(OnboardingScreenshotSurface& surface) : surface_(surface) {}
  ~AppearanceRestorer() { surface_.restoreAppearance(); }
  AppearanceRestorer(const AppearanceRestorer&) = delete;
  AppearanceRestorer& operator=(const AppearanceRestorer&) = delete;

 private:
  OnboardingScreenshotSurface& surface_;
};

}  // namespace

std::string RenderingError::description() const {
  switch (kind) {
    case Kind::invalidAppearance:
      return "Unsupported screenshot appearance: " + value + ". Use light, dark, or system.";
    case Kind::invalidLanguage:
      return "Unsupported screenshot language: " + value + ". Use zh-Hans, en, or system.";
    case Kind::missingFrameView:
      return "The offscreen window frame view is unavailable.";
    case Kind::bitmapCreationFailed:
      return "The offscreen window bitmap could not be created.";
    case Kind::pngCreationFailed:
      return "The offscreen window bitmap could not be encoded as PNG.";
    case Kind::operationFailed:
      return value;
  }
  return value;
}

lumaro::Expected<ScreenshotAppearance, RenderingError> screenshotAppearance(
    const std::optional<std::string>& text) {
  if (!text) {
    return ScreenshotAppearance::light;
  }
  const std::string folded = lumaro::platform::text::lowercased(*text);
  if (folded == "light") {
    return ScreenshotAppearance::light;
  }
  if (folded == "dark") {
    return ScreenshotAppearance::dark;
  }
  if (folded == "system") {
    return ScreenshotAppearance::system;
  }
  return lumaro::unexpected(RenderingError{RenderingError::Kind::invalidAppearance, folded});
}

lumaro::Expected<AppLanguage, RenderingError> screenshotLanguage(
    const std::optional<std::string>& text) {
  if (!text) {
    return AppLanguage::simplifiedChinese;
  }
  const std::string folded = lumaro::platform::text::lowercased(*text);
  if (folded == "zh-hans" || folded == "zh_cn" || folded == "zh-cn") {
    return AppLanguage::simplifiedChinese;
  }
  if (folded == "en" || folded == "en-us" || folded == "en_us") {
    return AppLanguage::english;
  }
  if (folded == "system") {
    return AppLanguage::system;
  }
  return lumaro::unexpected(RenderingError{RenderingError::Kind::invalidLanguage, folded});
}

std::string_view fileWord(OnboardingStep step) {
  switch (step) {
    case OnboardingStep::welcome:
      return "welcome";
    case OnboardingStep::voiceTool:
      return "voice-tool";
    case OnboardingStep::remoteAvailability:
      return "control-source";
    case OnboardingStep::controlMethod:
      return "control-method";
    case OnboardingStep::permissions:
      return "permissions";
    case OnboardingStep::remote:
      return "remote";
    case OnboardingStep::audio:
      return "audio";
    case OnboardingStep::voiceTest:
      return "voice-test";
    case OnboardingStep::controls:
      return "controls";
    case OnboardingStep::complete:
      return "complete";
  }
  return "welcome";
}

std::vector<OnboardingScreenshotPage> pages(OnboardingControlMethod /*method*/) {
  std::vector<OnboardingScreenshotPage> pages;
  int position = 1;
  for (const OnboardingStep step : kCapturedSteps) {
    char number[12];
    std::snprintf(number, sizeof number, "%02d", position++);
    pages.push_back({step, std::string(number) + "-" + std::string(fileWord(step)) + ".png"});
  }
  return pages;
}

OnboardingControlSource controlSource(OnboardingControlMethod method) {
  switch (method) {
    case OnboardingControlMethod::unselected:
      return OnboardingControlSource::unselected;
    case OnboardingControlMethod::physicalRemote:
      return OnboardingControlSource::xiaomiRemote;
    case OnboardingControlMethod::iPhoneApp:
      return OnboardingControlSource::appleCompanion;
    case OnboardingControlMethod::webRemote:
      return OnboardingControlSource::webRemote;
  }
  return OnboardingControlSource::xiaomiRemote;
}

std::string selectedAudioDevice(OnboardingStep step, bool audioSelected) {
  switch (step) {
    case OnboardingStep::voiceTest:
    case OnboardingStep::controls:
    case OnboardingStep::complete:
      return std::string(kFirstDeviceUID);
    case OnboardingStep::audio:
      return audioSelected ? std::string(kFirstDeviceUID) : std::string();
    default:
      return {};
  }
}

std::vector<AudioDeviceInfo> audioDeviceFixtures(const std::optional<std::string>& audioName) {
  AudioDeviceInfo first;
  first.id = 1;
  first.uid = std::string(kFirstDeviceUID);
  first.name = audioName == "legacy" ? "Dunsalo 2ch" : "Lumaro";
  AudioDeviceInfo second;
  second.id = 2;
  second.uid = "BlackHole2ch_UID";
  second.name = "BlackHole 2ch";
  return {std::move(first), std::move(second)};
}

RunVariables RunVariables::read(const lumaro::platform::EnvironmentVariables& variables) {
  const auto flag = [&variables](std::string_view name) {
    return variable(variables, name) == "1";
  };
  RunVariables read;
  read.language = variable(variables, "LANGUAGE");
  read.voiceTool = enumeration<OnboardingVoiceTool>(variables, "VOICE_TOOL");
  read.voiceKeyMode = enumeration<VoiceKeyMode>(variables, "VOICE_KEY_MODE");
  if (const auto step = variable(variables, "GUIDE_STEP")) {
    read.guideStep = signedDecimal(*step);
  }
  read.guideZoom = variable(variables, "GUIDE_ZOOM");
  if (read.guideZoom && read.guideZoom->empty()) {
    read.guideZoom.reset();
  }
  read.controlMethod = enumeration<OnboardingControlMethod>(variables, "CONTROL_METHOD");
  read.controlSource = enumeration<OnboardingControlSource>(variables, "CONTROL_SOURCE");
  read.appleRemoteGeneration =
      enumeration<OnboardingAppleRemoteGeneration>(variables, "APPLE_REMOTE_GENERATION");
  read.systemFunctionKeyAvailable = variable(variables, "SYSTEM_FN_AVAILABLE") != "0";
  read.allVoiceToolsUnavailable = flag("ALL_VOICE_TOOLS_UNAVAILABLE");
  read.remoteInputVoice = variable(variables, "REMOTE_INPUT") == "voice";
  read.remoteModel = enumeration<XiaomiRemoteModel>(variables, "REMOTE_MODEL");
  read.audioName = variable(variables, "AUDIO_NAME");
  read.siriRemoteTrial = flag("SIRI_REMOTE_TRIAL");
  read.voiceAuthorizationRequired = flag("VOICE_AUTHORIZATION_REQUIRED");
  read.audioSelected = flag("AUDIO_SELECTED");
  return read;
}

OnboardingControlSource RunVariables::resolvedControlSource() const {
  return controlSource.value_or(OnboardingScreenshotRenderer::controlSource(
      controlMethod.value_or(OnboardingControlMethod::physicalRemote)));
}

PageVariables PageVariables::read(const lumaro::platform::EnvironmentVariables& variables) {
  PageVariables read;
  read.siriRemotePackageInstalled = yesOrNo(variable(variables, "SIRI_REMOTE_INSTALLED"));
  read.siriRemoteComponentInstalled = yesOrNo(variable(variables, "SIRI_COMPONENT_INSTALLED"));
  read.phoneAppInstalled = variable(variables, "PHONE_APP_INSTALLED") == "1";
  return read;
}

OnboardingController::Options controllerOptions(const RunVariables& run,
                                                const PageVariables& page) {
  const OnboardingVoiceToolAvailability named = run.allVoiceToolsUnavailable
                                                    ? OnboardingVoiceToolAvailability::notInstalled
                                                    : OnboardingVoiceToolAvailability::available;
  FirstUseRemoteInputDiagnostic remoteInput;
  if (run.remoteInputVoice) {
    remoteInput.voiceButtonPressCount = 1;
    remoteInput.lastInputKind = FirstUseRemoteInputKind::voice;
  }
  OnboardingController::Options options;
  options.completeRuntimeReadyOverride = true;
  options.allowsInputSourceSwitching = false;
  options.systemFunctionKeyAvailableOverride = run.systemFunctionKeyAvailable;
  options.voiceToolAvailabilityOverride =
      std::map<OnboardingVoiceTool, OnboardingVoiceToolAvailability>{
          {OnboardingVoiceTool::doubao, named},
          {OnboardingVoiceTool::weixin, named},
          {OnboardingVoiceTool::typeless, named},
          {OnboardingVoiceTool::melra, named},
          {OnboardingVoiceTool::other, OnboardingVoiceToolAvailability::unknown},
      };
  options.remoteInputDiagnosticOverride = remoteInput;
  options.siriRemotePackageInstalled = page.siriRemotePackageInstalled;
  options.siriRemoteComponentInstalledOverride = page.siriRemoteComponentInstalled;
  options.permissionRefreshInForegroundOverride = true;
  options.selectedInputMethodGuideStep = run.guideStep;
  options.zoomedGuideImageResourceName = run.guideZoom;
  options.didConfirmPhoneAppInstalled = page.phoneAppInstalled;
  return options;
}

void writeOnboardingState(AppSettings& settings, const RunVariables& run) {
  if (run.voiceKeyMode) {
    settings.voiceAudio().voiceKeyMode = *run.voiceKeyMode;
  }
  settings.onboarding().setOnboardingVoiceTool(run.voiceTool.value_or(OnboardingVoiceTool::doubao));
  const OnboardingControlSource source = run.resolvedControlSource();
  settings.onboarding().setOnboardingControlSource(source);
  if (run.remoteModel) {
    const lumaro::Uuid profile = settings.profiles().registerHIDRemote(
        "onboarding-screenshot-" + std::string(lumaro::toRaw(*run.remoteModel)));
    settings.profiles().updateRemoteProfileModel(profile, *run.remoteModel);
    settings.profiles().selectRemoteProfile(profile);
  }
  if (source == OnboardingControlSource::siriRemote) {
    settings.onboarding().setOnboardingAppleRemoteGeneration(
        run.appleRemoteGeneration.value_or(OnboardingAppleRemoteGeneration::generation7));
  }
  if (run.siriRemoteTrial) {
    settings.onboarding().beginOnboardingSiriRemoteTrial();
    settings.preferences().siriRemoteEnabled = true;
  }
  if (source == OnboardingControlSource::siriRemote && run.voiceAuthorizationRequired) {
    settings.preferences().siriRemoteEnabled = true;
    settings.preferences().siriRemoteNeedsUserAction = true;
  }
}

lumaro::Expected<void, RenderingError> checkArguments(
    const std::optional<std::string>& appearance,
    const lumaro::platform::EnvironmentVariables& variables) {
  if (auto parsed = screenshotAppearance(appearance); !parsed) {
    return lumaro::unexpected(parsed.error());
  }
  if (auto parsed = screenshotLanguage(variable(variables, "LANGUAGE")); !parsed) {
    return lumaro::unexpected(parsed.error());
  }
  return {};
}

lumaro::Expected<void, RenderingError> renderAll(const fs::path& folder,
                                                 const std::optional<std::string>& appearance,
                                                 RenderServices services) {
  std::unique_ptr<Host> host = std::move(services.host);
  const auto parsedAppearance = screenshotAppearance(appearance);
  if (!parsedAppearance) {
    return lumaro::unexpected(parsedAppearance.error());
  }
  const RunVariables run = RunVariables::read(host->process.variables);
  const auto language = screenshotLanguage(run.language);
  if (!language) {
    return lumaro::unexpected(language.error());
  }
  std::error_code folderError;
  fs::create_directories(folder, folderError);
  if (folderError) {
    return lumaro::unexpected(RenderingError{
        RenderingError::Kind::operationFailed,
        "The folder " + folder.string() + " could not be created: " + folderError.message()});
  }

  // The suite outlives the application, whose settings store their last deferred values into
  // it; it is disposed of before the application goes, or, when no application was made, as it
  // goes itself, before the host.
  const lumaro::platform::UserDefaults standard(*host->defaults,
                                                host->bundle.identifierOrDefault());
  const std::unique_ptr<ScreenshotSuite> suite =
      ScreenshotSuite::make(standard, kSuitePrefix, *host->random, host->paths.preferences);
  if (!suite) {
    return lumaro::unexpected(RenderingError{RenderingError::Kind::bitmapCreationFailed, {}});
  }
  Host& hostRef = *host;
  // The application's own stores: the coordinator is never started, and nothing here writes
  // into them.
  const auto application = std::make_unique<Application>(
      std::move(host), std::move(services.log), services.workQueues, [] {},
      ApplicationOptions{.defaults = &suite->defaults(),
                         .transcriptArchiveRoot = std::nullopt,
                         .recordingAssetsRoot = std::nullopt});
  const SuiteDisposal disposal{*suite};
  AppSettings& settings = application->settings();
  // Through the texts, which read the setting once, as it is made.
  application->localization().select(*language);
  writeOnboardingState(settings, run);

  // Never started: no device, audio, Bluetooth or HID activity begins.
  BridgeAppModelDependencies dependencies =
      bridgeAppModelDependencies(*application, services.workQueues, services.bootSession);
  dependencies.initialAudioDevices = audioDeviceFixtures(run.audioName);
  const auto model = std::make_unique<BridgeAppModel>(std::move(dependencies));
  ControllerServices shared(hostRef, *model);

  OnboardingScreenshotSurface& surface = services.surface;
  surface.setAppearance(*parsedAppearance);
  const AppearanceRestorer restorer(surface);

  const auto makeController = [&application, &hostRef,
                               &shared](const OnboardingController::Options& options) {
    return std::make_unique<OnboardingController>(
        OnboardingController::Dependencies{
            .mainQueue = hostRef.mainQueue(),
            .random = *hostRef.random,
            .onboarding = application->settings().onboarding(),
            .voiceAudio = application->settings().voiceAudio(),
            .preferences = application->settings().preferences(),
            .profiles = application->settings().profiles(),
            .events = application->logger(),
            .coordinator = shared.coordinator,
            .voiceTools = shared.voiceTools,
            .defaults = application->standardDefaults(),
            .workspace = *hostRef.workspace,
            .permissionProbe = application->permissionStatusProbe(),
            .inputSourceSwitcher = shared.switcher,
            .inputSession = *hostRef.inputEvents,
            .application = shared.activity,
            .pasteboard = *hostRef.pasteboard,
            .summaries = application->logger(),
            .systemFacts = shared.systemFacts,
            .systemRoot = hostRef.systemRoot,
            .deliveringHardwareKeyDown = [] { return false; },
        },
        options);
  };
  for (const OnboardingScreenshotPage& page :
       pages(run.controlMethod.value_or(OnboardingControlMethod::physicalRemote))) {
    settings.voiceAudio().selectedAudioDeviceUID =
        selectedAudioDevice(page.step, run.audioSelected);
    settings.onboarding().setOnboardingStep(page.step);
    const OnboardingController::Options options =
        controllerOptions(run, PageVariables::read(hostRef.process.variables));
    const ScreenshotPage shown{
        .step = page.step,
        .file = folder / page.fileName,
        .makeController = [&makeController, options] { return makeController(options); },
        .settings = settings,
        .localization = application->localization(),
        .preferredLanguageTexts = application->preferredLanguageTexts(),
    };
    if (auto captured = surface.capture(shown); !captured) {
      return captured;
    }
  }
  return {};
}

}  // namespace kestrune::OnboardingScreenshotRenderer
