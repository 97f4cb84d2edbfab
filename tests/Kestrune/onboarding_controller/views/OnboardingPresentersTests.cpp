// The onboarding window's decisions without Qt: the frame of each step, the page routing table,
// the building blocks' colours and marks, the welcome and complete pages' lines, and every key
// these tables hold in both string tables.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Foundation/EnumTable.h"
#include "Kestrune/onboarding_controller/views/OnboardingBuildingBlocksPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingFramePresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageRoutes.h"
#include "Kestrune/onboarding_controller/views/OnboardingWelcomeAndCompletePresenter.h"
#include "tests/support/StringTables.h"

namespace kestrune {
namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::SystemColor;
using Step = OnboardingStep;
using Method = OnboardingControlMethod;
using Page = OnboardingPage;

ColorSpec system(SystemColor color, double opacity = 1.0) {
  return ColorSpec::system(color, opacity);
}

TEST(OnboardingFramePresenter, eachStepHasItsPhaseProgressBackAndContinue) {
  struct Case {
    Step step;
    OnboardingPhase phase;
    double filledOfEight;  // of a bar 8 wide
    std::optional<Step> back;
    const char* continueKey;
  };
  const Case cases[] = {
      {Step::welcome, OnboardingPhase::prepare, 0, std::nullopt, "onboarding.action.start"},
      {Step::remoteAvailability, OnboardingPhase::prepare, 1, Step::welcome,
       "onboarding.action.continue"},
      {Step::controlMethod, OnboardingPhase::prepare, 1, Step::welcome,
       "onboarding.action.continue"},
      {Step::permissions, OnboardingPhase::setup, 2, Step::remoteAvailability,
       "onboarding.action.continue"},
      {Step::remote, OnboardingPhase::setup, 3, Step::permissions, "onboarding.action.continue"},
      {Step::audio, OnboardingPhase::setup, 4, Step::remote, "onboarding.action.continue"},
      {Step::voiceTool, OnboardingPhase::setup, 5, Step::audio, "onboarding.action.continue"},
      {Step::voiceTest, OnboardingPhase::tryIt, 6, Step::voiceTool, "onboarding.action.continue"},
      {Step::controls, OnboardingPhase::tryIt, 7, Step::voiceTest, "onboarding.action.continue"},
      {Step::complete, OnboardingPhase::tryIt, 8, Step::controls, "onboarding.action.open_app"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.step)));
    EXPECT_DOUBLE_EQ(progressFillWidth(c.step, 8), c.filledOfEight);
    EXPECT_EQ(backTarget(c.step), c.back);
    EXPECT_EQ(continueTitleKey(c.step), c.continueKey);
    const auto titles = phaseTitles(c.step);
    for (const OnboardingPhaseTitle& title : titles) {
      EXPECT_EQ(title.current, title.phase == c.phase);
    }
    // The hint beside Continue belongs to the voice-tool step's closed gate alone.
    EXPECT_EQ(showsContinueHint(c.step, false), c.step == Step::voiceTool);
    EXPECT_FALSE(showsContinueHint(c.step, true));
  }
  EXPECT_DOUBLE_EQ(progressFillWidth(Step::complete, 420), 420);
}

TEST(OnboardingFramePresenter, thePhasesMarkTheCurrentOneAfterChevrons) {
  const auto titles = phaseTitles(Step::permissions);
  const OnboardingPhaseTitle expected[] = {
      {OnboardingPhase::prepare,
       "onboarding.phase.prepare",
       false,
       {14, FontWeight::regular},
       system(SystemColor::secondary),
       false},
      {OnboardingPhase::setup,
       "onboarding.phase.setup",
       true,
       {14, FontWeight::semibold},
       system(SystemColor::primary),
       true},
      {OnboardingPhase::tryIt,
       "onboarding.phase.try_it",
       false,
       {14, FontWeight::regular},
       system(SystemColor::secondary),
       true},
  };
  for (std::size_t index = 0; index < titles.size(); ++index) {
    EXPECT_EQ(titles[index], expected[index]) << index;
  }
}

TEST(OnboardingFramePresenter, theLeftPaneTakesMoreThanHalfButNeverLessThan520) {
  struct Case {
    double window;
    OnboardingPaneWidths panes;
  };
  const Case cases[] = {
      {980, {520, 460}},   // 0.53 × 980 is below 520
      {1200, {636, 564}},  // 0.53 × 1200
      {1000, {530, 470}},  // just past the floor
      {500, {520, 0}},     // narrower than the floor: the right pane has nothing left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window);
    const OnboardingPaneWidths panes = paneWidths(c.window);
    EXPECT_DOUBLE_EQ(panes.left, c.panes.left);
    EXPECT_DOUBLE_EQ(panes.right, c.panes.right);
  }
}

