#include "Kestrune/remote_buttons/ButtonAction.h"

#include <gtest/gtest.h>

#include "Foundation/json/JsonText.h"
#include "Kestrune/remote_buttons/InstalledApplications.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/RawValueTable.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using A = ButtonAction;
using C = ButtonActionCategory;
using P = PresetApplication;

template <class E>
class ButtonVocabulary : public ::testing::Test {};

using ButtonEnumerations = ::testing::Types<A, ButtonTrigger, C, P>;
TYPED_TEST_SUITE(ButtonVocabulary, ButtonEnumerations);

TYPED_TEST(ButtonVocabulary, RawValueTableIsSound) {
  lumaro::test::expectSoundRawValueTable<TypeParam>();
}

TEST(ButtonAction, StoredRawValuesMatchTheGoldenFile) {
  using lumaro::test::rawValueLines;
  const std::string lines =
      rawValueLines<A>("ButtonAction") + rawValueLines<ButtonTrigger>("ButtonTrigger") +
      rawValueLines<C>("ButtonActionCategory") + rawValueLines<P>("PresetApplication");
  lumaro::test::expectMatchesGoldenFile("tests/Kestrune/remote_buttons/StoredRawValues.golden",
                                        lines);
}

TEST(ButtonAction, EveryActionHasItsOwnLocalizationKey) {
  const test::TestTextTable texts;
  std::set<std::string> keys;
  for (A action : lumaro::allCases<A>()) {
    const std::string key = localizationKey(action);
    SCOPED_TRACE(key);
    EXPECT_TRUE(key.starts_with("action.")) << lumaro::toRaw(action);
    EXPECT_TRUE(keys.insert(key).second) << "key shared by two actions";
    // A table without the key shows the key, so the name is looked up by this key.
    EXPECT_EQ(displayName(action, texts), key);
  }
}

TEST(ButtonAction, CategoriesAndRepeatByGroup) {
  struct Case {
    A action;
    C category;
    bool allowsRepeat;
  };
  // The first and last action of each group of the catalogue, and the actions placed apart.
  const Case cases[] = {
      {A::disabled, C::basicKeys, true},
      {A::commandReturn, C::basicKeys, false},
      {A::arrowUp, C::basicKeys, true},
      {A::deleteBackward, C::basicKeys, true},
      {A::showDesktop, C::systemAndMedia, true},
      {A::missionControl, C::systemAndMedia, false},
      {A::playPause, C::systemAndMedia, true},
      {A::nextCommandRight, C::systemAndMedia, false},
      {A::customShortcut, C::customShortcuts, false},
      {A::combinationAction, C::combinations, true},
      {A::focusInput, C::custom, false},
      {A::openCustomApplication, C::applications, false},
      {A::toggleLongRecording, C::systemAndMedia, false},
      {A::openCommonPhrases, C::commonPhrases, false},
      {A::openKestrune, C::applications, false},
      {A::openDimAgent, C::applications, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lumaro::toRaw(c.action));
    EXPECT_EQ(category(c.action), c.category);
    EXPECT_EQ(allowsRepeat(c.action), c.allowsRepeat);
  }
  std::set<C> used;
  for (A action : lumaro::allCases<A>()) {
    SCOPED_TRACE(lumaro::toRaw(action));
    used.insert(category(action));
    if (category(action) == C::applications) {
      EXPECT_FALSE(allowsRepeat(action)) << "opening an application never repeats";
    }
  }
  EXPECT_EQ(used.size(), lumaro::allCases<C>().size()) << "a category without actions";
}

TEST(ButtonAction, RawValuesAreTheCaseNames) {
  EXPECT_EQ(lumaro::fromRaw<A>("openKestrune"), A::openKestrune);
  EXPECT_EQ(lumaro::fromRaw<A>("open_kestrune"), std::nullopt);
  EXPECT_EQ(lumaro::toRaw(A::commandSelectAll), "commandSelectAll");
  EXPECT_EQ(*lumaro::json::decodeText<ButtonTrigger>(R"("longPress")"), ButtonTrigger::longPress);
  EXPECT_FALSE(lumaro::json::decodeText<ButtonTrigger>(R"("long_press")"));
  EXPECT_EQ(lumaro::fromRaw<C>("system_and_media"), std::nullopt);
}

TEST(PresetApplication, FifteenPresetsOpenedByTheirActions) {
  const std::pair<P, const char*> presets[] = {
      {P::kestrune, "com.fernwick.k4t4t"},
      {P::codex, "com.openai.codex"},
      {P::workBuddy, "com.tencent.workbuddy.mac"},
      {P::claude, "com.anthropic.claudefordesktop"},
      {P::cmux, "com.cmuxterm.app"},
      {P::weChat, "com.tencent.xinWeChat"},
      {P::cursor, "com.todesktop.230313mzl4w4u92"},
      {P::xcode, "com.apple.dt.Xcode"},
      {P::slack, "com.tinyspeck.slackmacgap"},
      {P::weCom, "com.tencent.WeWorkMac"},
      {P::neteaseMusic, "com.netease.163music"},
      {P::chrome, "com.google.Chrome"},
      {P::safari, "com.apple.Safari"},
      {P::zed, "dev.zed.Zed"},
      {P::dimAgent, "com.dimcode.app"},
  };
  const A openers[] = {A::openKestrune, A::openCodex,  A::openWorkBuddy,    A::openClaude,
                       A::openCmux,     A::openWeChat, A::openCursor,       A::openXcode,
                       A::openSlack,    A::openWeCom,  A::openNeteaseMusic, A::openChrome,
                       A::openSafari,   A::openZed,    A::openDimAgent};
  ASSERT_EQ(lumaro::allCases<P>().size(), std::size(presets));
  for (std::size_t i = 0; i < std::size(presets); ++i) {
    SCOPED_TRACE(presets[i].second);
    EXPECT_EQ(lumaro::allCases<P>()[i], presets[i].first);
    EXPECT_EQ(bundleIdentifier(presets[i].first), presets[i].second);
    EXPECT_EQ(presetApplication(openers[i]), presets[i].first);
  }
  int withPreset = 0;
  for (A action : lumaro::allCases<A>()) {
    withPreset += presetApplication(action) ? 1 : 0;
  }
  EXPECT_EQ(withPreset, 15);
  EXPECT_EQ(presetApplication(A::openCustomApplication), std::nullopt);
}

