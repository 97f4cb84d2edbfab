// The onboarding window's decisions without Qt: the frame of each step, the page routing table,
// the building blocks' colours and marks, the welcome, complete and audio pages' lines and
// cards, the choice pages' cards and the permissions page's rows, the recovery cards' keys, the
// right-hand pane's content, illustrations, photo and checklist, the guide screenshots' files,
// captions and zoom, and every key these tables hold in both string tables.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Kestrune/onboarding_controller/views/OnboardingAudioPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingBuildingBlocksPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingControlChoicePresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingFramePresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingGuideScreenshotPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingPageRoutes.h"
#include "Kestrune/onboarding_controller/views/OnboardingPermissionsPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingRecoveryPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingRightPanePresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingVoiceToolPresenter.h"
#include "Kestrune/onboarding_controller/views/OnboardingWelcomeAndCompletePresenter.h"
#include "tests/support/StringTables.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::SystemColor;
using Step = OnboardingStep;
using Method = OnboardingControlMethod;
using Source = OnboardingControlSource;
using Page = OnboardingPage;
using Content = OnboardingPaneContent;
using WebState = lumaro_mac_remote_core::WebRemoteSessionState;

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

// ---- The right-hand pane ----

// A centred stack as wide as the pane allows.
OnboardingPaneLayout stackOf(Content content, double spacing, double inset = 0) {
  return {content, spacing, inset, inset, std::nullopt};
}

TEST(OnboardingAudioPresenter, eachRowNamesItsDeviceVerbatimAndMarksOnlyTheStoredOne) {
  const std::vector<AudioDeviceInfo> devices = {{7, "BlackHole2ch_UID", "BlackHole 2ch"},
                                                {9, "Dunsalo2ch_UID", "<i>Dunsalo</i>"}};
  const auto rows = audioDeviceRows(devices, "Dunsalo2ch_UID");
  ASSERT_EQ(rows.size(), 2U);
  EXPECT_EQ(rows[0], (OnboardingAudioDeviceRow{
                         "audio.device.BlackHole2ch_UID", "BlackHole2ch_UID", "BlackHole 2ch",
                         false, "circle", system(SystemColor::secondary),
                         system(SystemColor::primary, 0.035), system(SystemColor::primary, 0.08)}));
  EXPECT_EQ(rows[1], (OnboardingAudioDeviceRow{
                         "audio.device.Dunsalo2ch_UID", "Dunsalo2ch_UID", "<i>Dunsalo</i>", true,
                         "checkmark.circle.fill", system(SystemColor::accent),
                         system(SystemColor::accent, 0.09), system(SystemColor::accent, 0.65)}));
  for (const auto& row : audioDeviceRows(devices, "")) {
    EXPECT_FALSE(row.selected);
  }
}

TEST(OnboardingAudioPresenter, theSelectedDeviceCardFollowsTheChoiceTheControlAndTheOutput) {
  const AudioDeviceInfo blackHole{7, "BlackHole2ch_UID", "BlackHole 2ch"};
  const LocalizedMessage status{"audio.output.current_format", {"BlackHole 2ch"}};
  const LocalizedMessage selectedTitle{"onboarding.audio.selected", {"BlackHole 2ch"}};
  const LocalizedMessage required{"onboarding.audio.select_required", {}};
  const auto key = [](const char* text) { return LocalizedMessage{text, {}}; };
  struct Case {
    const char* name;
    std::vector<AudioDeviceInfo> devices;
    std::string selectedUID;
    bool audioReady;
    bool outputReady;
    Method method;
    Source source;
    OnboardingSelectedDeviceCard card;
  };
  const Case cases[] = {
      {"no device",
       {},
       "",
       false,
       false,
       Method::physicalRemote,
       Source::xiaomiRemote,
       {"speaker.wave.2", required, key("onboarding.audio.select_detail"), false}},
      {"a stored UID no listed device carries",
       {blackHole},
       "Gone_UID",
       false,
       true,
       Method::physicalRemote,
       Source::xiaomiRemote,
       {"speaker.wave.2", required, key("onboarding.audio.select_detail"), false}},
      {"phone app, output not ready",
       {blackHole},
       blackHole.uid,
       true,
       false,
       Method::iPhoneApp,
       Source::appleCompanion,
       {"checkmark.circle.fill", selectedTitle, key("onboarding.audio.on_demand_detail"), true}},
      {"web remote, output not ready",
       {blackHole},
       blackHole.uid,
       true,
       false,
       Method::webRemote,
       Source::webRemote,
       {"checkmark.circle.fill", selectedTitle, key("onboarding.audio.on_demand_detail"), true}},
      {"phone app, output ready",
       {blackHole},
       blackHole.uid,
       true,
       true,
       Method::iPhoneApp,
       Source::appleCompanion,
       {"checkmark.circle.fill", selectedTitle, status, true}},
      {"Siri Remote, output not ready",
       {blackHole},
       blackHole.uid,
       true,
       false,
       Method::physicalRemote,
       Source::siriRemote,
       {"checkmark.circle.fill", selectedTitle, key("onboarding.audio.on_demand_detail_remote"),
        true}},
      {"Xiaomi remote, output not ready",
       {blackHole},
       blackHole.uid,
       false,
       false,
       Method::physicalRemote,
       Source::xiaomiRemote,
       {"speaker.wave.2", selectedTitle, status, false}},
      {"Xiaomi remote, output ready",
       {blackHole},
       blackHole.uid,
       true,
       true,
       Method::physicalRemote,
       Source::xiaomiRemote,
       {"checkmark.circle.fill", selectedTitle, status, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(selectedAudioDeviceCard({c.devices, c.selectedUID, c.audioReady, c.outputReady,
                                       c.method, c.source, status}),
              c.card);
  }
}

TEST(OnboardingAudioPresenter, theInstallGuideIsOfferedOnlyWhileTheDeviceIsBlamedAndNoneListed) {
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "a device listed" : "none listed");
    EXPECT_FALSE(showsAudioInstallGuide(std::nullopt, listed));
    for (auto reason : lumaro::allCases<FirstUseFailureReason>()) {
      SCOPED_TRACE(std::string(lumaro::toRaw(reason)));
      EXPECT_EQ(showsAudioInstallGuide(reason, listed),
                !listed && (reason == FirstUseFailureReason::audioNoOutputDevice ||
                            reason == FirstUseFailureReason::audioSelectedDeviceMissing));
    }
  }
}

