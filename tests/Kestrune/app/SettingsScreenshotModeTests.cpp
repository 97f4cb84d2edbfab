// The settings screenshot mode without a toolkit: its arguments, its pages and file names, the
// isolation check of the mapping fixtures' storage, the views' options, and the run's order over
// the simulated host with a recording surface in place of the windows.

#include "Kestrune/app/SettingsScreenshotMode.h"

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/app/LinuxHost.h"
#include "Kestrune/localization/LocalizationStore.h"
#include "Kestrune/settings/AppIconIdentifier.h"
#include "Kestrune/settings_window/SettingsPageStates.h"
#include "Kestrune/settings_window/SettingsView.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune::SettingsScreenshotRenderer {
namespace {

namespace fs = std::filesystem;
using Kind = RenderingError::Kind;

TEST(SettingsScreenshotArguments, sizesAreTwoFiniteDecimalsOfAtLeast800By650) {
  struct Case {
    std::optional<std::string> text;
    std::optional<ScreenshotSize> size;
  };
  const Case cases[] = {
      {std::nullopt, ScreenshotSize{1020, 772}},
      {"800x650", ScreenshotSize{800, 650}},
      {"1280X800", ScreenshotSize{1280, 800}},
      {"1280xx800", ScreenshotSize{1280, 800}},
      {"x1280x800x", ScreenshotSize{1280, 800}},
      {"1020.5x772", ScreenshotSize{1020.5, 772}},
      {"1e3x7e2", ScreenshotSize{1000, 700}},
      {"799x650", std::nullopt},
      {"800x649.9", std::nullopt},
      {"799.9x650", std::nullopt},
      {"1020", std::nullopt},
      {"1020x772x5", std::nullopt},
      {"wide", std::nullopt},
      {"infx800", std::nullopt},
      {"1020xinf", std::nullopt},
      {"nanx800", std::nullopt},
      {"1020 x772", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)"));
    const auto size = screenshotSize(c.text);
    if (c.size) {
      ASSERT_TRUE(size.has_value());
      EXPECT_EQ(*size, *c.size);
    } else {
      ASSERT_FALSE(size.has_value());
      // The text exactly as supplied.
      EXPECT_EQ(size.error().description(),
                "Unsupported settings screenshot size: " + *c.text + ". Use WIDTHxHEIGHT.");
    }
  }
}

TEST(SettingsScreenshotArguments, appearanceAndLanguageFoldCaseAndQuoteTheFoldedText) {
  EXPECT_EQ(screenshotAppearance(std::nullopt), ScreenshotAppearance::light);
  EXPECT_EQ(screenshotAppearance("DARK"), ScreenshotAppearance::dark);
  EXPECT_EQ(screenshotAppearance("Light"), ScreenshotAppearance::light);
  EXPECT_EQ(screenshotAppearance("system"), ScreenshotAppearance::system);
  const auto darkMode = screenshotAppearance("Dark Mode");
  ASSERT_FALSE(darkMode.has_value());
  EXPECT_EQ(darkMode.error().description(),
            "Unsupported settings screenshot appearance: dark mode.");

  EXPECT_EQ(screenshotLanguage(std::nullopt), AppLanguage::simplifiedChinese);
  for (const char* chinese : {"zh-Hans", "ZH", "chinese"}) {
    EXPECT_EQ(screenshotLanguage(chinese), AppLanguage::simplifiedChinese) << chinese;
  }
  for (const char* english : {"en", "English"}) {
    EXPECT_EQ(screenshotLanguage(english), AppLanguage::english) << english;
  }
  const auto french = screenshotLanguage("FR");
  ASSERT_FALSE(french.has_value());
  EXPECT_EQ(french.error().description(), "Unsupported settings screenshot language: fr.");
}

TEST(SettingsScreenshotArguments, theFirstRefusedArgumentEndsTheParse) {
  const auto parsed = RenderRequest::parse("/shots", "wide", "Dark Mode", "fr");
  ASSERT_FALSE(parsed.has_value());
  EXPECT_EQ(parsed.error(), (RenderingError{Kind::invalidSize, "wide"}));
  const auto request = RenderRequest::parse("/shots", "1280x800", "dark", "en");
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->size, (ScreenshotSize{1280, 800}));
  EXPECT_EQ(request->appearance, ScreenshotAppearance::dark);
  EXPECT_EQ(request->language, AppLanguage::english);
}

