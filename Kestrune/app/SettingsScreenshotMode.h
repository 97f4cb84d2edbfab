#pragma once

// The settings screenshot mode, Qt-free: its three arguments parsed, the switches that steer
// the whole run, the isolation check of the mapping fixtures' storage, the view options of each
// page, and the run itself in its order over an isolated application (a throw-away defaults
// suite, the mode's own transcript archive and recording store in the output folder, a
// coordinator that is never started). The toolkit's part (the application icon, the
// appearance, the capture of a page and the review window) comes in through
// SettingsScreenshotSurface. Main queue only.

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Expected.h"
#include "Foundation/dispatch/WorkQueue.h"
#include "Kestrune/agent_configuration/TemporaryUserDefaults.h"
#include "Kestrune/app/SettingsScreenshotFixtures.h"
#include "Kestrune/localization/AppLanguage.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/settings_window/SettingsSection.h"
#include "Kestrune/settings_window/SettingsViewOptions.h"
#include "Kestrune/settings_window/SupplementalSettingsIntegration.h"
#include "Platform/calendar/Calendar.h"
#include "Platform/environment/ProcessEnvironment.h"

namespace lumaro::platform {
class RandomSource;
}  // namespace lumaro::platform

namespace kestrune {

class LocalizationStore;
class NoticeCenter;
class SettingsView;
struct AppIconIdentifier;
struct ApplicationLog;
struct Host;

namespace SettingsScreenshotRenderer {

// The mode's failures, each with the sentence the process entry prints.
struct RenderingError {
  enum class Kind {
    invalidSize,                 // the size text as supplied
    invalidAppearance,           // the appearance text, lower-cased
    invalidLanguage,             // the language text, lower-cased
    bitmapCreationFailed,        // the suite refused, or a page that cannot be drawn
    profileFixtureRootRequired,  // a mapping scenario without an isolated storage root
    pngCreationFailed,           // a page's image that cannot be encoded
    operationFailed,             // a folder, a file or a history fixture: its own sentence
  };
  Kind kind;
  std::string value;

  std::string description() const;
  friend bool operator==(const RenderingError&, const RenderingError&) = default;
};

// The window and image size in points. The file name, the window and the image take the
// numbers with their fractions dropped (the toolkit's geometry is whole pixels).
struct ScreenshotSize {
  double width = 1020;
  double height = 772;

  int pixelWidth() const { return static_cast<int>(width); }
  int pixelHeight() const { return static_cast<int>(height); }
  friend bool operator==(const ScreenshotSize&, const ScreenshotSize&) = default;
};

// The application's appearance during the run; `system` follows the system's.
enum class ScreenshotAppearance { light, dark, system };

// "WIDTHxHEIGHT" case-folded, empty pieces dropped, two finite decimals of at least 800 × 650;
// "1020x772" when absent.
lumaro::Expected<ScreenshotSize, RenderingError> screenshotSize(
    const std::optional<std::string>& text);
// "light" (also when absent), "dark" or "system", in any case.
lumaro::Expected<ScreenshotAppearance, RenderingError> screenshotAppearance(
    const std::optional<std::string>& text);
// "zh-hans", "zh", "chinese" (also when absent), "en" or "english", in any case.
lumaro::Expected<AppLanguage, RenderingError> screenshotLanguage(
    const std::optional<std::string>& text);

// The pages captured, in their order.
inline constexpr std::array<std::string_view, 6> kCapturePages{
    "mapping", "applications", "statistics", "transcripts", "connection", "about"};
// The capture pages equal to the section variable, or all of them when it is absent.
std::vector<SettingsSection> capturedPages(const std::optional<std::string>& section);
// The page the review window shows: the section variable as a page, "mapping" when absent.
SettingsSection reviewedPage(const std::optional<std::string>& section);
// "<page>-<width>x<height>.png".
std::string outputFileName(const SettingsSection& page, const ScreenshotSize& size);

inline constexpr std::string_view kSuitePrefix =
    TemporaryUserDefaults::kSettingsScreenshotSuitePrefix;
inline constexpr std::string_view kCaptureWindowTitle = "k4t4t — UI check";
inline constexpr std::string_view kReviewWindowTitle = "k4t4t — Settings Review";
inline constexpr SettingsContentSize kReviewMinimumContentSize{980, 732};
// How long the main queue runs at least before a page is drawn (and on while work is due).
inline constexpr double kCaptureSettleSeconds = 0.2;

// The switches that steer the whole run, read once before anything is made
// ("KESTRUNE_SETTINGS_SCREENSHOT_" and the name; a flag is on only when it is exactly "1"), with
// the fixture variables (the editors' flags and buttons, gesture timing, Chromecast, remote
// cards, section and interactive flag among them).
struct RunSwitches {
  FixtureVariables fixtures;
  bool sidebarFixture = false;                   // SIDEBAR_FIXTURE, any value
  bool openActionEditor = false;                 // OPEN_ACTION_EDITOR
  RemoteButton actionButton = RemoteButton::ok;  // ACTION_BUTTON
  std::optional<std::string> actionFilter;       // ACTION_FILTER
  bool voiceSettings = false;                    // OPEN_VOICE_SETTINGS
  bool shortcutPickerShowsKeyboard = false;      // SHORTCUT_MODE is "keyboard"
  std::optional<std::string> mappingScenario;    // MAPPING_SCENARIO
  std::optional<std::string> notice;             // NOTICE
  // LUMARO_MACRO_STORAGE_ROOT, read with the switches for the isolation check.
  std::optional<std::string> macroStorageRoot;