TEST(OnboardingRightPanePresenter, theBackgroundFollowsTheAppearance) {
  using lumaro::viewkit::Appearance;
  using lumaro::viewkit::Rgba;
  EXPECT_EQ(rightPaneGradientColors(Appearance::light),
            (std::array{Rgba{0.91, 0.96, 1.00}, Rgba{0.97, 0.98, 1.00}}));
  EXPECT_EQ(rightPaneGradientColors(Appearance::dark),
            (std::array{Rgba{0.10, 0.13, 0.18}, Rgba{0.13, 0.15, 0.20}}));
  EXPECT_DOUBLE_EQ(decorativeCircleOpacity(Appearance::light), 0.55);
  EXPECT_DOUBLE_EQ(decorativeCircleOpacity(Appearance::dark), 0.055);
}

TEST(OnboardingRightPanePresenter, eachStepChoosesItsContentByToolSourceAndMethod) {
  using Tool = OnboardingVoiceTool;
  struct Case {
    const char* name;
    Step step;
    Tool tool;
    Source source;
    Method method;
    OnboardingPaneLayout layout;
  };
  const OnboardingPaneLayout photo = stackOf(Content::remotePhoto, 16, 28);
  const Case cases[] = {
      {"the voice tool's guide once one is stored", Step::voiceTool, Tool::doubao,
       Source::xiaomiRemote, Method::physicalRemote,
       OnboardingPaneLayout{Content::inputMethodGuide, 0, 28, 0, 440}},
      {"the welcome picture until then", Step::voiceTool, Tool::unselected, Source::xiaomiRemote,
       Method::physicalRemote, stackOf(Content::welcomeIllustration, 24)},
      {"welcome", Step::welcome, Tool::typeless, Source::webRemote, Method::webRemote,
       stackOf(Content::welcomeIllustration, 24)},
      {"a physical remote chosen", Step::remoteAvailability, Tool::unselected, Source::xiaomiRemote,
       Method::physicalRemote, photo},
      {"the Chromecast remote chosen", Step::remoteAvailability, Tool::unselected,
       Source::chromecastRemote, Method::physicalRemote, photo},
      {"the Siri Remote chosen", Step::remoteAvailability, Tool::unselected, Source::siriRemote,
       Method::physicalRemote, photo},
      {"the phone chosen", Step::remoteAvailability, Tool::unselected, Source::appleCompanion,
       Method::iPhoneApp, stackOf(Content::controlMethodIllustration, 26)},
      {"the web remote chosen", Step::remoteAvailability, Tool::unselected, Source::webRemote,
       Method::webRemote, stackOf(Content::controlMethodIllustration, 26)},
      {"nothing chosen yet", Step::remoteAvailability, Tool::unselected, Source::unselected,
       Method::unselected, stackOf(Content::remoteAvailabilityIllustration, 24)},
      {"the control method", Step::controlMethod, Tool::unselected, Source::unselected,
       Method::unselected, stackOf(Content::controlMethodIllustration, 26)},
      {"complete", Step::complete, Tool::doubao, Source::xiaomiRemote, Method::physicalRemote,
       stackOf(Content::completeIllustration, 22)},
      {"permissions without a method", Step::permissions, Tool::unselected, Source::unselected,
       Method::unselected, photo},
      {"the remote step of a physical remote", Step::remote, Tool::unselected, Source::xiaomiRemote,
       Method::physicalRemote, photo},
      {"audio with the phone", Step::audio, Tool::unselected, Source::appleCompanion,
       Method::iPhoneApp, stackOf(Content::iPhoneRemoteIllustration, 18, 28)},
      {"the voice test with the web remote", Step::voiceTest, Tool::doubao, Source::webRemote,
       Method::webRemote, stackOf(Content::webRemoteIllustration, 16, 28)},
      {"controls of a physical remote", Step::controls, Tool::doubao, Source::chromecastRemote,
       Method::physicalRemote, photo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rightPaneLayout(c.step, c.tool, c.source, c.method), c.layout);
  }
}

