// The Chromecast canvas's decisions without Qt: the columns a width holds, every look by state as
// tables (cards, trigger rows, the hold pill, the voice banner), the row that keeps the highlight
// when leaves and enters arrive out of order, and the canvas's inputs bound to a window.

#include "Kestrune/settings_window/views/ChromecastMappingCanvasPresenter.h"

#include <gtest/gtest.h>

#include "Kestrune/settings_window/SettingsMappingEditor.h"
#include "Kestrune/settings_window/ports/MappingPagePorts.h"
#include "Kestrune/settings_window/ports/SettingsWindowPorts.h"
#include "Kestrune/theme/K4T4TTheme.h"
#include "tests/support/settings_window/SettingsViewFixture.h"

namespace kestrune {
namespace {

using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::SystemColor;
namespace Theme = K4T4TTheme;

ColorSpec theme(const lumaro::viewkit::DynamicColor& color, double opacity = 1) {
  return ColorSpec::dynamic(color, opacity);
}
const ColorSpec kPrimary = ColorSpec::system(SystemColor::primary);
const ColorSpec kSecondary = ColorSpec::system(SystemColor::secondary);

TEST(ChromecastMappingCanvasPresenter, AsManyColumnsOfAtLeast230AsFit) {
  const struct {
    double width;
    int columns;
  } cases[] = {{0, 1}, {229, 1}, {230, 1}, {471, 1}, {472, 2}, {713, 2}, {714, 3}, {979, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(chromecastGridColumnCount(c.width), c.columns);
  }
}

TEST(ChromecastMappingCanvasPresenter, TheCardsAreTheFourteenControlsInOrder) {
  EXPECT_EQ(chromecastCanvasControlIDs(),
            (std::vector<std::string>{"power", "up", "down", "left", "right", "select", "back",
                                      "home", "mute", "youtube", "netflix", "input", "volume_up",
                                      "volume_down"}));
}

TEST(ChromecastMappingCanvasPresenter, CardLookByState) {
  const ColorSpec surface = theme(Theme::cardSurface);
  const ColorSpec hoverSurface = theme(Theme::cardSurfaceHover);
  const ColorSpec live = theme(Theme::liveActive, 0.08);
  const ColorSpec chosen = theme(Theme::accent, 0.035);
  const struct {
    const char* name;
    bool selected, active, hovered;
    std::vector<ColorSpec> fills;
    ColorSpec border;
    double borderWidth, shadow;
  } cases[] = {
      {"plain", false, false, false, {surface}, theme(Theme::hairlineBorder), 1, 3},
      {"hovered", false, false, true, {hoverSurface}, theme(Theme::hoverBorder), 1, 6},
      {"selected", true, false, false, {surface, chosen}, theme(Theme::accent), 1.5, 6},
      {"selected hovered", true, false, true, {hoverSurface, chosen}, theme(Theme::accent), 1.5, 6},
      {"active", false, true, false, {surface, live}, theme(Theme::liveActive), 2, 3},
      {"active selected", true, true, false, {surface, live}, theme(Theme::liveActive), 2, 6},
      {"active hovered", false, true, true, {hoverSurface, live}, theme(Theme::liveActive), 2, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool reserved : {false, true}) {
      const ChromecastCardLook look = chromecastCardLook(c.selected, c.active, c.hovered, reserved);
      EXPECT_EQ(look.fills, c.fills);
      EXPECT_EQ(look.border, c.border);
      EXPECT_EQ(look.borderWidth, c.borderWidth);
      EXPECT_EQ(look.shadowRadius, c.shadow);
      EXPECT_EQ(look.titleColor, c.selected ? theme(Theme::accent) : kPrimary);
      // Reserved dims the card and stops its clicks, and changes nothing else.
      EXPECT_EQ(look.opacity, reserved ? 0.52 : 1.0);
      EXPECT_EQ(look.takesClicks, !reserved);
    }
  }
}

TEST(ChromecastMappingCanvasPresenter, TriggerRowLookByState) {
  const struct {
    bool configured, hovered;
    ColorSpec fill;
  } cases[] = {
      {true, false, theme(Theme::slotConfigured)},
      {true, true, theme(Theme::slotHover)},
      {false, false, theme(Theme::slotEmpty)},
      {false, true, theme(Theme::slotHover)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.configured << c.hovered);
    const ChromecastTriggerRowLook look = chromecastTriggerRowLook(c.configured, c.hovered);
    EXPECT_EQ(look.fill, c.fill);
    EXPECT_EQ(look.showsDot, c.configured);
    EXPECT_EQ(look.summaryColor, c.configured ? kPrimary : kSecondary);
    EXPECT_EQ(look.summaryWeight, c.configured ? FontWeight::semibold : FontWeight::regular);
  }
}

TEST(ChromecastMappingCanvasPresenter, HoldPillLookByState) {
  const ColorSpec hairline = theme(Theme::hairlineBorder);
  const struct {
    bool configured, hovered;
    ChromecastHoldPillLook look;
  } cases[] = {
      {true,
       true,
       {theme(Theme::accent), FontWeight::semibold, theme(Theme::slotHover), hairline, 0.75}},
      {true, false, {kPrimary, FontWeight::semibold, theme(Theme::slotConfigured), hairline, 0.75}},
      {false, true, {kPrimary, FontWeight::medium, theme(Theme::slotHover), std::nullopt, 0}},
      {false, false, {kSecondary, FontWeight::medium, theme(Theme::slotEmpty), std::nullopt, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.configured << c.hovered);
    EXPECT_EQ(chromecastHoldPillLook(c.configured, c.hovered), c.look);
  }
  EXPECT_EQ(chromecastHoldPillHelp({"Repeat", true, "Repeat: Escape"}), "Repeat: Escape");
  EXPECT_EQ(chromecastHoldPillHelp({"Hold", false, std::nullopt}), "Hold");
}

TEST(ChromecastMappingCanvasPresenter, VoiceBannerLookByState) {
  const ColorSpec accent = theme(Theme::accent);
  const ColorSpec live = theme(Theme::liveActive);
  const struct {
    const char* name;
    bool active, hovered;
    ChromecastVoiceBannerLook look;
  } cases[] = {
      {"idle",
       false,
       false,
       {"mic.fill", accent, accent.withOpacity(0.14), accent.withOpacity(0.12),
        theme(Theme::cardSurface), theme(Theme::hairlineBorder), 1, 3, kSecondary}},
      {"idle hovered",
       false,
       true,
       {"mic.fill", accent, accent.withOpacity(0.14), accent.withOpacity(0.12),
        theme(Theme::cardSurfaceHover), accent.withOpacity(0.45), 1, 6, accent}},
      // Voice wins over the hover for the fill and the border.
      {"voice",
       true,
       false,
       {"waveform", live, live.withOpacity(0.14), live.withOpacity(0.12), live.withOpacity(0.08),
        live.withOpacity(0.75), 1.5, 3, kSecondary}},
      {"voice hovered",
       true,
       true,
       {"waveform", live, live.withOpacity(0.14), live.withOpacity(0.12), live.withOpacity(0.08),
        live.withOpacity(0.75), 1.5, 6, live}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chromecastVoiceBannerLook(c.active, c.hovered), c.look);
  }
  EXPECT_EQ(chromecastBannerPlateFill(), theme(Theme::cardSurface, 0.65));
}

TEST(ChromecastMappingCanvasPresenter, LeavingARowClearsTheHighlightOnlyWhileItNamesThatRow) {
  using Hovered = std::optional<std::string>;
  // A fast move: the second row's enter arrives before the first row's leave.
  Hovered hovered = chromecastHoveredTriggerAfter(std::nullopt, "singleClick", true);
  hovered = chromecastHoveredTriggerAfter(hovered, "doubleClick", true);
  hovered = chromecastHoveredTriggerAfter(hovered, "singleClick", false);
  EXPECT_EQ(hovered, Hovered("doubleClick"));
  hovered = chromecastHoveredTriggerAfter(hovered, "doubleClick", false);
  EXPECT_EQ(hovered, std::nullopt);
  EXPECT_EQ(chromecastHoveredTriggerAfter(std::nullopt, "longPress", false), std::nullopt);
}

class ChromecastCanvasInputsTest : public test::SettingsViewTest {};

TEST_F(ChromecastCanvasInputsTest, TheInputsReadTheWindowAndTheCoordinator) {
  makeView();
  coordinator.chromecast.activeChromecastControls = {"up", "home"};
  coordinator.chromecast.chromecastVoiceActive = true;
  ChromecastMappingCanvasInputs inputs = chromecastMappingCanvasInputs(view->ports().mapping);
  EXPECT_EQ(inputs.activeControlIDs, (std::set<std::string>{"up", "home"}));
  EXPECT_TRUE(inputs.voiceActive);
  EXPECT_EQ(inputs.labels,
            (ChromecastMappingCanvasLabels{texts.text("chromecast.mapping.voice.title"),
                                           texts.text("chromecast.mapping.voice.fixed"),
                                           texts.text("chromecast.mapping.voice.detail")}));
  EXPECT_EQ(inputs.selectedControlID(), "select");
  inputs.selectedControlID.set("mute");
  EXPECT_EQ(view->mapping().selectedChromecastControlID.get(), "mute");
  const SettingsChromecastCanvasSource source(view->ports().mapping.chromecast);
  EXPECT_EQ(source.buttonTitle("menu"), "menu");
  EXPECT_EQ(source.triggerTitle("longPress"), texts.text("trigger.long_press"));
  EXPECT_EQ(source.holdSummary("menu").text, texts.text("button_mapping.hold.entry"));
  EXPECT_EQ(source.actionSummary("select", "singleClick").text,
            view->mappingEditor().mappingActionSummary(RemoteButton::ok, ButtonTrigger::singleClick,
                                                       std::nullopt));
  ChromecastMappingCanvasRequests canvas;
  const auto followed = followChromecastCanvasRequests(view->ports().mapping.requests, canvas);
  canvas.editRequested().emit("back", "doubleClick");
  EXPECT_EQ(view->mapping().mappingEditingTarget.get(),
            (ShortcutEditingTarget{RemoteButton::back, ButtonTrigger::doubleClick}));
  canvas.holdEditRequested().emit("back");
  EXPECT_EQ(view->mapping().mappingHoldEditingButton.get(), RemoteButton::back);
  canvas.voiceSettingsRequested().emit();
  EXPECT_TRUE(view->mapping().isMappingVoiceSettingsPresented.get());
  EXPECT_TRUE(inputs.systemReservedControlIDs.empty());

  view->mapping().editingMappingProfileID = test::profileUuid(40);
  EXPECT_EQ(chromecastMappingCanvasInputs(view->ports().mapping).systemReservedControlIDs.size(),
            14u);
}

}  // namespace
}  // namespace kestrune
