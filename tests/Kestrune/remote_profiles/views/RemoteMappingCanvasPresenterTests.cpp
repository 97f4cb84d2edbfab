#include "Kestrune/remote_profiles/views/RemoteMappingCanvasPresenter.h"

#include <gtest/gtest.h>

#include "Kestrune/theme/K4T4TTheme.h"

namespace kestrune {
namespace {

using lumaro::viewkit::Appearance;
using lumaro::viewkit::ColorSpec;
using lumaro::viewkit::FontWeight;
using lumaro::viewkit::Rgba;

TEST(ThemeTests, ColoursResolveForTheAppearance) {
  EXPECT_EQ(K4T4TTheme::accent.resolved(Appearance::dark), (Rgba{1.0, 0.49, 0.25, 1}));
  EXPECT_EQ(K4T4TTheme::accent.resolved(Appearance::light), (Rgba{0.7, 0.22, 0.075, 1}));
  EXPECT_EQ(K4T4TTheme::hairlineBorder.resolved(Appearance::dark), (Rgba{1, 1, 1, 0.095}));
  EXPECT_EQ(K4T4TTheme::cardShadow.resolved(Appearance::dark), (Rgba{0, 0, 0, 0.28}));
}

TEST(MappingCardLookTests, LookByState) {
  struct Case {
    bool selected, active, reserved;
    MappingCardLook look;
  };
  const auto live = ColorSpec::dynamic(K4T4TTheme::liveActive, 0.11);
  const auto liveBorder = ColorSpec::dynamic(K4T4TTheme::liveActive, 0.85);
  const auto hairline = ColorSpec::dynamic(K4T4TTheme::hairlineBorder);
  const Case cases[] = {
      {true, true, false, {live, liveBorder, 1.75, 5, 1, true}},
      {false, true, false, {live, liveBorder, 1.75, 2.5, 1, true}},
      {true,
       false,
       false,
       {ColorSpec::dynamic(K4T4TTheme::accent, 0.06), ColorSpec::dynamic(K4T4TTheme::accent, 0.65),
        1.25, 5, 1, true}},
      {false, false, false, {std::nullopt, hairline, 1.0, 2.5, 1, true}},
      // Reserved keeps its look, dimmed and without clicks.
      {true,
       false,
       true,
       {ColorSpec::dynamic(K4T4TTheme::accent, 0.06), ColorSpec::dynamic(K4T4TTheme::accent, 0.65),
        1.25, 5, 0.5, false}},
      {false, false, true, {std::nullopt, hairline, 1.0, 2.5, 0.5, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "selected " << c.selected << " active " << c.active
                                      << " reserved " << c.reserved);
    EXPECT_EQ(mappingCardLook(c.selected, c.active, c.reserved), c.look);
  }
}

TEST(VoiceCardLookTests, LiveLookWhileVoiceIsActive) {
  const VoiceCardLook active = voiceCardLook(true);
  EXPECT_EQ(active.tint, ColorSpec::dynamic(K4T4TTheme::liveActive));
  EXPECT_EQ(active.chipBackground, ColorSpec::dynamic(K4T4TTheme::liveActive, 0.12));
  EXPECT_EQ(active.liveLayer, ColorSpec::dynamic(K4T4TTheme::liveActive, 0.11));
  EXPECT_EQ(active.border, ColorSpec::dynamic(K4T4TTheme::liveActive, 0.85));
  EXPECT_DOUBLE_EQ(active.borderWidth, 1.5);

  const VoiceCardLook idle = voiceCardLook(false);
  EXPECT_EQ(idle.tint, ColorSpec::dynamic(K4T4TTheme::accent));
  EXPECT_EQ(idle.chipBackground, ColorSpec::dynamic(K4T4TTheme::accent, 0.12));
  EXPECT_FALSE(idle.liveLayer.has_value());
  EXPECT_EQ(idle.border, ColorSpec::dynamic(K4T4TTheme::hairlineBorder));
  EXPECT_DOUBLE_EQ(idle.borderWidth, 1.0);
  EXPECT_DOUBLE_EQ(idle.shadowRadius, 3);
}

TEST(MappingCanvasTextTests, TooltipsJoinNameTriggerAndDetail) {
  EXPECT_EQ(actionHelp("Back", "Double Click", ""), "Back \u00B7 Double Click");
  EXPECT_EQ(actionHelp("Back", "Double Click", "Opens Safari"),
            "Back \u00B7 Double Click \u2014 Opens Safari");
  EXPECT_EQ(holdChipToolTip("OK", "Repeat"), "OK \u00B7 Repeat");
}

TEST(MappingCanvasTextTests, TriggerTitlesAndWeights) {
  EXPECT_EQ(triggerTitleKey(ButtonTrigger::singleClick), "trigger.single_click");
  EXPECT_EQ(triggerTitleKey(ButtonTrigger::doubleClick), "trigger.double_click");
  EXPECT_EQ(triggerTitleKey(ButtonTrigger::longPress), "trigger.long_press");
  EXPECT_EQ(actionSummaryWeight(ButtonTrigger::singleClick), FontWeight::semibold);
  EXPECT_EQ(actionSummaryWeight(ButtonTrigger::longPress), FontWeight::regular);
}

TEST(MappingPhotoTests, ModelsWithoutAPhotoShowTheRC003Photo) {
  EXPECT_EQ(mappingPhotoResource(XiaomiRemoteModel::rc001), "RC001-remote-photo");
  EXPECT_EQ(mappingPhotoResource(XiaomiRemoteModel::rc003), "RC003-remote-photo");
  for (auto model :
       {std::optional<XiaomiRemoteModel>(), std::optional(XiaomiRemoteModel::appleSiriRemoteA2854),
        std::optional(XiaomiRemoteModel::chromecastVoiceRemote),
        std::optional(XiaomiRemoteModel::unknown)}) {
    EXPECT_EQ(mappingPhotoResource(model), "RC003-remote-photo");
  }
}

TEST(MappingCanvasTextTests, OnlyInheritedBindingsShowTheLink) {
  EXPECT_TRUE(showsInheritedLink(RemoteMappingActionSource::inherited));
  for (auto source : {std::optional(RemoteMappingActionSource::base),
                      std::optional(RemoteMappingActionSource::explicit_),
                      std::optional(RemoteMappingActionSource::unavailable),
                      std::optional<RemoteMappingActionSource>()}) {
    EXPECT_FALSE(showsInheritedLink(source));
  }
}

}  // namespace
}  // namespace kestrune
