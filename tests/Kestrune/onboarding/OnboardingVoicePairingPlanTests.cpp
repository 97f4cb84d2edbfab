// The pairing plan against its result tables, typed in cell by cell: every tool on every source
// with no preferred gesture, a preferred hold and a preferred toggle, with and without forcing
// the Fn key, and the plans made from a user's binding.

#include "Kestrune/onboarding/OnboardingVoicePairingPlan.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>

namespace kestrune {
namespace {

// The binding's gesture and key, Fn-tap and the Chromecast voice mode of an expected plan.
struct PlannedBinding {
  VoiceGestureMode gesture;
  VoiceKeyMode key;
  bool fnTap;
  std::optional<ChromecastVoiceMode> mode;
};

// A user's binding learned from the user; a verified one also carries its version and date.
VoiceToolUserBinding learnedBinding(OnboardingVoiceTool tool, VoiceGestureMode gesture,
                                    VoiceKeyMode key, VoiceToolBindingValidationState state) {
  std::optional<std::string> version;
  std::optional<lumaro::Date> at;
  if (state == VoiceToolBindingValidationState::verified) {
    version = "2.4.1";
    at = lumaro::Date{780000000.25};
  }
  return {tool, key, gesture, VoiceToolBindingSource::userLearned, state, version, at};
}

TEST(OnboardingVoicePairingPlan, ResultTables) {
  using enum OnboardingVoiceTool;
  using Source = OnboardingControlSource;
  using Gesture = VoiceGestureMode;
  using Key = VoiceKeyMode;
  using Mode = ChromecastVoiceMode;
  using Planned = std::optional<PlannedBinding>;
  const Planned noPlan;
  const Planned holdFn = PlannedBinding{Gesture::hold, Key::function, false, std::nullopt};
  const Planned holdFnModeHold = PlannedBinding{Gesture::hold, Key::function, false, Mode::hold};
  const Planned holdRightCommand =
      PlannedBinding{Gesture::hold, Key::rightCommand, false, std::nullopt};
  const Planned toggleFn = PlannedBinding{Gesture::toggle, Key::function, false, std::nullopt};
  const Planned toggleFnTap = PlannedBinding{Gesture::toggle, Key::function, true, std::nullopt};
  const Planned toggleFnTapModeToggle =
      PlannedBinding{Gesture::toggle, Key::function, true, Mode::toggle};
  const Planned toggleRightCommand =
      PlannedBinding{Gesture::toggle, Key::rightCommand, false, std::nullopt};
  const Planned toggleLeftCommand =
      PlannedBinding{Gesture::toggle, Key::leftCommand, false, std::nullopt};
  constexpr bool clear = false;
  constexpr bool forced = true;
  const auto staged = [](OnboardingVoiceTool tool, Gesture gesture, Key key) {
    return learnedBinding(tool, gesture, key, VoiceToolBindingValidationState::staged);
  };
  const auto verified = [](OnboardingVoiceTool tool, Gesture gesture, Key key) {
    return learnedBinding(tool, gesture, key, VoiceToolBindingValidationState::verified);
  };
  struct Case {
    OnboardingVoiceTool tool;
    Source source;
    bool forceFunctionKey;
    std::optional<VoiceToolUserBinding> userBinding;
    // With no preferred gesture, preferring hold, preferring toggle.
    std::array<Planned, 3> expected;
  };
  constexpr Source xiaomi = Source::xiaomiRemote;
  constexpr Source siri = Source::siriRemote;
  constexpr Source chromecast = Source::chromecastRemote;
  constexpr Source iPhone = Source::appleCompanion;
  constexpr Source web = Source::webRemote;
  const std::optional<VoiceToolUserBinding> none;
  const Case cases[] = {
      // Documented defaults, Fn key not forced.
      {doubao, xiaomi, clear, none, {holdFn, holdFn, holdFn}},
      {doubao, siri, clear, none, {holdFn, holdFn, holdFn}},
      {doubao, chromecast, clear, none, {holdFnModeHold, holdFnModeHold, holdFnModeHold}},
      {doubao, iPhone, clear, none, {holdFn, holdFn, toggleRightCommand}},
      {doubao, web, clear, none, {holdFn, holdFn, toggleRightCommand}},
      {weixin, xiaomi, clear, none, {holdFn, holdFn, holdFn}},
      {weixin, siri, clear, none, {holdFn, holdFn, holdFn}},
      {weixin, chromecast, clear, none, {holdFnModeHold, holdFnModeHold, holdFnModeHold}},
      {weixin, iPhone, clear, none, {holdFn, holdFn, toggleRightCommand}},
      {weixin, web, clear, none, {holdFn, holdFn, toggleRightCommand}},
      {typeless, xiaomi, clear, none, {toggleFnTap, toggleFnTap, toggleFnTap}},
      {typeless, siri, clear, none, {toggleFnTap, toggleFnTap, toggleFnTap}},
      {typeless,
       chromecast,
       clear,
       none,
       {toggleFnTapModeToggle, toggleFnTapModeToggle, toggleFnTapModeToggle}},
      {typeless, iPhone, clear, none, {toggleFn, toggleFn, toggleFn}},
      {typeless, web, clear, none, {toggleFn, toggleFn, toggleFn}},
      {melra, xiaomi, clear, none, {toggleFnTap, toggleFnTap, toggleFnTap}},
      {melra, siri, clear, none, {toggleFnTap, toggleFnTap, toggleFnTap}},
      {melra,
       chromecast,
       clear,
       none,
       {toggleFnTapModeToggle, toggleFnTapModeToggle, toggleFnTapModeToggle}},
      {melra, iPhone, clear, none, {toggleFn, toggleFn, toggleFn}},
      {melra, web, clear, none, {toggleFn, toggleFn, toggleFn}},
      {other, xiaomi, clear, none, {holdFn, holdFn, toggleFnTap}},
      {other, siri, clear, none, {holdFn, holdFn, toggleFnTap}},
      {other, chromecast, clear, none, {holdFnModeHold, holdFnModeHold, toggleFnTapModeToggle}},
      {other, iPhone, clear, none, {holdFn, holdFn, toggleFn}},
      {other, web, clear, none, {holdFn, holdFn, toggleFn}},
      // Documented defaults, Fn key forced.
      {doubao, xiaomi, forced, none, {holdFn, holdFn, toggleFnTap}},
      {doubao, siri, forced, none, {holdFn, holdFn, toggleFnTap}},
      {doubao, chromecast, forced, none, {holdFnModeHold, holdFnModeHold, toggleFnTapModeToggle}},
      {doubao, iPhone, forced, none, {holdFn, holdFn, toggleFn}},
      {doubao, web, forced, none, {holdFn, holdFn, toggleFn}},
      {weixin, xiaomi, forced, none, {holdFn, holdFn, toggleFnTap}},
      {weixin, siri, forced, none, {holdFn, holdFn, toggleFnTap}},
      {weixin, chromecast, forced, none, {holdFnModeHold, holdFnModeHold, toggleFnTapModeToggle}},
      {weixin, iPhone, forced, none, {holdFn, holdFn, toggleFn}},
      {weixin, web, forced, none, {holdFn, holdFn, toggleFn}},
      {typeless, xiaomi, forced, none, {toggleFnTap, toggleFnTap, toggleFnTap}},
      {typeless, siri, forced, none, {toggleFnTap, toggleFnTap, toggleFnTap}},
      {typeless,
       chromecast,
       forced,
       none,
       {toggleFnTapModeToggle, toggleFnTapModeToggle, toggleFnTapModeToggle}},
      {typeless, iPhone, forced, none, {toggleFn, toggleFn, toggleFn}},
      {typeless, web, forced, none, {toggleFn, toggleFn, toggleFn}},
      {melra, xiaomi, forced, none, {holdFn, holdFn, toggleFnTap}},
      {melra, siri, forced, none, {holdFn, holdFn, toggleFnTap}},
      {melra, chromecast, forced, none, {holdFnModeHold, holdFnModeHold, toggleFnTapModeToggle}},
      {melra, iPhone, forced, none, {toggleFn, holdFn, toggleFn}},
      {melra, web, forced, none, {toggleFn, holdFn, toggleFn}},
      {other, xiaomi, forced, none, {holdFn, holdFn, toggleFnTap}},
      {other, siri, forced, none, {holdFn, holdFn, toggleFnTap}},
      {other, chromecast, forced, none, {holdFnModeHold, holdFnModeHold, toggleFnTapModeToggle}},
      {other, iPhone, forced, none, {holdFn, holdFn, toggleFn}},
      {other, web, forced, none, {holdFn, holdFn, toggleFn}},
      // Nothing chosen.
      {unselected, xiaomi, clear, none, {noPlan, noPlan, noPlan}},
      {unselected, iPhone, forced, none, {noPlan, noPlan, noPlan}},
      {doubao, Source::unselected, clear, none, {noPlan, noPlan, noPlan}},
      {other, Source::unselected, forced, none, {noPlan, noPlan, noPlan}},
      {doubao,
       Source::unselected,
       forced,
       staged(doubao, Gesture::hold, Key::function),
       {noPlan, noPlan, noPlan}},
      // A user's binding: that binding or nothing, whatever the preference.
      {doubao,
       xiaomi,
       clear,
       staged(weixin, Gesture::hold, Key::function),
       {noPlan, noPlan, noPlan}},
      {doubao,
       iPhone,
       forced,
       staged(weixin, Gesture::hold, Key::function),
       {noPlan, noPlan, noPlan}},
      {typeless,
       iPhone,
       clear,
       staged(typeless, Gesture::hold, Key::function),
       {noPlan, noPlan, noPlan}},
      {typeless,
       iPhone,
       forced,
       staged(typeless, Gesture::hold, Key::function),
       {noPlan, noPlan, noPlan}},
      {doubao,
       xiaomi,
       clear,
       staged(doubao, Gesture::hold, Key::rightCommand),
       {holdRightCommand, holdRightCommand, holdRightCommand}},
      {melra,
       web,
       clear,
       verified(melra, Gesture::hold, Key::rightCommand),
       {holdRightCommand, holdRightCommand, holdRightCommand}},
      {melra,
       chromecast,
       forced,
       staged(melra, Gesture::hold, Key::rightCommand),
       {holdFnModeHold, holdFnModeHold, holdFnModeHold}},
      {other,
       siri,
       clear,
       staged(other, Gesture::toggle, Key::function),
       {toggleFnTap, toggleFnTap, toggleFnTap}},
      {typeless,
       chromecast,
       clear,
       verified(typeless, Gesture::toggle, Key::function),
       {toggleFnTapModeToggle, toggleFnTapModeToggle, toggleFnTapModeToggle}},
      {doubao,
       xiaomi,
       clear,
       verified(doubao, Gesture::toggle, Key::rightCommand),
       {noPlan, noPlan, noPlan}},
      {doubao,
       chromecast,
       clear,
       staged(doubao, Gesture::toggle, Key::leftOption),
       {noPlan, noPlan, noPlan}},
      {doubao,
       xiaomi,
       forced,
       verified(doubao, Gesture::toggle, Key::rightCommand),
       {toggleFnTap, toggleFnTap, toggleFnTap}},
      {weixin,
       iPhone,
       clear,
       staged(weixin, Gesture::toggle, Key::rightCommand),
       {toggleRightCommand, toggleRightCommand, toggleRightCommand}},
      {other,
       web,
       clear,
       verified(other, Gesture::toggle, Key::leftCommand),
       {toggleLeftCommand, toggleLeftCommand, toggleLeftCommand}},
      {weixin,
       web,
       forced,
       staged(weixin, Gesture::toggle, Key::rightCommand),
       {toggleFn, toggleFn, toggleFn}},
  };
  const std::map<OnboardingVoiceTool, VoiceToolEvidenceState> evidence = {
      {doubao, VoiceToolEvidenceState::verified},   {weixin, VoiceToolEvidenceState::pending},
      {typeless, VoiceToolEvidenceState::verified}, {melra, VoiceToolEvidenceState::pending},
      {other, VoiceToolEvidenceState::unknown},
  };
  const std::optional<Gesture> preferences[] = {std::nullopt, Gesture::hold, Gesture::toggle};
  for (const Case& c : cases) {
    for (std::size_t p = 0; p < 3; ++p) {
      SCOPED_TRACE(std::string(lumaro::toRaw(c.tool)) + " on " +
                   std::string(lumaro::toRaw(c.source)) + ", preferring " +
                   (preferences[p] ? std::string(lumaro::toRaw(*preferences[p])) : "nothing") +
                   (c.forceFunctionKey ? ", Fn forced" : "") +
                   (c.userBinding ? ", with a binding" : ""));
      const auto plan = OnboardingVoicePairingPlan::resolve(c.tool, c.source, preferences[p],
                                                            c.userBinding, c.forceFunctionKey);
      const Planned& expected = c.expected[p];
      ASSERT_EQ(plan.has_value(), expected.has_value());
      if (!plan) {
        continue;
      }
      EXPECT_EQ(plan->binding.gestureMode, expected->gesture);
      EXPECT_EQ(plan->binding.shortcut, expected->key);
      EXPECT_EQ(plan->fnTapModeEnabled, expected->fnTap);
      EXPECT_EQ(plan->chromecastVoiceMode, expected->mode);
      EXPECT_EQ(plan->controlSource, c.source);
      EXPECT_EQ(plan->evidenceState, evidence.at(c.tool));
      // The rest of the binding: a user's as it was, else a fresh staged documented default.
      VoiceToolUserBinding rest = c.userBinding.value_or(VoiceToolUserBinding{
          c.tool, expected->key, expected->gesture, VoiceToolBindingSource::documentedDefault,
          VoiceToolBindingValidationState::staged, std::nullopt, std::nullopt});
      rest.shortcut = expected->key;
      EXPECT_EQ(plan->binding, rest);
    }
  }
}

TEST(OnboardingVoicePairingPlan, MakePlanTakesTheBindingUnchecked) {
  // A hold-only remote cannot drive this binding; making its plan does not ask.
  const VoiceToolUserBinding unusable =
      learnedBinding(OnboardingVoiceTool::typeless, VoiceGestureMode::toggle,
                     VoiceKeyMode::rightCommand, VoiceToolBindingValidationState::staged);
  const OnboardingVoicePairingPlan plan = OnboardingVoicePairingPlan::makePlan(
      unusable, OnboardingControlSource::chromecastRemote, VoiceToolEvidenceState::stale);
  EXPECT_EQ(plan.binding, unusable);
  EXPECT_FALSE(plan.fnTapModeEnabled);
  EXPECT_EQ(plan.chromecastVoiceMode, ChromecastVoiceMode::toggle);
  EXPECT_EQ(plan.evidenceState, VoiceToolEvidenceState::stale);
}

}  // namespace
}  // namespace kestrune
