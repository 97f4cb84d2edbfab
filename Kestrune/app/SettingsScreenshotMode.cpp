#include "Kestrune/app/SettingsScreenshotMode.h"

#include <charconv>
#include <cmath>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>

#include "Foundation/EnumTable.h"
#include "Foundation/Time.h"
#include "Foundation/dispatch/MainQueue.h"
#include "Foundation/json/JsonText.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/CoordinatorDependencies.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/ScreenshotSuite.h"
#include "Kestrune/app/SettingsViewAssembly.h"
#include "Kestrune/app_links/ButtonProfileImportRequestStore.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings_window/SettingsEntryPoints.h"
#include "Kestrune/settings_window/SettingsNavigationStore.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/text/TextServices.h"

namespace kestrune::SettingsScreenshotRenderer {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDefaultSize = "1020x772";
constexpr double kMinimumWidth = 800;
constexpr double kMinimumHeight = 650;
constexpr std::string_view kMacroStorageRoot = "LUMARO_MACRO_STORAGE_ROOT";

// A whole piece as a decimal number; a leading "+" is allowed, as the platform's parser allows.
std::optional<double> decimal(std::string_view piece) {
  if (piece.starts_with('+')) {
    piece.remove_prefix(1);
  }
  double value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size()) {
    return std::nullopt;
  }
  return value;
}

// The path with its links resolved as far as it exists, without a trailing separator; none when
// it cannot be resolved.
std::optional<fs::path> resolved(const fs::path& path) {
  std::error_code error;
  fs::path result = fs::weakly_canonical(path, error);
  if (error || result.empty()) {
    return std::nullopt;
  }
  result = result.lexically_normal();
  if (!result.has_filename() && result != result.root_path()) {
    result = result.parent_path();
  }
  return result;
}

// Whether `inner` lies below `outer`, both resolved: every element of `outer` begins `inner`,
// which has at least one more.
bool isStrictlyInside(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (const fs::path& element : outer) {
    if (element.empty()) {
      continue;
    }
    if (i == inner.end() || *i != element) {
      return false;
    }
    ++i;
  }
  for (; i != inner.end(); ++i) {
    if (!i->empty()) {
      return true;
    }
  }
  return false;
}

std::string historyErrorDescription(const HistoryError& error) {
  const auto describe = [](const auto& cause) -> std::string {
    using Cause = std::decay_t<decltype(cause)>;
    if constexpr (std::is_same_v<Cause, TranscriptArchiveStoreError>) {
      return std::string(kTranscriptArchiveStoreErrorDomain) + " error " +
             std::to_string(static_cast<int>(cause));
    } else if constexpr (std::is_same_v<Cause, RecordingAssetStoreError>) {
      return std::string(kRecordingAssetStoreErrorDomain) + " error " +
             std::to_string(static_cast<int>(cause));
    } else if constexpr (std::is_same_v<Cause, lumaro::SystemError>) {
      return cause.text.empty() ? cause.domain + " error " + std::to_string(cause.code)
                                : cause.text;
    } else if constexpr (std::is_same_v<Cause, lumaro::json::EncodeError>) {
      return "The value at " + cause.codingPath + " could not be encoded: " + cause.detail;
    } else {
      return cause.description();
    }
  };
  return std::visit([&describe](const auto& store) { return std::visit(describe, store); }, error);
}

RenderingError failed(std::string sentence) {
  return {RenderingError::Kind::operationFailed, std::move(sentence)};
}

// The settings view's entry points: a screenshot changes neither the Dock nor the status item.
class InertEntryPoints final : public SettingsEntryPoints {
 public:
  void setDockIconVisible(bool) override {}
  void setStatusBarIconVisible(bool) override {}
  void syncEntryPointVisibility() override {}
};

// What one page's view is made with: fresh stores of its own.
struct PageWindow {
  ButtonProfileImportRequestStore importRequests;
  SettingsNavigationStore navigation;
  lumaro::Signal<> becameActive;
  InertEntryPoints entryPoints;

  SettingsViewWindow window() {
    return SettingsViewWindow{importRequests, navigation, becameActive, entryPoints, std::nullopt};
  }
};

