#pragma once

// The onboarding screenshot mode, Qt-free: its appearance and language parsed, the pages and
// their file names, the variables that set up the onboarding state and the onboarding view's
// options of each page, and the run itself in its order over an application on a throw-away
// defaults suite with a coordinator that is never started. The toolkit's part (the appearance
// and the capture of a page's window) comes in through OnboardingScreenshotSurface. Main queue
// only.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/agent_configuration/TemporaryUserDefaults.h"
#include "Kestrune/audio/AudioDeviceInfo.h"
#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/onboarding/FirstUseDiagnosticContext.h"
#include "Kestrune/onboarding/OnboardingVocabulary.h"
#include "Kestrune/onboarding_controller/OnboardingController.h"
#include "Kestrune/remote_profiles/XiaomiRemoteModel.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace kestrune {

class AppSettings;
class LocalizationStore;
class TextLookup;
struct ApplicationLog;
struct Host;

namespace OnboardingScreenshotRenderer {

// The mode's failures, each with the sentence the process entry prints.
struct RenderingError {
  enum class Kind {
    invalidAppearance,     // the appearance text, lower-cased
    invalidLanguage,       // the language text, lower-cased
    missingFrameView,      // a page without its view or window
    bitmapCreationFailed,  // the suite refused, or a page that cannot be drawn
    pngCreationFailed,     // a page's image that cannot be encoded
    operationFailed,       // the output folder or a file: its own sentence
  };
  Kind kind;
  std::string value;

  std::string description() const;
  friend bool operator==(const RenderingError&, const RenderingError&) = default;
};

// The application's appearance during the run; `system` follows the system's.
enum class ScreenshotAppearance { light, dark, system };

// "light" (also when absent), "dark" or "system", in any case.
lumaro::Expected<ScreenshotAppearance, RenderingError> screenshotAppearance(
    const std::optional<std::string>& text);
// "zh-hans", "zh_cn", "zh-cn" (also when absent); "en", "en-us", "en_us"; "system"; in any
// case.
lumaro::Expected<AppLanguage, RenderingError> screenshotLanguage(
    const std::optional<std::string>& text);

// One captured page: the onboarding step shown and the file it is written to.
struct OnboardingScreenshotPage {
  OnboardingStep step;
  std::string fileName;
  friend bool operator==(const OnboardingScreenshotPage&,
                         const OnboardingScreenshotPage&) = default;
};

// The word of a step in its file's name.
std::string_view fileWord(OnboardingStep step);
// The nine pages, in their order, whatever the method: every step but the control method's,
// each named "<position, two digits>-<word>.png".
std::vector<OnboardingScreenshotPage> pages(OnboardingControlMethod method);
// The control source a method implies when no source is given.
OnboardingControlSource controlSource(OnboardingControlMethod method);
// The audio output selected while `step` is shown: the first device on the voice-test, controls
// and complete pages, and on the audio page when `audioSelected`; none ("") elsewhere.
std::string selectedAudioDevice(OnboardingStep step, bool audioSelected);
// The coordinator's two devices; the first is named "Dunsalo 2ch" when `audioName` is "legacy",
// else by the product.
std::vector<AudioDeviceInfo> audioDeviceFixtures(const std::optional<std::string>& audioName);

inline constexpr std::string_view kSuitePrefix =
    TemporaryUserDefaults::kOnboardingScreenshotSuitePrefix;
inline constexpr std::string_view kVariablePrefix = "KESTRUNE_ONBOARDING_SCREENSHOT_";
inline constexpr std::string_view kWindowTitle = "k4t4t";
inline constexpr int kWindowWidth = 1020;
inline constexpr int kWindowHeight = 772;
// How long the main queue runs at least before a page is drawn (and on while work is due).
inline constexpr double kCaptureSettleSeconds = 0.25;

// The variables read once by the run ("KESTRUNE_ONBOARDING_SCREENSHOT_" and the name; a flag is
// on only when it is exactly "1"; an enumeration's value that is none of its raw values, exactly,
// counts as absent).
struct RunVariables {
  std::optional<std::string> language;                   // LANGUAGE
  std::optional<OnboardingVoiceTool> voiceTool;          // VOICE_TOOL
  std::optional<VoiceKeyMode> voiceKeyMode;              // VOICE_KEY_MODE
  std::optional<int> guideStep;                          // GUIDE_STEP, a decimal with its sign
  std::optional<std::string> guideZoom;                  // GUIDE_ZOOM, "" counting as absent
  std::optional<OnboardingControlMethod> controlMethod;  // CONTROL_METHOD
  std::optional<OnboardingControlSource> controlSource;  // CONTROL_SOURCE
  std::optional<OnboardingAppleRemoteGeneration> appleRemoteGeneration;  // APPLE_REMOTE_GENERATION
  bool systemFunctionKeyAvailable = true;        // SYSTEM_FN_AVAILABLE is not "0"
  bool allVoiceToolsUnavailable = false;         // ALL_VOICE_TOOLS_UNAVAILABLE
  bool remoteInputVoice = false;                 // REMOTE_INPUT is "voice"
  std::optional<XiaomiRemoteModel> remoteModel;  // REMOTE_MODEL
  std::optional<std::string> audioName;          // AUDIO_NAME
  bool siriRemoteTrial = false;                  // SIRI_REMOTE_TRIAL
  bool voiceAuthorizationRequired = false;       // VOICE_AUTHORIZATION_REQUIRED
  bool audioSelected = false;                    // AUDIO_SELECTED