// The actions from disabled through focusInput, in declaration order.
std::vector<A> actionsThroughFocusInput() {
  std::vector<A> actions;
  for (A action : lumaro::allCases<A>()) {
    actions.push_back(action);
    if (action == A::focusInput) {
      break;
    }
  }
  return actions;
}

std::vector<A> concat(std::vector<A> head, std::initializer_list<A> tail) {
  head.insert(head.end(), tail);
  return head;
}

TEST(ButtonAction, PickerList) {
  const std::set<std::string> none;
  struct Case {
    const char* name;
    std::set<std::string> installed;
    A current;
    bool experiment;
    std::vector<A> expected;
  };
  const std::vector<A> base = actionsThroughFocusInput();
  ASSERT_EQ(base.size(), 53u);
  const Case cases[] = {
      {"nothing installed", none, A::disabled, false,
       concat(base, {A::openCommonPhrases, A::openCustomApplication})},
      {"current preset action stays", none, A::openSlack, false,
       concat(base, {A::openCommonPhrases, A::openSlack, A::openCustomApplication})},
      {"experiment on", none, A::disabled, true,
       concat(base, {A::toggleLongRecording, A::openCommonPhrases, A::openCustomApplication})},
      {"current long recording without the experiment", none, A::toggleLongRecording, false,
       concat(base, {A::toggleLongRecording, A::openCommonPhrases, A::openCustomApplication})},
      {"installed presets in catalogue order",
       {"com.apple.Safari", "com.fernwick.k4t4t", "com.tinyspeck.slackmacgap", "org.other"},
       A::openSafari,
       false,
       concat(base, {A::openCommonPhrases, A::openKestrune, A::openSlack, A::openSafari,
                     A::openCustomApplication})},
      {"bundle identifiers compare exactly",
       {"com.apple.safari"},
       A::disabled,
       false,
       concat(base, {A::openCommonPhrases, A::openCustomApplication})},
      {"current custom application stays last", none, A::openCustomApplication, false,
       concat(base, {A::openCommonPhrases, A::openCustomApplication})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pickerActions(c.installed, c.current, c.experiment), c.expected);
  }
  EXPECT_EQ(pickerActions(none, A::disabled, false).size(), 55u);
}

TEST(PresetApplication, InstalledBundleIdentifiersAskTheWorkspace) {
  lumaro::platform::SimWorkspace workspace;
  EXPECT_EQ(installedBundleIdentifiers(workspace), std::set<std::string>{"com.fernwick.k4t4t"});
  std::vector<std::string> asked;
  for (P preset : lumaro::allCases<P>()) {
    asked.emplace_back(bundleIdentifier(preset));
  }
  EXPECT_EQ(workspace.lookups(), asked);

  workspace.installApplication("com.apple.Safari", "/Applications/Safari.app");
  workspace.installApplication("org.unrelated", "/Applications/Other.app");
  const auto installed = installedBundleIdentifiers(workspace);
  EXPECT_EQ(installed, (std::set<std::string>{"com.fernwick.k4t4t", "com.apple.Safari"}));
  EXPECT_EQ(pickerActions(installed, A::disabled, false),
            concat(actionsThroughFocusInput(), {A::openCommonPhrases, A::openKestrune,
                                                A::openSafari, A::openCustomApplication}));
}

TEST(ButtonAction, DetailedDisplayNames) {
  const test::TestTextTable texts({
      {"shortcut.modifier.shift", "Shift"},
      {"shortcut.modifier.command", "Command"},
      {"shortcut.modifier.control", "Control"},
      {"shortcut.modifier.function", "Function"},
      {"keyboard.key.up", "Up Arrow"},
      {"keyboard.key.left", "Left Arrow"},
      {"keyboard.key.escape", "Escape"},
      {"keyboard.key.delete", "Delete"},
      {"action.show_desktop", "Show Desktop"},
      {"action.scroll_up", "Scroll Up"},
      {"action.open_safari", "Open Safari"},
  });
  struct Case {
    A action;
    const char* text;
  };
  const Case cases[] = {
      {A::commandRedo, "Shift + Command + Z"},
      {A::showDesktop, "Show Desktop"},
      {A::scrollUp, "Scroll Up"},
      {A::openSafari, "Open Safari"},
      {A::escape, "Escape"},
      {A::arrowLeft, "Left Arrow"},
      {A::missionControl, "Control + Up Arrow"},
      {A::commandNextWindow, "Command + `"},
      {A::commandDelete, "Command + Delete"},
      {A::toggleFullScreen, "Control + Command + F"},
      {A::screenshot, "Shift + Command + 3"},
      {A::contextMenu, "action.context_menu"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(lumaro::toRaw(c.action));
    EXPECT_EQ(detailedDisplayName(c.action, texts), c.text);
  }
}

}  // namespace
}  // namespace kestrune