// Disposes of the suite when the run leaves.
struct SuiteDisposal {
  ScreenshotSuite& suite;
  ~SuiteDisposal() { suite.dispose(); }
};

// Restores the appearance when the run leaves, once it was set.
class AppearanceRestorer final {
 public:
  explicit AppearanceRestorer(SettingsScreenshotSurface& surface) : surface_(surface) {}
  ~AppearanceRestorer() { surface_.restoreAppearance(); }
  AppearanceRestorer(const AppearanceRestorer&) = delete;
  AppearanceRestorer& operator=(const AppearanceRestorer&) = delete;

 private:
  SettingsScreenshotSurface& surface_;
};

}  // namespace

std::string RenderingError::description() const {
  switch (kind) {
    case Kind::invalidSize:
      return "Unsupported settings screenshot size: " + value + ". Use WIDTHxHEIGHT.";
    case Kind::invalidAppearance:
      return "Unsupported settings screenshot appearance: " + value + ".";
    case Kind::invalidLanguage:
      return "Unsupported settings screenshot language: " + value + ".";
    case Kind::bitmapCreationFailed:
      return "The settings screenshot bitmap could not be created.";
    case Kind::profileFixtureRootRequired:
      return "Mapping fixtures require an isolated storage root inside the screenshot directory.";
    case Kind::pngCreationFailed:
      return "The settings screenshot bitmap could not be encoded as PNG.";
    case Kind::operationFailed:
      return value;
  }
  return value;
}