TEST(SettingsScreenshotPages, theSectionPicksTheCapturedPagesAndTheReviewedOne) {
  const auto names = [](const std::vector<SettingsSection>& pages) {
    std::vector<std::string> names;
    for (const SettingsSection& page : pages) {
      names.push_back(page.rawValue);
    }
    return names;
  };
  EXPECT_EQ(names(capturedPages(std::nullopt)),
            (std::vector<std::string>{"mapping", "applications", "statistics", "transcripts",
                                      "connection", "about"}));
  EXPECT_EQ(names(capturedPages("statistics")), std::vector<std::string>{"statistics"});
  EXPECT_TRUE(capturedPages("permissions").empty());
  EXPECT_EQ(reviewedPage(std::nullopt), SettingsSection::mapping());
  EXPECT_EQ(reviewedPage("permissions"), SettingsSection::permissions());

  EXPECT_EQ(outputFileName(SettingsSection::mapping(), {1020.5, 772.9}), "mapping-1020x772.png");
  EXPECT_EQ(outputFileName(SettingsSection::about(), {1280, 800}), "about-1280x800.png");
}

TEST(SettingsScreenshotPages, onlyTheMappingPageOpensTheEditorsAndPanels) {
  lumaro::platform::EnvironmentVariables variables{
      {"KESTRUNE_SETTINGS_SCREENSHOT_OPEN_ACTION_EDITOR", "1"},
      {"KESTRUNE_SETTINGS_SCREENSHOT_ACTION_BUTTON", "menu"},
      {"KESTRUNE_SETTINGS_SCREENSHOT_OPEN_HOLD_EDITOR", "1"},
      {"KESTRUNE_SETTINGS_SCREENSHOT_HOLD_BUTTON", "back"},
      {"KESTRUNE_SETTINGS_SCREENSHOT_MAPPING_SCENARIO", "copy"},
      {"KESTRUNE_SETTINGS_SCREENSHOT_GESTURE_TIMING", "1"},
      {"KESTRUNE_SETTINGS_SCREENSHOT_OPEN_VOICE_SETTINGS", "1"},
      {"KESTRUNE_SETTINGS_SCREENSHOT_SHORTCUT_MODE", "keyboard"},
      {"KESTRUNE_SETTINGS_SCREENSHOT_ACTION_FILTER", "media"},
      {"KESTRUNE_SETTINGS_SCREENSHOT_SIDEBAR_FIXTURE", ""},
  };
  const RunSwitches switches = RunSwitches::read(variables);
  EXPECT_TRUE(switches.sidebarFixture);

  const SettingsViewOptions mapping = viewOptions(switches, SettingsSection::mapping(), false);
  EXPECT_EQ(mapping.initialSection, SettingsSection::mapping());
  EXPECT_EQ(mapping.initialMappingEditingButton, RemoteButton::menu);
  EXPECT_EQ(mapping.initialMappingHoldEditingButton, RemoteButton::back);
  EXPECT_EQ(mapping.initialMappingSaveScenario, "copy");
  EXPECT_TRUE(mapping.initialMappingScrollsToGestureTiming);
  EXPECT_TRUE(mapping.initialMappingVoiceSettingsPresented);
  EXPECT_EQ(mapping.minimumContentSize, (SettingsContentSize{0, 0}));

  const SettingsViewOptions about = viewOptions(switches, SettingsSection::about(), true);
  EXPECT_EQ(about.initialSection, SettingsSection::about());
  EXPECT_EQ(about.initialMappingEditingButton, std::nullopt);
  EXPECT_EQ(about.initialMappingHoldEditingButton, std::nullopt);
  EXPECT_EQ(about.initialMappingSaveScenario, std::nullopt);
  EXPECT_FALSE(about.initialMappingScrollsToGestureTiming);
  EXPECT_FALSE(about.initialMappingVoiceSettingsPresented);
  // Whatever the page.
  for (const SettingsViewOptions* options : {&mapping, &about}) {
    EXPECT_EQ(options->initialMappingEditingTrigger, ButtonTrigger::singleClick);
    EXPECT_TRUE(options->initialShortcutPickerShowsKeyboard);
    EXPECT_EQ(options->initialMappingActionFilter, "media");
    EXPECT_EQ(options->initialMappingProfileID, std::nullopt);
  }
  EXPECT_EQ(about.minimumContentSize, (SettingsContentSize{980, 732}));

  // A button that names none reads as absent.
  variables["KESTRUNE_SETTINGS_SCREENSHOT_ACTION_BUTTON"] = "jog";
  variables.erase("KESTRUNE_SETTINGS_SCREENSHOT_SIDEBAR_FIXTURE");
  const RunSwitches unknown = RunSwitches::read(variables);
  EXPECT_EQ(unknown.actionButton, RemoteButton::ok);
  EXPECT_FALSE(unknown.sidebarFixture);
}