TEST(OnboardingPageRoutes, eachStepRoutesToItsPageAndColumn) {
  struct Case {
    const char* name;
    Step step;
    Method method;
    std::size_t physicalSources;
    OnboardingPageRoute route;
  };
  const Case cases[] = {
      {"welcome", Step::welcome, Method::unselected, 2, {Page::welcome, 18}},
      {"two physical remotes: compact",
       Step::remoteAvailability,
       Method::unselected,
       2,
       {Page::remoteAvailability, 10, true}},
      {"one physical remote",
       Step::remoteAvailability,
       Method::physicalRemote,
       1,
       {Page::remoteAvailability, 16, false}},
      // The store keeps controlMethod as remoteAvailability; the row is reached only here.
      {"control method", Step::controlMethod, Method::unselected, 2, {Page::controlMethod, 18}},
      {"permissions", Step::permissions, Method::physicalRemote, 2, {Page::permissions, 12}},
      {"remote, physical", Step::remote, Method::physicalRemote, 2, {Page::physicalRemote, 18}},
      {"remote, web", Step::remote, Method::webRemote, 2, {Page::webRemote, 18}},
      {"remote, phone: the notice alone",
       Step::remote,
       Method::iPhoneApp,
       2,
       {Page::phoneAppNotice, 0}},
      {"remote without a method: the availability page's place",
       Step::remote,
       Method::unselected,
       2,
       {Page::remoteAvailability, 10, true}},
      {"remote without a method, one source",
       Step::remote,
       Method::unselected,
       1,
       {Page::remoteAvailability, 16, false}},
      {"audio", Step::audio, Method::physicalRemote, 2, {Page::audio, 18}},
      {"voice tool", Step::voiceTool, Method::physicalRemote, 2, {Page::voiceTool, 10}},
      {"voice test", Step::voiceTest, Method::physicalRemote, 2, {Page::voiceTest, 12}},
      {"controls", Step::controls, Method::physicalRemote, 2, {Page::controls, 16}},
      {"complete", Step::complete, Method::webRemote, 2, {Page::complete, 18}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pageRoute(c.step, c.method, c.physicalSources), c.route);
  }
}

TEST(OnboardingBuildingBlocksPresenter, aStatusCardIsTintedByItsStateAndLaidOnItsPendingColour) {
  const ColorSpec orange = system(SystemColor::orange);
  struct Case {
    const char* name;
    bool complete;
    std::optional<ColorSpec> pending;
    ColorSpec tint;
    ColorSpec background;
  };
  const Case cases[] = {
      {"complete wins over a pending colour", true, orange, system(SystemColor::green),
       system(SystemColor::orange, 0.08)},
      {"complete", true, std::nullopt, system(SystemColor::green),
       system(SystemColor::primary, 0.035)},
      {"pending in the accent", false, std::nullopt, system(SystemColor::accent),
       system(SystemColor::primary, 0.035)},
      {"pending in its own colour", false, orange, orange, system(SystemColor::orange, 0.08)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool compact : {false, true}) {
      const OnboardingStatusCardLook look = statusCardLook(c.complete, c.pending, compact);
      EXPECT_EQ(look.tint, c.tint);
      EXPECT_EQ(look.iconBackground, c.tint.withOpacity(0.1));
      EXPECT_EQ(look.background, c.background);
    }
  }
  // Compact changes only the sizes.
  const OnboardingStatusCardLook regular = statusCardLook(false, std::nullopt, false);
  const OnboardingStatusCardLook compact = statusCardLook(false, std::nullopt, true);
  EXPECT_EQ((std::array{regular.spacing, regular.symbolSize, regular.iconSide, regular.margin}),
            (std::array{13.0, 20.0, 36.0, 14.0}));
  EXPECT_EQ((std::array{compact.spacing, compact.symbolSize, compact.iconSide, compact.margin}),
            (std::array{10.0, 18.0, 32.0, 10.0}));
}