lumaro::Expected<ScreenshotSize, RenderingError> screenshotSize(
    const std::optional<std::string>& text) {
  const std::string supplied = text.value_or(std::string(kDefaultSize));
  const RenderingError refused{RenderingError::Kind::invalidSize, supplied};
  const std::string folded = lumaro::platform::text::lowercased(supplied);
  std::vector<std::string_view> pieces;
  std::string_view rest = folded;
  while (!rest.empty()) {
    const std::size_t x = rest.find('x');
    const std::string_view piece = rest.substr(0, x);
    if (!piece.empty()) {
      pieces.push_back(piece);
    }
    if (x == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(x + 1);
  }
  if (pieces.size() != 2) {
    return lumaro::unexpected(refused);
  }
  const std::optional<double> width = decimal(pieces[0]);
  const std::optional<double> height = decimal(pieces[1]);
  // An infinite size has no whole numbers for the file name.
  if (!width || !height || !std::isfinite(*width) || !std::isfinite(*height) ||
      !(*width >= kMinimumWidth) || !(*height >= kMinimumHeight)) {
    return lumaro::unexpected(refused);
  }
  return ScreenshotSize{*width, *height};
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
  if (folded == "zh-hans" || folded == "zh" || folded == "chinese") {
    return AppLanguage::simplifiedChinese;
  }
  if (folded == "en" || folded == "english") {
    return AppLanguage::english;
  }
  return lumaro::unexpected(RenderingError{RenderingError::Kind::invalidLanguage, folded});
}

std::vector<SettingsSection> capturedPages(const std::optional<std::string>& section) {
  std::vector<SettingsSection> pages;
  for (const std::string_view page : kCapturePages) {
    if (!section || *section == page) {
      pages.push_back(SettingsSection{std::string(page)});
    }
  }
  return pages;
}

SettingsSection reviewedPage(const std::optional<std::string>& section) {
  return section ? SettingsSection{*section} : SettingsSection::mapping();
}

std::string outputFileName(const SettingsSection& page, const ScreenshotSize& size) {
  return page.rawValue + "-" + std::to_string(size.pixelWidth()) + "x" +
         std::to_string(size.pixelHeight()) + ".png";
}

RunSwitches RunSwitches::read(const lumaro::platform::EnvironmentVariables& variables) {
  const auto flag = [&variables](std::string_view name) {
    return screenshotVariable(variables, name) == "1";
  };
  RunSwitches read;
  read.fixtures = FixtureVariables::read(variables);
  read.sidebarFixture = screenshotVariable(variables, "SIDEBAR_FIXTURE").has_value();
  read.openActionEditor = flag("OPEN_ACTION_EDITOR");
  if (const auto button = screenshotVariable(variables, "ACTION_BUTTON")) {
    read.actionButton = lumaro::fromRaw<RemoteButton>(*button).value_or(RemoteButton::ok);
  }
  read.actionFilter = screenshotVariable(variables, "ACTION_FILTER");
  read.voiceSettings = flag("OPEN_VOICE_SETTINGS");
  read.shortcutPickerShowsKeyboard = screenshotVariable(variables, "SHORTCUT_MODE") == "keyboard";
  read.mappingScenario = screenshotVariable(variables, "MAPPING_SCENARIO");
  read.notice = screenshotVariable(variables, "NOTICE");
  if (const auto root = variables.find(std::string(kMacroStorageRoot)); root != variables.end()) {
    read.macroStorageRoot = root->second;
  }
  return read;
}

lumaro::Expected<void, RenderingError> checkFixtureRoot(const RunSwitches& switches,
                                                        const fs::path& output) {
  if (!switches.mappingScenario) {
    return {};
  }
  const RenderingError refused{RenderingError::Kind::profileFixtureRootRequired, {}};
  if (!switches.macroStorageRoot || switches.macroStorageRoot->empty()) {
    return lumaro::unexpected(refused);
  }
  const auto root = resolved(*switches.macroStorageRoot);
  const auto folder = resolved(output);
  if (!root || !folder || !isStrictlyInside(*root, *folder)) {
    return lumaro::unexpected(refused);
  }
  return {};
}

SettingsViewOptions viewOptions(const RunSwitches& switches, const SettingsSection& page,
                                bool review) {
  const FixtureVariables& fixtures = switches.fixtures;
  SettingsViewOptions options;
  options.initialSection = page;
  if (page == SettingsSection::mapping()) {
    if (fixtures.openShortcutEditor || switches.openActionEditor) {
      options.initialMappingEditingButton = switches.actionButton;
    }
    if (fixtures.openHoldEditor) {
      options.initialMappingHoldEditingButton = fixtures.holdButton;
    }
    options.initialMappingSaveScenario = switches.mappingScenario;
    options.initialMappingScrollsToGestureTiming = fixtures.gestureTiming;
    options.initialMappingVoiceSettingsPresented = switches.voiceSettings;
  }
  options.initialMappingEditingTrigger = ButtonTrigger::singleClick;
  options.initialShortcutPickerShowsKeyboard = switches.shortcutPickerShowsKeyboard;
  options.initialMappingActionFilter = switches.actionFilter;
  options.minimumContentSize = review ? kReviewMinimumContentSize : SettingsContentSize{0, 0};
  return options;
}

lumaro::Expected<RenderRequest, RenderingError> RenderRequest::parse(
    fs::path folder, const std::optional<std::string>& size,
    const std::optional<std::string>& appearance, const std::optional<std::string>& language) {
  auto parsedSize = screenshotSize(size);
  if (!parsedSize) {
    return lumaro::unexpected(parsedSize.error());
  }
  auto parsedAppearance = screenshotAppearance(appearance);
  if (!parsedAppearance) {
    return lumaro::unexpected(parsedAppearance.error());
  }
  auto parsedLanguage = screenshotLanguage(language);
  if (!parsedLanguage) {
    return lumaro::unexpected(parsedLanguage.error());
  }
  return RenderRequest{std::move(folder), *parsedSize, *parsedAppearance, *parsedLanguage};
}

void showPageNotice(const ScreenshotPage& page) {
  showNoticeFixtureIfNeeded(page.notice, page.section, page.localization, page.notices,
                            page.random);
}

lumaro::Expected<void, RenderingError> renderAll(const RenderRequest& request,
                                                 RenderServices services) {
  std::unique_ptr<Host> host = std::move(services.host);
  const RunSwitches switches = RunSwitches::read(host->process.variables);
  const FixtureVariables& fixtures = switches.fixtures;
  if (auto isolated = checkFixtureRoot(switches, request.folder); !isolated) {
    return isolated;
  }
  std::error_code folderError;
  fs::create_directories(request.folder, folderError);
  if (folderError) {
    return lumaro::unexpected(failed("The folder " + request.folder.string() +
                                     " could not be created: " + folderError.message()));
  }

  // The suite outlives the application, whose settings store its last deferred values into it
  // as they go; it is disposed of before the application goes (with the host it was made over),
  // or, when no application was made, as it goes itself, before the host.
  const lumaro::platform::UserDefaults standard(*host->defaults,
                                                host->bundle.identifierOrDefault());
  const std::unique_ptr<ScreenshotSuite> suite =
      ScreenshotSuite::make(standard, kSuitePrefix, *host->random, host->paths.preferences);
  if (!suite) {
    return lumaro::unexpected(RenderingError{RenderingError::Kind::bitmapCreationFailed, {}});
  }
  const fs::path storage =
      request.folder / lumaro::platform::randomUuid(*host->random).uuidString();
  Host& hostRef = *host;
  const auto application = std::make_unique<Application>(
      std::move(host), std::move(services.log), services.workQueues, [] {},
      ApplicationOptions{.defaults = &suite->defaults(),
                         .transcriptArchiveRoot = storage / "transcripts",
                         .recordingAssetsRoot = storage / "recordings"});
  const SuiteDisposal disposal{*suite};
  AppSettings& settings = application->settings();
  // Through the texts, which read the setting once, as it is made.
  application->localization().select(request.language);
  settings.onboarding().completeOnboarding();

  const lumaro::Date now = hostRef.clock.now();
  const auto cards = writeSettingsFixtures(settings, fixtures, *hostRef.random);
  seedStatisticsForScreenshot(settings, now, statisticsCalendar(services.calendar));

  for (const fs::path& store : {storage / "transcripts", storage / "recordings"}) {
    std::error_code storeError;
    fs::create_directories(store, storeError);
    if (storeError) {
      return lumaro::unexpected(failed("The folder " + store.string() +
                                       " could not be created: " + storeError.message()));
    }
  }
  const HistoryServices history{
      .now = now,
      .calendar = services.calendar,
      .random = *hostRef.random,
      .audioFiles = *hostRef.audioFiles,
      .writerQueues = services.workQueues,
      .mainQueue = hostRef.mainQueue(),
  };
  if (auto written = writeHistoryFixtures(application->transcriptArchive(),
                                          application->recordingAssets(), history, fixtures);
      !written) {
    return lumaro::unexpected(failed(historyErrorDescription(written.error())));
  }

  // Never started: no device, audio, Bluetooth or HID activity begins.
  const auto model = std::make_unique<BridgeAppModel>(
      bridgeAppModelDependencies(*application, services.workQueues, services.bootSession));
  model->configureSettingsScreenshotDefaults();
  writeCoordinatorFixtures(*model, fixtures, cards);
  writeHoldFixtures(settings, fixtures);

  SettingsScreenshotSurface& surface = services.surface;
  surface.applyApplicationIcon(settings.preferences().appIconIdentifier.get());
  SettingsViewShared shared(*model, *application,
                            switches.sidebarFixture
                                ? services.sidebarProviders
                                : std::span<const SupplementalSettingsProviderRegistration>{});
  surface.setAppearance(request.appearance);
  const AppearanceRestorer restorer(surface);

  const auto page = [&](const SettingsSection& section, PageWindow& window, bool review) {
    return ScreenshotPage{
        .section = section,
        .size = request.size,
        .file = request.folder / outputFileName(section, request.size),
        .makeView =
            [&application, &shared, &window, options = viewOptions(switches, section, review)] {
              return makeSettingsView(*application, shared, window.window(), options);
            },
        .notice = switches.notice,
        .localization = application->localization(),
        .notices = application->notices(),
        .random = *hostRef.random,
    };
  };
  if (fixtures.interactive) {
    PageWindow window;
    surface.review(page(reviewedPage(fixtures.section), window, true));
    return {};
  }
  for (const SettingsSection& section : capturedPages(fixtures.section)) {
    PageWindow window;
    if (auto captured = surface.capture(page(section, window, false)); !captured) {
      return captured;
    }
  }
  return {};
}

}  // namespace kestrune::SettingsScreenshotRenderer