  static RunSwitches read(const lumaro::platform::EnvironmentVariables& variables);
};

// With a mapping scenario, the macro storage root must lie strictly inside the output folder,
// links resolved (a link inside it may point anywhere).
lumaro::Expected<void, RenderingError> checkFixtureRoot(const RunSwitches& switches,
                                                        const std::filesystem::path& output);

// The options of a page's view: the editors, scenario, gesture timing and voice settings on the
// mapping page only; the trigger, the shortcut side and the filter always; no minimum size for a
// captured page, 980 × 732 for the review window.
SettingsViewOptions viewOptions(const RunSwitches& switches, const SettingsSection& page,
                                bool review);

// One page as the surface shows it.
struct ScreenshotPage {
  SettingsSection section;
  ScreenshotSize size;
  // Where a captured page is written.
  std::filesystem::path file;
  // Makes the page's view, once.
  std::function<std::unique_ptr<SettingsView>()> makeView;
  // The notice fixture the run names, if any (see showPageNotice).
  std::optional<std::string> notice;
  // The texts and the notices the content shows, and the source of the notices' identifiers;
  // outlive the page.
  LocalizationStore& localization;
  NoticeCenter& notices;
  lumaro::platform::RandomSource& random;
};

// Shows the page's notice fixture, if any; the surface calls it once the page's window is shown.
void showPageNotice(const ScreenshotPage& page);

// The toolkit's part of the run.
class SettingsScreenshotSurface {
 public:
  virtual ~SettingsScreenshotSurface() = default;
  // Applies the icon identifier, naming "screenshot" as the source.
  virtual void applyApplicationIcon(const AppIconIdentifier& identifier) = 0;
  // Remembers the application's appearance and sets this one; restoreAppearance() puts the
  // remembered one back.
  virtual void setAppearance(ScreenshotAppearance appearance) = 0;
  virtual void restoreAppearance() = 0;
  // Shows the page in a window of its size, runs the main queue for the settle time and on
  // until no work is due, draws it and writes it as PNG to its file; the window goes, and the
  // notice centre's notice with it.
  virtual lumaro::Expected<void, RenderingError> capture(const ScreenshotPage& page) = 0;
  // Shows the page in the review window and runs the event loop until it is stopped.
  virtual void review(const ScreenshotPage& page) = 0;
};

// What the run is given.
struct RenderServices {
  // The host, its main queue attached, and the process's log over it.
  std::unique_ptr<Host> host;
  std::unique_ptr<ApplicationLog> log;
  lumaro::WorkQueueFactory workQueues;
  std::optional<std::string> bootSession;
  // The user's calendar: the history's days; the statistics use Shanghai's.
  lumaro::platform::Calendar calendar;
  // The supplemental sidebar pages the sidebar fixture adds.
  std::span<const SupplementalSettingsProviderRegistration> sidebarProviders;
  SettingsScreenshotSurface& surface;
};

// The parsed arguments of a run.
struct RenderRequest {
  std::filesystem::path folder;
  ScreenshotSize size;
  ScreenshotAppearance appearance = ScreenshotAppearance::light;
  AppLanguage language = AppLanguage::simplifiedChinese;

  // Parses the three texts; nothing is made.
  static lumaro::Expected<RenderRequest, RenderingError> parse(
      std::filesystem::path folder, const std::optional<std::string>& size,
      const std::optional<std::string>& appearance, const std::optional<std::string>& language);
};

// The run after parsing, in its order: the switches, the isolation check, the output folder,
// the suite and the application over it, the fixtures, the coordinator, the icon and the
// appearance, then the capture of each page or the review window. The appearance is restored
// and the suite disposed of on every path after they were set and made; files written stay.
lumaro::Expected<void, RenderingError> renderAll(const RenderRequest& request,
                                                 RenderServices services);

}  // namespace SettingsScreenshotRenderer
}  // namespace kestrune
