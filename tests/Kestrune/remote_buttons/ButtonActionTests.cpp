#include "Kestrune/remote_buttons/ButtonAction.h"

#include <gtest/gtest.h>

#include "Foundation/json/JsonText.h"
#include "Kestrune/remote_buttons/InstalledApplications.h"
#include "Platform/workspace/sim/SimWorkspace.h"
#include "tests/support/TestTextTable.h"

namespace kestrune {
namespace {

using A = ButtonAction;
using Category = ButtonActionCategory;
using P = PresetApplication;

struct ActionFacts {
  A action;
  Category category;
  bool allowsRepeat;
  const char* key;
};

// The catalogue in declaration order.
const ActionFacts kCatalogue[] = {
    {A::disabled, Category::basicKeys, true, "action.disabled"},
    {A::escape, Category::basicKeys, true, "action.escape"},
    {A::returnKey, Category::basicKeys, true, "action.return_key"},
    {A::commandReturn, Category::basicKeys, false, "action.command_return"},
    {A::shiftReturn, Category::basicKeys, false, "action.shift_return"},
    {A::commandCopy, Category::basicKeys, false, "action.command_copy"},
    {A::commandPaste, Category::basicKeys, false, "action.command_paste"},
    {A::commandClose, Category::basicKeys, false, "action.command_close"},
    {A::commandQuit, Category::basicKeys, false, "action.command_quit"},
    {A::commandCut, Category::basicKeys, false, "action.command_cut"},
    {A::commandSelectAll, Category::basicKeys, false, "action.command_select_all"},
    {A::commandUndo, Category::basicKeys, false, "action.command_undo"},
    {A::commandRedo, Category::basicKeys, false, "action.command_redo"},
    {A::commandFind, Category::basicKeys, false, "action.command_find"},
    {A::commandSave, Category::basicKeys, false, "action.command_save"},
    {A::commandDelete, Category::basicKeys, false, "action.command_delete"},
    {A::commandMinimize, Category::basicKeys, false, "action.command_minimize"},
    {A::toggleFullScreen, Category::basicKeys, false, "action.toggle_full_screen"},
    {A::commandNewTab, Category::basicKeys, false, "action.command_new_tab"},
    {A::commandPreviousTab, Category::basicKeys, false, "action.command_previous_tab"},
    {A::commandNextTab, Category::basicKeys, false, "action.command_next_tab"},
    {A::commandNextWindow, Category::basicKeys, false, "action.command_next_window"},
    {A::commandHide, Category::basicKeys, false, "action.command_hide"},
    {A::commandNew, Category::basicKeys, false, "action.command_new"},
    {A::arrowUp, Category::basicKeys, true, "action.arrow_up"},
    {A::arrowDown, Category::basicKeys, true, "action.arrow_down"},
    {A::arrowLeft, Category::basicKeys, true, "action.arrow_left"},
    {A::arrowRight, Category::basicKeys, true, "action.arrow_right"},
    {A::scrollUp, Category::basicKeys, true, "action.scroll_up"},
    {A::scrollDown, Category::basicKeys, true, "action.scroll_down"},
    {A::pageUp, Category::basicKeys, true, "action.page_up"},
    {A::pageDown, Category::basicKeys, true, "action.page_down"},
    {A::scrollToTop, Category::basicKeys, false, "action.scroll_to_top"},
    {A::scrollToBottom, Category::basicKeys, false, "action.scroll_to_bottom"},
    {A::deleteBackward, Category::basicKeys, true, "action.delete_backspace"},
    {A::showDesktop, Category::systemAndMedia, true, "action.show_desktop"},
    {A::contextMenu, Category::systemAndMedia, true, "action.context_menu"},
    {A::appSwitcher, Category::systemAndMedia, true, "action.app_switcher"},
    {A::missionControl, Category::systemAndMedia, false, "action.mission_control"},
    {A::applicationWindows, Category::systemAndMedia, false, "action.application_windows"},
    {A::spaceLeft, Category::systemAndMedia, false, "action.space_left"},
    {A::spaceRight, Category::systemAndMedia, false, "action.space_right"},
    {A::lockScreen, Category::systemAndMedia, false, "action.lock_screen"},
    {A::screenshot, Category::systemAndMedia, false, "action.screenshot"},
    {A::volumeUp, Category::systemAndMedia, true, "action.system_volume_up"},
    {A::volumeDown, Category::systemAndMedia, true, "action.system_volume_down"},
    {A::volumeMute, Category::systemAndMedia, true, "action.system_mute"},
    {A::playPause, Category::systemAndMedia, true, "action.play_pause"},
    {A::previousCommandLeft, Category::systemAndMedia, false, "action.previous_command_left"},
    {A::nextCommandRight, Category::systemAndMedia, false, "action.next_command_right"},
    {A::customShortcut, Category::customShortcuts, false, "action.custom_shortcut"},
    {A::combinationAction, Category::combinations, true, "action.combination_action"},
    {A::focusInput, Category::custom, false, "action.focus_input"},
    {A::openCustomApplication, Category::applications, false, "action.open_custom_application"},
    {A::toggleLongRecording, Category::systemAndMedia, false, "action.toggle_long_recording"},
    {A::openCommonPhrases, Category::commonPhrases, false, "action.open_common_phrases"},
    {A::openKestrune, Category::applications, false, "action.open_kestrune"},
    {A::openCodex, Category::applications, false, "action.open_codex"},
    {A::openWorkBuddy, Category::applications, false, "action.open_workbuddy"},
    {A::openClaude, Category::applications, false, "action.open_claude"},
    {A::openCmux, Category::applications, false, "action.open_cmux"},
    {A::openWeChat, Category::applications, false, "action.open_wechat"},
    {A::openCursor, Category::applications, false, "action.open_cursor"},
    {A::openXcode, Category::applications, false, "action.open_xcode"},
    {A::openSlack, Category::applications, false, "action.open_slack"},
    {A::openWeCom, Category::applications, false, "action.open_wecom"},
    {A::openNeteaseMusic, Category::applications, false, "action.open_netease_music"},
    {A::openChrome, Category::applications, false, "action.open_chrome"},
    {A::openSafari, Category::applications, false, "action.open_safari"},
    {A::openZed, Category::applications, false, "action.open_zed"},
    {A::openDimAgent, Category::applications, false, "action.open_dim_agent"},
};

TEST(ButtonAction, CatalogueOfSeventyOneActions) {
  const auto all = lumaro::allCases<A>();
  ASSERT_EQ(all.size(), std::size(kCatalogue));
  const test::TestTextTable texts;
  int repeatable = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const ActionFacts& facts = kCatalogue[i];
    SCOPED_TRACE(lumaro::toRaw(facts.action));
    EXPECT_EQ(all[i], facts.action);
    EXPECT_EQ(lumaro::fromRaw<A>(lumaro::toRaw(facts.action)), facts.action);
    EXPECT_EQ(category(facts.action), facts.category);
    EXPECT_EQ(allowsRepeat(facts.action), facts.allowsRepeat);
    EXPECT_EQ(localizationKey(facts.action), facts.key);
    EXPECT_EQ(displayName(facts.action, texts), facts.key);
    repeatable += facts.allowsRepeat ? 1 : 0;
  }
  EXPECT_EQ(repeatable, 20);
}

TEST(ButtonAction, RawValuesAreTheCaseNames) {
  EXPECT_EQ(lumaro::fromRaw<A>("openKestrune"), A::openKestrune);
  EXPECT_EQ(presetApplication(A::openKestrune), P::kestrune);
  EXPECT_EQ(lumaro::fromRaw<A>("open_kestrune"), std::nullopt);
  EXPECT_EQ(lumaro::toRaw(A::commandSelectAll), "commandSelectAll");
  auto unknown = lumaro::json::decodeText<A>(R"("open_kestrune")");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, lumaro::json::DecodeErrorKind::dataCorrupted);

  EXPECT_EQ(lumaro::allCases<ButtonTrigger>(),
            (std::array{ButtonTrigger::singleClick, ButtonTrigger::doubleClick,
                        ButtonTrigger::longPress}));
  EXPECT_EQ(*lumaro::json::decodeText<ButtonTrigger>(R"("longPress")"), ButtonTrigger::longPress);
  EXPECT_FALSE(lumaro::json::decodeText<ButtonTrigger>(R"("long_press")"));

  EXPECT_EQ(lumaro::fromRaw<Category>("systemAndMedia"), Category::systemAndMedia);
  EXPECT_EQ(lumaro::fromRaw<Category>("system_and_media"), std::nullopt);
  EXPECT_EQ(lumaro::allCases<Category>().size(), 7u);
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