TEST(OnboardingRightPanePresenter, theWebRemotesPictureFollowsItsSessionAndEndsWithThePanel) {
  const ColorSpec primary = system(SystemColor::primary);
  const lumaro::viewkit::FontSpec caption{15, FontWeight::semibold};
  struct Case {
    const char* name;
    WebState state;
    std::vector<OnboardingPaneElement> first;
  };
  const std::vector<OnboardingPaneElement> unavailable = {
      pane::Symbols{{{"wifi.exclamationmark", {82}, system(SystemColor::orange)}}, 0},
      pane::Caption{"onboarding.web_remote.unavailable", caption, primary}};
  const Case cases[] = {
      {"waiting for the phone",
       {WebState::WaitingForPhone{"https://join", "1234", std::nullopt}},
       {pane::JoinCode{}}},
      // The code view, never the device's name, address or code.
      {"awaiting approval",
       {WebState::AwaitingApproval{"https://join", "1234", "Pixel"}},
       {pane::JoinCode{}}},
      // A name from outside, handed on as it is, to be shown as plain text.
      {"connected",
       {WebState::Connected{"<b>Pixel</b>"}},
       {pane::Symbols{{{"checkmark.circle.fill", {96}, system(SystemColor::green)}}, 0},
        pane::DeviceName{"<b>Pixel</b>", {16, FontWeight::semibold}}}},
      {"failed: as unavailable, the message unshown",
       {WebState::Failed{"relay refused"}},
       unavailable},
      {"unavailable", {WebState::Unavailable{}}, unavailable},
      {"disabled",
       {WebState::Disabled{}},
       {pane::Symbols{{{"qrcode.viewfinder", {100}, system(SystemColor::accent)}}, 0},
        pane::Caption{"onboarding.web_remote.preparing", caption, primary}}},
      {"connecting",
       {WebState::Connecting{}},
       {pane::Progress{}, pane::Caption{"onboarding.web_remote.connecting", caption, primary}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<OnboardingPaneElement> expected = c.first;
    expected.emplace_back(pane::StatusPanel{});
    EXPECT_EQ(rightPaneElements(Content::webRemoteIllustration, c.state), expected);
  }
}

TEST(OnboardingRightPanePresenter, theFixedPicturesHaveTheirSymbolsAndLine) {
  const WebState anyState;
  const ColorSpec accent = system(SystemColor::accent);
  const ColorSpec secondary = system(SystemColor::secondary);
  EXPECT_EQ(rightPaneElements(Content::welcomeIllustration, anyState),
            (std::vector<OnboardingPaneElement>{
                pane::ApplicationIcon{118},
                pane::Symbols{{{"waveform", {72, FontWeight::medium}, accent}}, 0},
                pane::Caption{
                    "onboarding.illustration.tagline", {15, FontWeight::semibold}, secondary}}));
  EXPECT_EQ(rightPaneElements(Content::controlMethodIllustration, anyState)[0],
            OnboardingPaneElement(pane::Symbols{{{"iphone", {58, FontWeight::medium}, accent},
                                                 {"safari.fill", {58, FontWeight::medium}, accent}},
                                                38}));
  EXPECT_EQ(rightPaneElements(Content::completeIllustration, anyState)[0],
            OnboardingPaneElement(pane::SymbolOnCircle{
                {"checkmark", {74, FontWeight::bold}, system(SystemColor::green)},
                system(SystemColor::green, 0.14),
                170}));
  EXPECT_EQ(rightPaneElements(Content::iPhoneRemoteIllustration, anyState)[1],
            OnboardingPaneElement(pane::Caption{
                "connection.web.unavailable_help", {14}, system(SystemColor::primary), true}));
  EXPECT_EQ(rightPaneElements(Content::remotePhoto, anyState),
            (std::vector<OnboardingPaneElement>{pane::RemotePhoto{}, pane::StatusPanel{}}));
  EXPECT_EQ(rightPaneElements(Content::inputMethodGuide, anyState),
            std::vector<OnboardingPaneElement>{pane::Guide{}});
}

TEST(OnboardingRightPanePresenter, thePhotoStandsForTheChosenRemote) {
  using Shape = OnboardingRemotePhotoChoice::Shape;
  struct Case {
    Source source;
    std::optional<XiaomiRemoteModel> model;
    OnboardingRemotePhotoChoice choice;
  };
  const Case cases[] = {
      {Source::chromecastRemote, std::nullopt, {Shape::chromecastPhoto, ""}},
      {Source::xiaomiRemote,
       XiaomiRemoteModel::rc001,
       {Shape::resourcePhoto, "RC001-remote-photo"}},
      {Source::xiaomiRemote, std::nullopt, {Shape::resourcePhoto, "RC003-remote-photo"}},
      {Source::siriRemote, std::nullopt, {Shape::placeholder, ""}},
      {Source::unselected, std::nullopt, {Shape::placeholder, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.source)));
    EXPECT_EQ(remotePhotoChoice(OnboardingRemotePhotoKind::resolve(c.source, c.model)), c.choice);
  }
}

TEST(OnboardingRightPanePresenter, theChecklistTicksEachConditionOfItsStep) {
  using Lines = std::vector<OnboardingSideCheckLine>;
  OnboardingSidePanelFacts facts;
  facts.capabilities.accessibilityGranted = true;
  facts.capabilities.bluetoothGranted = true;

  // Without a method only accessibility is asked for; with one, Bluetooth and input monitoring
  // first.
  EXPECT_EQ(sideStatusPanel(Step::permissions, Method::unselected, Source::unselected, facts),
            (OnboardingSideStatusPanel{"onboarding.side.permissions",
                                       Lines{{"permission.accessibility.title", true}}}));
  EXPECT_EQ(sideStatusPanel(Step::permissions, Method::physicalRemote, Source::xiaomiRemote, facts)
                ->lines,
            (Lines{{"permission.bluetooth.title", true},
                   {"permission.input_monitoring.title", false},
                   {"permission.accessibility.title", true}}));

  // The connection line is named by the method.
  facts.capabilities.remoteConnected = true;
  const std::pair<Method, std::string_view> connections[] = {
      {Method::unselected, "onboarding.side.control_selected"},
      {Method::physicalRemote, "onboarding.side.remote_connected"},
      {Method::iPhoneApp, "onboarding.side.iphone_connected"},
      {Method::webRemote, "onboarding.side.web_connected"},
  };
  for (const auto& [method, key] : connections) {
    EXPECT_EQ(sideStatusPanel(Step::remote, method, Source::unselected, facts),
              (OnboardingSideStatusPanel{
                  "onboarding.side.remote",
                  Lines{{key, true}, {"onboarding.side.button_received", false}}}));
  }

  facts.supportedAudioDeviceFound = true;
  facts.audioReady = true;
  EXPECT_EQ(sideStatusPanel(Step::audio, Method::webRemote, Source::webRemote, facts)->lines,
            (Lines{{"onboarding.side.device_found", true},
                   {"onboarding.side.device_selected", false},
                   {"onboarding.side.audio_on_demand", true}}));

  // The voice key counts once the session both started and ended; the transcript only when
  // nothing was typed by hand.
  facts.capabilities.voiceSessionStarted = true;
  facts.capabilities.transcriptionAppeared = true;
  facts.capabilities.manualTranscriptInputObserved = true;
  facts.audioReady = false;
  EXPECT_EQ(
      sideStatusPanel(Step::voiceTest, Method::physicalRemote, Source::xiaomiRemote, facts)->lines,
      (Lines{{"onboarding.side.voice_key", false},
             {"onboarding.side.samples", false},
             {"onboarding.side.audio_ready", false},
             {"onboarding.side.transcript", false}}));
  facts.capabilities.voiceSessionEnded = true;
  facts.capabilities.manualTranscriptInputObserved = false;
  const auto voiceTest =
      sideStatusPanel(Step::voiceTest, Method::physicalRemote, Source::xiaomiRemote, facts);
  EXPECT_TRUE(voiceTest->lines[0].isComplete);
  EXPECT_TRUE(voiceTest->lines[3].isComplete);

  // Three tried buttons tick the controls, two do not.
  for (const std::int64_t tried : {2, 3}) {
    facts.capabilities.testedRemoteButtonCount = tried;
    EXPECT_EQ(sideStatusPanel(Step::controls, Method::physicalRemote, Source::xiaomiRemote, facts),
              (OnboardingSideStatusPanel{"onboarding.side.controls",
                                         Lines{{"onboarding.side.three_buttons", tried == 3},
                                               {"onboarding.side.mapping_enabled", false}}}));
  }

  for (const Step step : {Step::welcome, Step::remoteAvailability, Step::controlMethod,
                          Step::voiceTool, Step::complete}) {
    SCOPED_TRACE(std::string(lumaro::toRaw(step)));
    EXPECT_EQ(sideStatusPanel(step, Method::physicalRemote, Source::xiaomiRemote, facts),
              std::nullopt);
  }
}

TEST(OnboardingRightPanePresenter, theAudioLineIsOnDemandForCompanionsAndTheSiriRemote) {
  struct Case {
    Method method;
    Source source;
    std::string_view key;
  };
  const Case cases[] = {
      {Method::iPhoneApp, Source::appleCompanion, "onboarding.side.audio_on_demand"},
      {Method::webRemote, Source::webRemote, "onboarding.side.audio_on_demand"},
      {Method::physicalRemote, Source::siriRemote, "onboarding.side.audio_on_demand"},
      {Method::physicalRemote, Source::xiaomiRemote, "onboarding.side.audio_ready"},
      {Method::physicalRemote, Source::chromecastRemote, "onboarding.side.audio_ready"},
      {Method::unselected, Source::unselected, "onboarding.side.audio_ready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(c.source)));
    EXPECT_EQ(audioSideCheckKey(c.method, c.source), c.key);
  }
}

// ---- The guide screenshots ----

TEST(OnboardingGuideScreenshotPresenter, aNamesFileFollowsTheAppearanceWithoutFallingBack) {
  using lumaro::viewkit::Appearance;
  lumaro::test::TemporaryFolder folder;
  std::filesystem::create_directories(folder / "Onboarding");
  std::ofstream(folder / "Onboarding" / "doubao-menu-light.png") << "picture";
  std::ofstream(folder / "Onboarding" / "system-fn-dark.png") << "picture";
  const auto bundle = lumaro::platform::ResourceBundle::open(folder.path()).value();
  EXPECT_EQ(guideScreenshotFile(bundle, "doubao-menu", Appearance::light),
            folder / "Onboarding" / "doubao-menu-light.png");
  EXPECT_EQ(guideScreenshotFile(bundle, "doubao-menu", Appearance::dark), std::nullopt);
  EXPECT_EQ(guideScreenshotFile(bundle, "system-fn", Appearance::dark),
            folder / "Onboarding" / "system-fn-dark.png");
  EXPECT_EQ(guideScreenshotFile(bundle, "system-fn", Appearance::light), std::nullopt);
  // A bundle without the folder has no pictures.
  lumaro::test::TemporaryFolder bare;
  EXPECT_EQ(guideScreenshotFile(lumaro::platform::ResourceBundle::open(bare.path()).value(),
                                "doubao-menu", Appearance::light),
            std::nullopt);
}

TEST(OnboardingGuideScreenshotPresenter, captionsInEnglishOnlyUnderTheNamesKey) {
  EXPECT_EQ(guideScreenshotCaptionKey("weixin-input-menu"),
            "onboarding.voice_tool.guide.screenshot.weixin_input_menu");
  EXPECT_EQ(guideScreenshotCaptionKey("melra-step-1"),
            "onboarding.voice_tool.guide.screenshot.melra_step_1");
  struct Case {
    std::string_view locale;
    std::string_view language;
  };
  const Case cases[] = {{"en", "en"},    {"en_GB", "en"}, {"en-US", "en"},        {"zh-Hans", "zh"},
                        {"zh_CN", "zh"}, {"", ""},        {"english", "english"}, {"de", "de"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.locale));
    EXPECT_EQ(localeLanguageCode(c.locale), c.language);
    EXPECT_EQ(showsGuideScreenshotCaption(c.locale), c.language == "en");
  }
}

TEST(OnboardingGuideScreenshotPresenter, onlyATallPictureScrollsWhenZoomed) {
  EXPECT_EQ(guideZoomLayout(800, 1200), GuideZoomLayout::scrollingColumn);
  EXPECT_EQ(guideZoomLayout(1200, 800), GuideZoomLayout::fitted);
  EXPECT_EQ(guideZoomLayout(600, 600), GuideZoomLayout::fitted);
  EXPECT_DOUBLE_EQ(guideZoomDimmingOpacity(lumaro::viewkit::Appearance::dark), 0.7);
  EXPECT_DOUBLE_EQ(guideZoomDimmingOpacity(lumaro::viewkit::Appearance::light), 0.5);
}

// ---- The remote-availability, control-method and permissions pages ----

TEST(OnboardingControlChoicePresenter, theSiriRemoteHasACardPerGenerationAndCompanionsArePlain) {
  using Card = OnboardingControlSourceCard;
  using Generation = OnboardingAppleRemoteGeneration;
  EXPECT_EQ(physicalControlSourceCards({Source::xiaomiRemote, Source::chromecastRemote}),
            (std::vector<Card>{{Source::xiaomiRemote, std::nullopt, true},
                               {Source::chromecastRemote, std::nullopt, true}}));
  EXPECT_EQ(physicalControlSourceCards({Source::chromecastRemote, Source::siriRemote}),
            (std::vector<Card>{{Source::chromecastRemote, std::nullopt, true},
                               {Source::siriRemote, Generation::generation6, true},
                               {Source::siriRemote, Generation::generation7, true}}));
  EXPECT_EQ(alternativeControlSourceCards({Source::webRemote, Source::appleCompanion}),
            (std::vector<Card>{{Source::webRemote, std::nullopt, false},
                               {Source::appleCompanion, std::nullopt, false}}));

  EXPECT_EQ(alternativeSourcesRow(0, true), std::nullopt);
  EXPECT_EQ(alternativeSourcesRow(2, false),
            (OnboardingAlternativeSourcesRow{"chevron.right", "2"}));
  EXPECT_EQ(alternativeSourcesRow(1, true), (OnboardingAlternativeSourcesRow{"chevron.down", "1"}));
  EXPECT_DOUBLE_EQ(controlSourceGridRowSpacing(true), 8);
  EXPECT_DOUBLE_EQ(controlSourceGridRowSpacing(false), 10);
}

TEST(OnboardingControlChoicePresenter, aCardIsNamedTextedAndSizedBySourceGenerationAndLayout) {
  using Generation = OnboardingAppleRemoteGeneration;
  const OnboardingStoredControlSource none;
  const auto xiaomi = controlSourceCardLook({Source::xiaomiRemote, std::nullopt, true}, true, none);
  EXPECT_EQ(xiaomi.identifier, "control-source.xiaomi_remote");
  EXPECT_EQ(xiaomi.titleKey, "onboarding.control_source.xiaomi_remote.title");
  EXPECT_EQ(xiaomi.detailKey, "onboarding.control_source.xiaomi_remote.detail");
  EXPECT_EQ(xiaomi.badgeKey, "onboarding.control_source.recommended");
  EXPECT_DOUBLE_EQ(xiaomi.inset, 10);
  EXPECT_DOUBLE_EQ(xiaomi.minimumHeight, 116);
  EXPECT_EQ(xiaomi.detailLineLimit, 2);

  const auto chromecast =
      controlSourceCardLook({Source::chromecastRemote, std::nullopt, true}, false, none);
  EXPECT_EQ(chromecast.detailKey, "onboarding.control_source.chromecast_remote.hold_detail");
  EXPECT_EQ(chromecast.badgeKey, std::nullopt);
  EXPECT_DOUBLE_EQ(chromecast.inset, 12);
  EXPECT_DOUBLE_EQ(chromecast.minimumHeight, 104);
  EXPECT_EQ(chromecast.detailLineLimit, 3);
  EXPECT_DOUBLE_EQ(
      controlSourceCardLook({Source::webRemote, std::nullopt, false}, true, none).minimumHeight,
      72);

  const auto seventh =
      controlSourceCardLook({Source::siriRemote, Generation::generation7, true}, true, none);
  EXPECT_EQ(seventh.identifier, "control-source.siri_remote.generation_7");
  EXPECT_EQ(seventh.titleKey, "onboarding.control_source.apple_remote.generation_7.title");
  EXPECT_EQ(seventh.detailKey, "onboarding.control_source.siri_remote.detail");
}

TEST(OnboardingControlChoicePresenter, aSiriRemoteCardIsChosenOnlyWithItsGenerationStored) {
  using Generation = OnboardingAppleRemoteGeneration;
  struct Case {
    OnboardingControlSourceCard card;
    OnboardingStoredControlSource stored;
    bool selected;
  };
  const Case cases[] = {
      {{Source::siriRemote, Generation::generation6, true},
       {Source::siriRemote, Generation::generation6},
       true},
      {{Source::siriRemote, Generation::generation6, true},
       {Source::siriRemote, Generation::generation7},
       false},
      {{Source::siriRemote, Generation::generation6, true},
       {Source::siriRemote, std::nullopt},
       false},
      // No generation on either side counts as the same.
      {{Source::siriRemote, std::nullopt, true}, {Source::siriRemote, std::nullopt}, true},
      {{Source::siriRemote, Generation::generation6, true},
       {Source::xiaomiRemote, Generation::generation6},
       false},
      // Other sources ignore the generation.
      {{Source::chromecastRemote, std::nullopt, true},
       {Source::chromecastRemote, Generation::generation7},
       true},
      {{Source::xiaomiRemote, std::nullopt, true}, {Source::unselected, std::nullopt}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(controlSourceCardLook(c.card, true, c.stored).identifier);
    const auto look = controlSourceCardLook(c.card, true, c.stored);
    EXPECT_EQ(look.selected, c.selected);
    EXPECT_EQ(look.mark, selectionMark(c.selected));
  }
  EXPECT_EQ(selectionMark(true),
            (OnboardingSelectionMark{"checkmark.circle.fill", system(SystemColor::accent)}));
  EXPECT_EQ(selectionMark(false),
            (OnboardingSelectionMark{"circle", system(SystemColor::secondary)}));

  // Chosen: the accent; not chosen: the primary colour, fainter for a plain card.
  const OnboardingStoredControlSource chromecast{Source::chromecastRemote, std::nullopt};
  EXPECT_EQ(controlSourceCardLook({Source::chromecastRemote, std::nullopt, true}, true, chromecast)
                .surface,
            (OnboardingCardSurface{system(SystemColor::accent, 0.09),
                                   system(SystemColor::accent, 0.65)}));
  EXPECT_EQ(
      controlSourceCardLook({Source::xiaomiRemote, std::nullopt, true}, true, chromecast).surface,
      (OnboardingCardSurface{system(SystemColor::primary, 0.04),
                             system(SystemColor::primary, 0.08)}));
  EXPECT_EQ(controlSourceCardLook({Source::webRemote, std::nullopt, false}, true, chromecast)
                .surface.fill,
            system(SystemColor::primary, 0.025));
}

TEST(OnboardingControlChoicePresenter, onlyTheXiaomiCardTriesAPhotoElseItsSymbolTile) {
  EXPECT_EQ(controlSourcePhoto(Source::xiaomiRemote, true, std::nullopt),
            (OnboardingCardPhoto{"RC003-remote-photo", 42, 72}));
  EXPECT_EQ(controlSourcePhoto(Source::xiaomiRemote, false, XiaomiRemoteModel::rc001),
            (OnboardingCardPhoto{"RC001-remote-photo", 30, 50}));
  for (const Source source : {Source::siriRemote, Source::chromecastRemote, Source::webRemote}) {
    EXPECT_EQ(controlSourcePhoto(source, true, std::nullopt), std::nullopt);
  }
  struct Case {
    Source source;
    std::string_view symbol;
  };
  const Case cases[] = {{Source::xiaomiRemote, "appletvremote.gen4.fill"},
                        {Source::siriRemote, "appletvremote.gen4.fill"},
                        {Source::chromecastRemote, "tv.and.hifispeaker.fill"},
                        {Source::appleCompanion, "iphone.and.arrow.forward"},
                        {Source::webRemote, "safari.fill"},
                        {Source::unselected, "circle"}};
  for (const Case& c : cases) {
    EXPECT_EQ(controlSourceSymbolTile(c.source, true), (OnboardingSymbolTile{c.symbol, 21, 40}));
    EXPECT_EQ(controlSourceSymbolTile(c.source, false), (OnboardingSymbolTile{c.symbol, 17, 34}));
  }
}

TEST(OnboardingControlChoicePresenter, thePhoneCardCarriesTheCapsuleAndTheWebCardThePlainBadge) {
  const auto phone = controlMethodCardLook(Method::iPhoneApp, Method::unselected);
  EXPECT_EQ(phone.identifier, "control-method.iphone_app");
  EXPECT_EQ(phone.titleKey, "onboarding.control_method.iphone_app.title");
  EXPECT_EQ(phone.detailKey, "onboarding.control_method.iphone_app.detail");
  EXPECT_EQ(phone.tile, (OnboardingSymbolTile{"iphone", 20, 38}));
  EXPECT_EQ(phone.badge, (OnboardingMethodBadge{"onboarding.control_method.recommended", true}));
  EXPECT_FALSE(phone.selected);
  EXPECT_EQ(phone.surface, (OnboardingCardSurface{system(SystemColor::primary, 0.035),
                                                  system(SystemColor::primary, 0.08)}));

  const auto web = controlMethodCardLook(Method::webRemote, Method::webRemote);
  EXPECT_EQ(web.identifier, "control-method.web_remote");
  EXPECT_EQ(web.tile.symbol, "safari.fill");
  EXPECT_EQ(web.badge, (OnboardingMethodBadge{"onboarding.control_method.no_iphone", false}));
  EXPECT_TRUE(web.selected);
  EXPECT_EQ(web.mark, selectionMark(true));
  EXPECT_EQ(web.surface.fill, system(SystemColor::accent, 0.09));

  EXPECT_EQ(controlMethodCardLook(Method::physicalRemote, Method::unselected).badge, std::nullopt);
  EXPECT_EQ(kOfferedControlMethods, (std::array{Method::iPhoneApp, Method::webRemote}));
}

TEST(OnboardingPermissionsPresenter, theMethodDecidesTheRowsAndTheReadingsGrantThem) {
  using Permission = OnboardingPermission;
  const auto ids = [](Method method) {
    std::vector<std::string_view> made;
    for (const OnboardingPermissionRow& row : permissionRows(method)) {
      made.push_back(row.identifier);
    }
    return made;
  };
  EXPECT_EQ(ids(Method::unselected), std::vector<std::string_view>{"permission.accessibility"});
  for (const Method method : {Method::physicalRemote, Method::iPhoneApp, Method::webRemote}) {
    EXPECT_EQ(ids(method),
              (std::vector<std::string_view>{"permission.bluetooth", "permission.input-monitoring",
                                             "permission.accessibility"}));
    EXPECT_EQ(showsPhoneAppInstalledRow(method), method == Method::iPhoneApp);
  }
  EXPECT_FALSE(showsPhoneAppInstalledRow(Method::unselected));
  EXPECT_EQ(permissionRows(Method::webRemote)[0],
            (OnboardingPermissionRow{
                Permission::bluetooth, "permission.bluetooth", "antenna.radiowaves.left.and.right",
                "permission.bluetooth.title", "onboarding.permissions.bluetooth.detail"}));
  EXPECT_EQ(permissionRows(Method::webRemote)[1].symbol, "keyboard");
  EXPECT_EQ(permissionRows(Method::webRemote)[2].symbol, "hand.point.up.left");

  using lumaro::platform::BluetoothAuthorization;
  for (const BluetoothAuthorization reading :
       {BluetoothAuthorization::notDetermined, BluetoothAuthorization::restricted,
        BluetoothAuthorization::denied, BluetoothAuthorization::allowedAlways}) {
    EXPECT_EQ(isGranted(Permission::bluetooth, {reading, true, true}),
              reading == BluetoothAuthorization::allowedAlways);
  }
  const OnboardingPermissionReadings onlyInput{BluetoothAuthorization::denied, true, false};
  EXPECT_TRUE(isGranted(Permission::inputMonitoring, onlyInput));
  EXPECT_FALSE(isGranted(Permission::accessibility, onlyInput));
}

TEST(OnboardingPresenterTexts, everyKeyOfTheChoiceAndPermissionPagesIsInBothStringTables) {
  test::RecordingTextLookup texts;
  for (std::string_view key :
       {kControlSourceTitleKey, kControlSourceDetailKey, kControlSourceHardwareKey,
        kControlSourceMoreKey, kControlMethodTitleKey, kControlMethodDetailKey,
        kPermissionsTitleKey, kPermissionsDetailKey}) {
    texts.text(key);
  }
  const OnboardingStoredControlSource none;
  for (auto source : lumaro::allCases<Source>()) {
    std::vector<OnboardingControlSourceCard> cards = physicalControlSourceCards({source});
    for (const OnboardingControlSourceCard& card : cards) {
      const auto look = controlSourceCardLook(card, true, none);
      texts.text(look.titleKey);
      texts.text(look.detailKey);
      if (look.badgeKey) {
        texts.text(*look.badgeKey);
      }
    }
  }
  for (auto method : kOfferedControlMethods) {
    const auto look = controlMethodCardLook(method, Method::unselected);
    texts.text(look.titleKey);
    texts.text(look.detailKey);
    texts.text(look.badge->key);
  }
  for (const OnboardingPermissionRow& row : permissionRows(Method::iPhoneApp)) {
    texts.text(row.titleKey);
    texts.text(row.detailKey);
  }
  const test::StringTable english = test::englishStringTable();
  const test::StringTable chinese = test::chineseStringTable();
  for (const std::string& key : texts.keys) {
    EXPECT_TRUE(english.contains(key)) << "missing from en: " << key;
    EXPECT_TRUE(chinese.contains(key)) << "missing from zh-Hans: " << key;
  }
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

  const WebState webStates[] = {
      {WebState::Connecting{}}, {WebState::Disabled{}}, {WebState::Unavailable{}}};
  for (const Content content :
       {Content::welcomeIllustration, Content::remoteAvailabilityIllustration,
        Content::controlMethodIllustration, Content::iPhoneRemoteIllustration,
        Content::webRemoteIllustration, Content::completeIllustration}) {
    for (const WebState& state : webStates) {
      for (const OnboardingPaneElement& element : rightPaneElements(content, state)) {
        if (const auto* caption = std::get_if<pane::Caption>(&element)) {
          texts.text(caption->key);
        }
      }
    }
  }
  OnboardingSidePanelFacts facts;
  for (auto step : lumaro::allCases<Step>()) {
    for (auto method : lumaro::allCases<Method>()) {
      for (auto source : lumaro::allCases<Source>()) {
        if (const auto panel = sideStatusPanel(step, method, source, facts)) {
          texts.text(panel->titleKey);
          for (const OnboardingSideCheckLine& line : panel->lines) {
            texts.text(line.key);
          }
        }
      }
    }
  }
  for (std::string_view name : kGuideScreenshotNames) {
    texts.text(guideScreenshotCaptionKey(name));
  }
  texts.text(kAudioPageTitleKey);
  texts.text(kAudioPageDetailKey);
  const OnboardingNoAudioDeviceCard noDevice;
  texts.text(noDevice.titleKey);
  texts.text(noDevice.detailKey);
  texts.text(kAudioInstallGuideTitleKey);
  for (const Method method : lumaro::allCases<Method>()) {
    for (const Source source : lumaro::allCases<Source>()) {
      for (const bool listed : {false, true}) {
        const OnboardingSelectedDeviceCard card =
            selectedAudioDeviceCard({{{7, "BlackHole2ch_UID", "BlackHole 2ch"}},
                                     listed ? "BlackHole2ch_UID" : "",
                                     false,
                                     false,
                                     method,
                                     source,
                                     {"audio.output.none_selected", {}}});
        texts.text(card.title.key);
        texts.text(card.detail.key);
      }
    }
  }
  texts.text(OnboardingGainCard::titleKey);
  texts.text(OnboardingGainCard::detailKey);
  texts.text(kGuideImageMissingKey);
  texts.text(kGuideZoomKey);
  texts.text(kGuideZoomCloseKey);

  const test::StringTable english = test::englishStringTable();
  const test::StringTable chinese = test::chineseStringTable();
  for (const std::string& key : texts.keys) {
    EXPECT_TRUE(english.contains(key)) << "missing from en: " << key;
    EXPECT_TRUE(chinese.contains(key)) << "missing from zh-Hans: " << key;
  }
}

// ---- The voice-tool page and the input-method guide ----

TEST(OnboardingRecoveryPresenter, aMissingRemotesDetailFollowsTheControlSource) {
  using Reason = FirstUseFailureReason;
  const std::pair<Source, const char*> cases[] = {
      {Source::unselected, "onboarding.recovery.remote.not_found.detail"},
      {Source::xiaomiRemote, "onboarding.recovery.remote.not_found.physical_detail"},
      {Source::siriRemote, "onboarding.recovery.remote.not_found.physical_detail"},
      {Source::chromecastRemote, "onboarding.recovery.remote.not_found.physical_detail"},
      {Source::appleCompanion, "onboarding.recovery.remote.not_found.apple_companion_detail"},
      {Source::webRemote, "onboarding.recovery.remote.not_found.web_remote_detail"},
  };
  for (const auto& [source, key] : cases) {
    SCOPED_TRACE(std::string(lumaro::toRaw(source)));
    EXPECT_EQ(recoveryDetailKey(Reason::remoteNotFound, source), key);
    EXPECT_EQ(recoveryDetail(Reason::remoteNotFound, source, VoiceGestureMode::hold),
              (OnboardingRecoveryDetail{key, std::nullopt}));
  }
  // Every other reason's detail is its own, whatever the source.
  EXPECT_EQ(recoveryDetailKey(Reason::audioOutputNotReady, Source::webRemote),
            "onboarding.recovery.audio.output_not_ready.detail");
  EXPECT_EQ(recoveryTitleKey(Reason::voiceNoSamples), "onboarding.recovery.voice.no_samples.title");
  EXPECT_EQ(recoveryActionKey(Reason::voiceNoSamples),
            "onboarding.recovery.voice.no_samples.action");
  EXPECT_EQ(recoveryActionID(Reason::inputMonitoringPermissionDenied),
            "recovery.permission.input_monitoring_denied");
}

// No output device chosen while devices are listed asks for a choice among them; every other
// reason, and an empty list, keeps the reason's own texts.
TEST(OnboardingRecoveryPresenter, noDeviceChosenAsksForAChoiceOnlyWhileDevicesAreListed) {
  using Reason = FirstUseFailureReason;
  EXPECT_EQ(recoveryTexts(Reason::audioNoOutputDevice, Source::xiaomiRemote, VoiceGestureMode::hold,
                          true),
            (OnboardingRecoveryTexts{
                "onboarding.recovery.audio.no_output_device.choose_title",
                {"onboarding.recovery.audio.no_output_device.choose_detail", std::nullopt}}));
  for (auto reason : lumaro::allCases<Reason>()) {
    for (const bool listed : {false, true}) {
      if (reason == Reason::audioNoOutputDevice && listed) {
        continue;
      }
      SCOPED_TRACE(std::string(lumaro::toRaw(reason)) + (listed ? " listed" : ""));
      EXPECT_EQ(recoveryTexts(reason, Source::chromecastRemote, VoiceGestureMode::toggle, listed),
                (OnboardingRecoveryTexts{
                    recoveryTitleKey(reason),
                    recoveryDetail(reason, Source::chromecastRemote, VoiceGestureMode::toggle)}));
    }
  }
}

TEST(OnboardingRecoveryPresenter, theThreeVoiceDetailsTakeTheGesturesInstruction) {
  using Reason = FirstUseFailureReason;
  const std::tuple<Reason, VoiceGestureMode, const char*, const char*> cases[] = {
      {Reason::voiceSessionNotStarted, VoiceGestureMode::toggle,
       "onboarding.recovery.voice.session_not_started.detail",
       "onboarding.recovery.voice.gesture.toggle"},
      {Reason::voiceNoSamples, VoiceGestureMode::hold,
       "onboarding.recovery.voice.no_samples.detail", "onboarding.recovery.voice.gesture.hold"},
      {Reason::voiceSessionNotEnded, VoiceGestureMode::toggle,
       "onboarding.recovery.voice.session_not_ended.detail",
       "onboarding.recovery.voice.finish.toggle"},
      {Reason::voiceSessionNotEnded, VoiceGestureMode::hold,
       "onboarding.recovery.voice.session_not_ended.detail",
       "onboarding.recovery.voice.finish.hold"},
  };
  for (const auto& [reason, gesture, key, argument] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(recoveryDetail(reason, Source::siriRemote, gesture),
              (OnboardingRecoveryDetail{key, std::string(argument)}));
  }
  // Other voice reasons take no argument.
  EXPECT_EQ(recoveryDetail(Reason::voiceNoTranscript, Source::xiaomiRemote, VoiceGestureMode::hold)
                .argumentKey,
            std::nullopt);
}

TEST(OnboardingPresenterTexts, everyRecoveryKeyIsInBothStringTablesAndEachFormatTakesOneText) {
  test::RecordingTextLookup texts;
  for (auto reason : lumaro::allCases<FirstUseFailureReason>()) {
    texts.text(recoveryTitleKey(reason));
    texts.text(recoveryActionKey(reason));
    for (auto source : lumaro::allCases<Source>()) {
      for (auto gesture : {VoiceGestureMode::hold, VoiceGestureMode::toggle}) {
        for (const bool listed : {false, true}) {
          const OnboardingRecoveryTexts shown = recoveryTexts(reason, source, gesture, listed);
          texts.text(shown.titleKey);
          texts.text(shown.detail.key);
          if (shown.detail.argumentKey) {
            texts.text(*shown.detail.argumentKey);
          }
        }
      }
    }
  }
  texts.text(OnboardingRecoveryCard::copyTitleKey);
  const test::StringTable english = test::englishStringTable();
  const test::StringTable chinese = test::chineseStringTable();
  for (const std::string& key : texts.keys) {
    EXPECT_TRUE(english.contains(key)) << "missing from en: " << key;
    EXPECT_TRUE(chinese.contains(key)) << "missing from zh-Hans: " << key;
  }
  for (auto reason :
       {FirstUseFailureReason::voiceSessionNotStarted, FirstUseFailureReason::voiceNoSamples,
        FirstUseFailureReason::voiceSessionNotEnded}) {
    const std::string key =
        recoveryDetail(reason, Source::xiaomiRemote, VoiceGestureMode::hold).key;
    for (const test::StringTable* table : {&english, &chinese}) {
      const std::string& format = table->at(key);
      const auto first = format.find("%@");
      EXPECT_NE(first, std::string::npos) << key;
      EXPECT_EQ(format.find("%@", first + 1), std::string::npos) << key;
    }
  }
}

TEST(OnboardingVoiceToolPresenter, aCardIsMarkedAndSizedByItsToolAndTheChoice) {
  const auto layout =
      voiceToolPageLayout({}, false, OnboardingVoiceTool::melra, Source::unselected);
  ASSERT_EQ(layout.cards.size(), 3u);
  const OnboardingVoiceToolCard& doubao = layout.cards[0];
  const OnboardingVoiceToolCard& melra = layout.cards[1];
  EXPECT_EQ(doubao.identifier, "voice-tool.doubao");
  EXPECT_EQ(doubao.symbol, "quote.bubble.fill");
  EXPECT_EQ(doubao.titleKey, "onboarding.voice_tool.doubao.title");
  EXPECT_EQ(doubao.detailKey, "onboarding.voice_tool.doubao.detail");
  EXPECT_FALSE(doubao.selected);
  EXPECT_EQ(doubao.markSymbol, "circle");
  EXPECT_EQ(doubao.markColor, ColorSpec::system(SystemColor::secondary));
  EXPECT_EQ(doubao.background, ColorSpec::system(SystemColor::primary, 0.035));
  EXPECT_EQ(doubao.border, ColorSpec::system(SystemColor::primary, 0.08));
  EXPECT_EQ(std::tuple(doubao.buttonMinimumHeight, doubao.cardMinimumHeight, doubao.spacing),
            std::tuple(80.0, 100.0, 0.0));
  EXPECT_FALSE(doubao.websiteLink);

  EXPECT_TRUE(melra.selected);
  EXPECT_EQ(melra.markSymbol, "checkmark.circle.fill");
  EXPECT_EQ(melra.markColor, ColorSpec::system(SystemColor::accent));
  EXPECT_EQ(melra.background, ColorSpec::system(SystemColor::accent, 0.09));
  EXPECT_EQ(melra.border, ColorSpec::system(SystemColor::accent, 0.65));
  EXPECT_EQ(std::tuple(melra.buttonMinimumHeight, melra.cardMinimumHeight, melra.spacing),
            std::tuple(76.0, 108.0, 2.0));
  EXPECT_TRUE(melra.websiteLink);
  EXPECT_FALSE(layout.otherSetupHint);
}

TEST(OnboardingVoiceToolPresenter, noticesInstallRowAndChooserFollowTheirConditions) {
  using Availability = OnboardingVoiceToolAvailability;
  const auto none = voiceToolPageLayout({{OnboardingVoiceTool::doubao, Availability::notInstalled}},
                                        true, OnboardingVoiceTool::other, Source::appleCompanion);
  ASSERT_TRUE(none.noneDetectedWarning);
  EXPECT_EQ(*none.noneDetectedWarning,
            (OnboardingVoiceToolNotice{"exclamationmark.triangle.fill",
                                       "onboarding.voice_tool.none_detected",
                                       ColorSpec::system(SystemColor::orange), 0.22}));
  ASSERT_TRUE(none.otherSetupHint);
  EXPECT_EQ(*none.otherSetupHint, (OnboardingVoiceToolNotice{
                                      "mic.badge.xmark", "onboarding.voice_tool.other.setup_detail",
                                      ColorSpec::system(SystemColor::accent), 0.18}));
  EXPECT_TRUE(none.doubaoInstallRow);
  EXPECT_TRUE(none.cards.front().notInstalled);

  // An unknown Doubao offers no download.
  EXPECT_FALSE(voiceToolPageLayout({{OnboardingVoiceTool::doubao, Availability::unknown}}, false,
                                   OnboardingVoiceTool::unselected, Source::unselected)
                   .doubaoInstallRow);
  for (const Source source : lumaro::allCases<Source>()) {
    SCOPED_TRACE(std::string(lumaro::toRaw(source)));
    const bool both = source == Source::appleCompanion || source == Source::webRemote;
    EXPECT_EQ(voiceToolPageLayout({}, false, OnboardingVoiceTool::doubao, source).gestureChooser,
              both);
  }
}

TEST(OnboardingVoiceToolPresenter, theChooserChecksTheChosenGestureHoldFirst) {
  const auto buttons = gestureButtons(VoiceGestureMode::toggle);
  EXPECT_EQ(buttons[0], (OnboardingGestureButton{VoiceGestureMode::hold, "gesture.hold",
                                                 "onboarding.gesture.hold", "circle"}));
  EXPECT_EQ(buttons[1],
            (OnboardingGestureButton{VoiceGestureMode::toggle, "gesture.toggle",
                                     "onboarding.gesture.toggle", "checkmark.circle.fill"}));
  EXPECT_EQ(gestureButtons(VoiceGestureMode::hold)[0].symbol, "checkmark.circle.fill");
}

TEST(OnboardingVoiceToolPresenter, onlyASelectionInsideTheGuideIsShown) {
  struct SelectionCase {
    std::optional<int> selected;
    std::optional<std::size_t> shown;
  };
  const SelectionCase cases[] = {
      {std::nullopt, std::nullopt},
      {-1, std::nullopt},
      {0, 0u},
      {3, 3u},
      {4, std::nullopt},
      {7, std::nullopt},
  };
  for (const SelectionCase& c : cases) {
    EXPECT_EQ(effectiveGuideSelection(c.selected, 4), c.shown);
  }
  EXPECT_EQ(effectiveGuideSelection(0, 0), std::nullopt);
  EXPECT_EQ(guideTileIdentifier(2), "input-guide.2");
}

TEST(OnboardingVoiceToolPresenter, aTileIsGreenOnceDoneAndAccentedWhileSelected) {
  const ColorSpec white = guideTileLook(true, false).badgeForeground;
  EXPECT_NE(white, ColorSpec::system(SystemColor::primary));
  struct TileCase {
    bool done;
    bool selected;
    ColorSpec badgeFill;
    bool whiteMark;
    ColorSpec border;
  };
  const TileCase cases[] = {
      {false, false, ColorSpec::system(SystemColor::primary, 0.08), false,
       ColorSpec::system(SystemColor::primary, 0.08)},
      {false, true, ColorSpec::system(SystemColor::accent), true,
       ColorSpec::system(SystemColor::accent, 0.55)},
      {true, false, ColorSpec::system(SystemColor::green), true,
       ColorSpec::system(SystemColor::primary, 0.08)},
      {true, true, ColorSpec::system(SystemColor::green), true,
       ColorSpec::system(SystemColor::accent, 0.55)},
  };
  for (const TileCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "done " << c.done << ", selected " << c.selected);
    const OnboardingGuideTileLook look = guideTileLook(c.done, c.selected);
    EXPECT_EQ(look.showsCheckmark, c.done);
    EXPECT_EQ(look.badgeFill, c.badgeFill);
    EXPECT_EQ(look.badgeForeground, c.whiteMark ? white : ColorSpec::system(SystemColor::primary));
    EXPECT_EQ(look.border, c.border);
    EXPECT_EQ(look.background, c.selected ? ColorSpec::system(SystemColor::accent, 0.09)
                                          : ColorSpec::system(SystemColor::primary, 0.035));
  }
}

TEST(OnboardingVoiceToolPresenter, onlyTheTwoInputMethodsHaveTheStatusRow) {
  for (const OnboardingVoiceTool tool : lumaro::allCases<OnboardingVoiceTool>()) {
    EXPECT_EQ(hasInputSourceStatusRow(tool),
              tool == OnboardingVoiceTool::doubao || tool == OnboardingVoiceTool::weixin)
        << lumaro::toRaw(tool);
  }
}

}  // namespace
}  // namespace kestrune