TEST(OnboardingBuildingBlocksPresenter, rowsAndChecksMarkAMetConditionGreen) {
  EXPECT_EQ(permissionRowMarks(true),
            (OnboardingRowMarks{system(SystemColor::green), system(SystemColor::green, 0.1),
                                "checkmark.circle.fill", system(SystemColor::green)}));
  EXPECT_EQ(permissionRowMarks(false),
            (OnboardingRowMarks{system(SystemColor::accent), system(SystemColor::accent, 0.1),
                                "circle", system(SystemColor::secondary)}));

  const OnboardingPhoneAppRowLook confirmed = phoneAppInstalledRowLook(true);
  EXPECT_EQ(confirmed.marks, permissionRowMarks(true));
  EXPECT_EQ(confirmed.detailKey, "onboarding.permissions.iphone_app_installed.confirmed");
  EXPECT_EQ(confirmed.background, system(SystemColor::primary, 0.035));
  EXPECT_EQ(confirmed.border, std::nullopt);
  const OnboardingPhoneAppRowLook pending = phoneAppInstalledRowLook(false);
  EXPECT_EQ(pending.marks, permissionRowMarks(false));
  EXPECT_EQ(pending.detailKey, "onboarding.permissions.iphone_app_installed.pending");
  EXPECT_EQ(pending.background, system(SystemColor::accent, 0.065));
  EXPECT_EQ(pending.border, system(SystemColor::accent, 0.18));

  EXPECT_EQ(sideCheckLook(true),
            (OnboardingSideCheckLook{"checkmark.circle.fill", system(SystemColor::green)}));
  EXPECT_EQ(sideCheckLook(false),
            (OnboardingSideCheckLook{"circle", system(SystemColor::accent, 0.65)}));
}

TEST(OnboardingWelcomeAndCompletePresenter, theLinesNameWhatTheSetupLeadsTo) {
  const auto welcome = welcomeFeatureLines();
  EXPECT_EQ(welcome[0], (OnboardingFeatureLine{"waveform", "onboarding.welcome.feature.voice"}));
  EXPECT_EQ(welcome[1], (OnboardingFeatureLine{"rectangle.and.hand.point.up.left",
                                               "onboarding.welcome.feature.controls"}));
  EXPECT_EQ(welcome[2],
            (OnboardingFeatureLine{"checkmark.shield", "onboarding.welcome.feature.verify"}));

  for (auto source : lumaro::allCases<OnboardingControlSource>()) {
    SCOPED_TRACE(std::string(lumaro::toRaw(source)));
    const auto lines = completeFeatureLines(source);
    EXPECT_EQ(lines[0], (OnboardingFeatureLine{"mic.fill", "onboarding.complete.voice"}));
    EXPECT_EQ(lines[1].symbol, "button.programmable");
    EXPECT_EQ(lines[1].key, source == OnboardingControlSource::chromecastRemote
                                ? "onboarding.chromecast.check_buttons_later_help"
                                : "onboarding.complete.controls");
    EXPECT_EQ(lines[2], (OnboardingFeatureLine{"gearshape", "onboarding.complete.settings"}));
  }

  EXPECT_EQ(completeWarningCard(true), std::nullopt);
  EXPECT_EQ(
      completeWarningCard(false),
      (OnboardingWarningCard{"exclamationmark.triangle.fill", "onboarding.complete.runtime_changed",
                             "onboarding.complete.runtime_changed_detail"}));
}

TEST(OnboardingPresenterTexts, everyKeyOfTheTablesIsInBothStringTables) {
  test::RecordingTextLookup texts;
  for (auto step : lumaro::allCases<Step>()) {
    for (const OnboardingPhaseTitle& title : phaseTitles(step)) {
      texts.text(title.titleKey);
    }
    texts.text(continueTitleKey(step));
  }
  texts.text(kBackTitleKey);
  texts.text(kContinueHintKey);
  for (const OnboardingFeatureLine& line : welcomeFeatureLines()) {
    texts.text(line.key);
  }
  for (auto source : lumaro::allCases<OnboardingControlSource>()) {
    for (const OnboardingFeatureLine& line : completeFeatureLines(source)) {
      texts.text(line.key);
    }
  }
  const OnboardingWarningCard warning = *completeWarningCard(false);
  texts.text(warning.titleKey);
  texts.text(warning.detailKey);
  texts.text(kPhoneAppInstalledTitleKey);
  for (bool confirmed : {false, true}) {
    texts.text(phoneAppInstalledRowLook(confirmed).detailKey);
  }

  const test::StringTable english = test::englishStringTable();
  const test::StringTable chinese = test::chineseStringTable();
  for (const std::string& key : texts.keys) {
    EXPECT_TRUE(english.contains(key)) << "missing from en: " << key;
    EXPECT_TRUE(chinese.contains(key)) << "missing from zh-Hans: " << key;
  }
}

}  // namespace
}  // namespace kestrune