TEST(SettingsScreenshotPages, mappingFixturesNeedAStorageRootStrictlyInsideTheOutputFolder) {
  lumaro::test::TemporaryFolder folder;
  const fs::path output = folder.path() / "shots";
  fs::create_directories(output / "inside");
  fs::create_directories(folder.path() / "elsewhere");
  // A link in the output folder that leads out of it.
  fs::create_directory_symlink(folder.path() / "elsewhere", output / "escape");
  struct Case {
    const char* name;
    std::optional<std::string> scenario;
    std::optional<std::string> root;
    bool accepted;
  };
  const Case cases[] = {
      {"no scenario", std::nullopt, std::nullopt, true},
      {"unset", "copy", std::nullopt, false},
      {"empty", "copy", "", false},
      {"the output folder", "copy", output.string(), false},
      {"the output folder with a slash", "copy", output.string() + "/", false},
      {"outside", "copy", (folder.path() / "elsewhere").string(), false},
      {"a sibling sharing the prefix", "copy", (folder.path() / "shots-2").string(), false},
      {"up and out", "copy", (output / "inside/../..").string(), false},
      {"a link inside pointing outside", "copy", (output / "escape/macros").string(), false},
      {"a subfolder", "copy", (output / "inside").string(), true},
      {"a subfolder not made yet", "copy", (output / "later/macros").string(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunSwitches switches;
    switches.mappingScenario = c.scenario;
    switches.macroStorageRoot = c.root;
    const auto checked = checkFixtureRoot(switches, output);
    EXPECT_EQ(checked.has_value(), c.accepted);
    if (!checked) {
      EXPECT_EQ(checked.error().description(),
                "Mapping fixtures require an isolated storage root inside the screenshot "
                "directory.");
    }
  }
  // The output folder need not exist yet.
  RunSwitches switches;
  switches.mappingScenario = "copy";
  switches.macroStorageRoot = (folder.path() / "new/macros").string();
  EXPECT_TRUE(checkFixtureRoot(switches, folder.path() / "new").has_value());
}

// ---- The run ----

// A supplemental provider with one page, registered under the name the integration looks up.
class SettingsScreenshotOnePageProvider final : public SupplementalSettingsProvider {
 public:
  std::optional<std::any> pages(std::string_view) override {
    return std::vector<SupplementalSettingsPageDescription>{
        {{"id", "layout-fixture"}, {"title", "Layout"}, {"systemImage", "square"}}};
  }
  bool answersPageViews() const override { return false; }
  std::any pageView(std::string_view, std::string_view) override { return {}; }
};
const SupplementalSettingsProviderRegistration kSettingsScreenshotOnePageRegistry[] = {
    {"LumaroSupplementalSettingsProvider",
     []() -> std::unique_ptr<SupplementalSettingsProvider> {
       return std::make_unique<SettingsScreenshotOnePageProvider>();
     }},
};

// Records what the run asks of the toolkit, and what the isolated state is at each capture.
class RecordingSurface final : public SettingsScreenshotSurface {
 public:
  void applyApplicationIcon(const AppIconIdentifier& identifier) override {
    events.push_back("icon " + identifier.rawValue);
  }
  void setAppearance(ScreenshotAppearance appearance) override {
    events.push_back(appearance == ScreenshotAppearance::dark ? "appearance dark"
                                                              : "appearance other");
  }
  void restoreAppearance() override { events.push_back("restore"); }
  lumaro::Expected<void, RenderingError> capture(const ScreenshotPage& page) override {
    const auto view = page.makeView();
    events.push_back("capture " + page.file.filename().string() + " " +
                     view->navigation().selectedSection.get().rawValue);
    languages.push_back(page.localization.language());
    supplementalPages.push_back(
        view->services().supplementalSettings.pages(page.localization.locale().identifier).size());
    if (page.section.rawValue == failingPage) {
      return lumaro::unexpected(RenderingError{Kind::pngCreationFailed, {}});
    }
    return {};
  }
  void review(const ScreenshotPage& page) override {
    const auto view = page.makeView();
    events.push_back("review " + view->navigation().selectedSection.get().rawValue + " " +
                     std::to_string(view->minimumContentSize().width));
  }

  std::vector<std::string> events;
  std::vector<AppLanguage> languages;
  std::vector<std::size_t> supplementalPages;
  std::string failingPage;
};

class SettingsScreenshotRunTest : public testing::Test {
 protected:
  lumaro::Expected<void, RenderingError> run(
      lumaro::platform::EnvironmentVariables variables,
      const std::optional<std::string>& appearance = std::nullopt) {
    lumaro::platform::ProcessEnvironment process;
    process.arguments = {"/opt/k4t4t/Kestrune"};
    process.variables = {{"KESTRUNE_HOST", "sim"},
                         {"XDG_STATE_HOME", (folder_.path() / "state").string()},
                         {"LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64", ""}};
    process.variables.merge(variables);
    auto host = makeHost(queue_, process, {});
    EXPECT_TRUE(host.has_value());
    auto log = std::make_unique<ApplicationLog>(**host, lumaro::threadWorkQueues());
    const auto request = RenderRequest::parse(output(), std::nullopt, appearance, std::nullopt);
    EXPECT_TRUE(request.has_value());
    return renderAll(*request, RenderServices{
                                   .host = std::move(*host),
                                   .log = std::move(log),
                                   .workQueues = lumaro::threadWorkQueues(),
                                   .bootSession = std::nullopt,
                                   .calendar = lumaro::platform::Calendar::current(),
                                   .sidebarProviders = kSettingsScreenshotOnePageRegistry,
                                   .surface = surface_,
                               });
  }
  fs::path output() const { return folder_.path() / "shots"; }
  // The throw-away suites' files left in the simulated host's preferences folder.
  std::vector<std::string> leftSuites() const {
    std::vector<std::string> left;
    const fs::path preferences = folder_.path() / "state/k4t4t/sim-host/Preferences";
    if (fs::exists(preferences)) {
      for (const auto& entry : fs::directory_iterator(preferences)) {
        if (entry.path().filename().string().starts_with(kSuitePrefix)) {
          left.push_back(entry.path().filename().string());
        }
      }
    }
    return left;
  }

  lumaro::test::TemporaryFolder folder_;
  lumaro::VirtualMainQueue queue_;
  RecordingSurface surface_;
};

TEST_F(SettingsScreenshotRunTest, capturesEverySettingsPageInOrderAndLeavesNoSuiteBehind) {
  ASSERT_TRUE(run({{"KESTRUNE_SETTINGS_SCREENSHOT_APP_ICON", "standard"}}, "DARK").has_value());
  EXPECT_EQ(surface_.events, (std::vector<std::string>{
                                 "icon standard",
                                 "appearance dark",
                                 "capture mapping-1020x772.png mapping",
                                 "capture applications-1020x772.png applications",
                                 "capture statistics-1020x772.png statistics",
                                 "capture transcripts-1020x772.png transcripts",
                                 "capture connection-1020x772.png connection",
                                 "capture about-1020x772.png about",
                                 "restore",
                             }));
  EXPECT_TRUE(leftSuites().empty());
  EXPECT_EQ(surface_.languages, std::vector<AppLanguage>(6, AppLanguage::simplifiedChinese));
  // The storage folder stays, named by a UUID, with the two stores' roots.
  std::vector<fs::path> storage;
  for (const auto& entry : fs::directory_iterator(output())) {
    storage.push_back(entry.path());
  }
  ASSERT_EQ(storage.size(), 1u);
  EXPECT_EQ(storage[0].filename().string().size(), 36u);
  EXPECT_TRUE(fs::is_directory(storage[0] / "transcripts"));
  EXPECT_TRUE(fs::is_directory(storage[0] / "recordings"));
}

TEST_F(SettingsScreenshotRunTest, aFailingPageEndsTheRunWithTheSuiteDisposedOfAndTheLookRestored) {
  surface_.failingPage = "statistics";
  const auto rendered = run({});
  ASSERT_FALSE(rendered.has_value());
  EXPECT_EQ(rendered.error().kind, Kind::pngCreationFailed);
  EXPECT_EQ(surface_.events, (std::vector<std::string>{
                                 "icon faceted-duck",
                                 "appearance other",
                                 "capture mapping-1020x772.png mapping",
                                 "capture applications-1020x772.png applications",
                                 "capture statistics-1020x772.png statistics",
                                 "restore",
                             }));
  EXPECT_TRUE(leftSuites().empty());
}

// A run that was killed left its suite, a whole copy of its settings: the next run removes it,
// and keeps a younger one, another run's in progress.
TEST_F(SettingsScreenshotRunTest, theSuiteOfAKilledRunIsSweptAndAnotherRunsKept) {
  const fs::path preferences = folder_.path() / "state/k4t4t/sim-host/Preferences";
  const std::string killed =
      std::string(kSuitePrefix) + "6A1F0C2D-3B4E-4A5F-8E7D-9C0B1A2D3E4F.plist";
  const std::string running =
      std::string(kSuitePrefix) + "1C2D3E4F-5A6B-4C7D-8E9F-0A1B2C3D4E5F.plist";
  for (const auto& [name, ageSeconds] : {std::pair{killed, 120.0}, {running, 10.0}}) {
    lumaro::test::writeText(preferences / name, "<plist version=\"1.0\"><dict/></plist>");
    lumaro::test::setModificationDate(preferences / name,
                                      queue_.clock().now().addingSeconds(-ageSeconds));
  }
  ASSERT_TRUE(run({{"KESTRUNE_SETTINGS_SCREENSHOT_SECTION", "about"}}).has_value());
  EXPECT_EQ(leftSuites(), std::vector<std::string>{running});
}

TEST_F(SettingsScreenshotRunTest, theSectionPicksThePagesAndAPageOfNoneCapturesNothing) {
  ASSERT_TRUE(run({{"KESTRUNE_SETTINGS_SCREENSHOT_SECTION", "statistics"}}).has_value());
  EXPECT_EQ(surface_.events[2], "capture statistics-1020x772.png statistics");
  EXPECT_EQ(surface_.events.size(), 4u);
  surface_.events.clear();
  ASSERT_TRUE(run({{"KESTRUNE_SETTINGS_SCREENSHOT_SECTION", "permissions"}}).has_value());
  EXPECT_EQ(surface_.events,
            (std::vector<std::string>{"icon faceted-duck", "appearance other", "restore"}));
}

TEST_F(SettingsScreenshotRunTest, theSidebarFixtureAddsItsPagesWhateverItsValue) {
  ASSERT_TRUE(run({{"KESTRUNE_SETTINGS_SCREENSHOT_SECTION", "about"}}).has_value());
  ASSERT_TRUE(run({{"KESTRUNE_SETTINGS_SCREENSHOT_SECTION", "about"},
                   {"KESTRUNE_SETTINGS_SCREENSHOT_SIDEBAR_FIXTURE", ""}})
                  .has_value());
  EXPECT_EQ(surface_.supplementalPages, (std::vector<std::size_t>{0, 1}));
}

TEST_F(SettingsScreenshotRunTest, theReviewShowsTheSectionWithTheReviewMinimum) {
  ASSERT_TRUE(run({{"KESTRUNE_SETTINGS_SCREENSHOT_INTERACTIVE", "1"},
                   {"KESTRUNE_SETTINGS_SCREENSHOT_SECTION", "about"}})
                  .has_value());
  EXPECT_EQ(surface_.events, (std::vector<std::string>{"icon faceted-duck", "appearance other",
                                                       "review about 980.000000", "restore"}));
  EXPECT_TRUE(leftSuites().empty());
}

TEST_F(SettingsScreenshotRunTest, anUnisolatedMappingScenarioIsRefusedBeforeTheFolderIsMade) {
  const auto rendered = run({{"KESTRUNE_SETTINGS_SCREENSHOT_MAPPING_SCENARIO", "copy"},
                             {"LUMARO_MACRO_STORAGE_ROOT", folder_.path().string()}});
  ASSERT_FALSE(rendered.has_value());
  EXPECT_EQ(rendered.error().kind, Kind::profileFixtureRootRequired);
  EXPECT_FALSE(fs::exists(output()));
  EXPECT_TRUE(surface_.events.empty());
}

}  // namespace
}  // namespace kestrune::SettingsScreenshotRenderer