  static RunVariables read(const lumaro::platform::EnvironmentVariables& variables);
  // The given source, else the one of the given method, else the Xiaomi remote's.
  OnboardingControlSource resolvedControlSource() const;
};

// The variables read again for every page.
struct PageVariables {
  // SIRI_REMOTE_INSTALLED: "1" yes, another value no; absent: the controller's receipt check.
  std::optional<bool> siriRemotePackageInstalled;
  // SIRI_COMPONENT_INSTALLED: "1" yes, another value no; absent: no override.
  std::optional<bool> siriRemoteComponentInstalled;
  bool phoneAppInstalled = false;  // PHONE_APP_INSTALLED

  static PageVariables read(const lumaro::platform::EnvironmentVariables& variables);
};

// The onboarding view's options of a page: the runtime ready, no input-source switching, no
// probe, the window counted in front, and the fixtures of the variables.
OnboardingController::Options controllerOptions(const RunVariables& run, const PageVariables& page);

// Writes the onboarding state the variables choose into the settings: the voice key, the voice
// tool, the control source, the remote profile of the model, the Siri Remote's generation, trial
// and authorisation.
void writeOnboardingState(AppSettings& settings, const RunVariables& run);

// One page as the surface shows it.
struct ScreenshotPage {
  OnboardingStep step;
  // Where the page is written.
  std::filesystem::path file;
  // Makes the page's controller, once, with the page's options.
  std::function<std::unique_ptr<OnboardingController>()> makeController;
  // What the view reads besides its controller; outlive the page.
  AppSettings& settings;
  LocalizationStore& localization;
  const TextLookup& preferredLanguageTexts;
};

// The toolkit's part of the run.
class OnboardingScreenshotSurface {
 public:
  virtual ~OnboardingScreenshotSurface() = default;
  // Remembers the application's appearance and sets this one; restoreAppearance() puts the
  // remembered one back.
  virtual void setAppearance(ScreenshotAppearance appearance) = 0;
  virtual void restoreAppearance() = 0;
  // Shows the page's view in its window, runs the main queue for the settle time and on until
  // no work is due, draws the window and writes it as PNG to its file, replacing one that is
  // there; the window goes.
  virtual lumaro::Expected<void, RenderingError> capture(const ScreenshotPage& page) = 0;
};

// What the run is given.
struct RenderServices {
  // The host, its main queue attached, and the process's log over it.
  std::unique_ptr<Host> host;
  std::unique_ptr<ApplicationLog> log;
  lumaro::WorkQueueFactory workQueues;
  std::optional<std::string> bootSession;
  OnboardingScreenshotSurface& surface;
};

// The appearance argument and the language variable parsed, as the run parses them first.
lumaro::Expected<void, RenderingError> checkArguments(
    const std::optional<std::string>& appearance,
    const lumaro::platform::EnvironmentVariables& variables);

// The run, in its order: the appearance argument and the language variable parsed (nothing is
// made when either is refused), the output folder, the suite and the application over it in the
// chosen language, the onboarding state, the coordinator over the two devices (never started),
// the appearance, then each page with its audio selection and step. The appearance is restored
// and the suite disposed of on every path after they were set and made; files written stay.
lumaro::Expected<void, RenderingError> renderAll(const std::filesystem::path& folder,
                                                 const std::optional<std::string>& appearance,
                                                 RenderServices services);

}  // namespace OnboardingScreenshotRenderer
}  // namespace kestrune
