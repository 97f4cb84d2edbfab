#include "Kestrune/onboarding/OnboardingInputSourceSwitcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/input_sources/sim/SimInputSources.h"
#include "tests/support/RawValueTable.h"

namespace kestrune {
namespace {

using lumaro::platform::InputSourceStatus;
using lumaro::platform::SimInputSources;
using Result = OnboardingInputSourceSwitchResult;
using Tool = OnboardingVoiceTool;
using Action = SimInputSources::Action;

constexpr const char* kAbc = "com.apple.keylayout.ABC";
constexpr const char* kDoubao = "com.bytedance.inputmethod.doubaoime.pinyin";
constexpr const char* kWeType = "com.tencent.inputmethod.wetype.pinyin";

// A Mac with the ABC layout current and both input methods installed and enabled, or with
// neither installed.
struct Keyboard {
  explicit Keyboard(bool inputMethodsInstalled = true) {
    if (inputMethodsInstalled) {
      doubao = sources.install(kDoubao);
      weType = sources.install(kWeType);
    }
    sources.makeCurrent(abc);
  }

  std::vector<Action> actions() const {
    std::vector<Action> actions;
    for (const auto& request : sources.requests()) {
      actions.push_back(request.action);
    }
    return actions;
  }

  lumaro::VirtualMainQueue queue;
  SimInputSources sources{queue};
  SimInputSources::SourceHandle abc = sources.install(kAbc);
  SimInputSources::SourceHandle doubao = 0;
  SimInputSources::SourceHandle weType = 0;
  OnboardingInputSourceSwitcher switcher{sources};
};

TEST(OnboardingInputSourceSwitcher, ResultRawValues) {
  lumaro::test::expectSoundRawValueTable<Result>();
  EXPECT_EQ(lumaro::fromRaw<Result>("not_selected"), Result::notSelected);
  EXPECT_EQ(lumaro::fromRaw<Result>("notSelected"), std::nullopt);
  EXPECT_EQ(lumaro::fromRaw<Result>("notApplicable"), Result::notApplicable);
}

TEST(OnboardingInputSourceSwitcher, OnlyTheTwoInputMethodsHaveAnInputSource) {
  for (Tool tool : lumaro::allCases<Tool>()) {
    SCOPED_TRACE(lumaro::toRaw(tool));
    const bool inputMethod = tool == Tool::doubao || tool == Tool::weixin;
    EXPECT_EQ(inputSourceIdentifier(tool).has_value(), inputMethod);
  }
  EXPECT_EQ(inputSourceIdentifier(Tool::doubao), kDoubao);
  EXPECT_EQ(inputSourceIdentifier(Tool::weixin), kWeType);
}

// One switch on a fresh keyboard: the result, the source current afterwards, and what was asked
// of the system.
struct SwitchCase {
  const char* name;
  std::function<void(Keyboard&)> arrange;
  Tool tool;
  Result prepared;
  std::vector<Action> preparing;
  Result selectedIfNeeded;
  std::vector<Action> selecting;
  std::optional<std::string> currentAfterSelecting;
};

TEST(OnboardingInputSourceSwitcher, SwitchingTable) {
  const auto none = [](Keyboard&) {};
  const std::vector<SwitchCase> cases = {
      {"enabled input method",
       none,
       Tool::doubao,
       Result::selected,
       {Action::select},
       Result::selected,
       {Action::enable, Action::select},
       kDoubao},
      {"disabled input method is only enabled by the explicit switch",
       [](Keyboard& k) { k.sources.setEnabled(k.doubao, false); },
       Tool::doubao,
       Result::unavailable,
       {},
       Result::selected,
       {Action::enable, Action::select},
       kDoubao},
      {"already current touches nothing",
       [](Keyboard& k) { k.sources.makeCurrent(k.weType); },
       Tool::weixin,
       Result::selected,
       {},
       Result::selected,
       {},
       kWeType},
      {"selection refused",
       [](Keyboard& k) { k.sources.refuseSelection(k.doubao); },
       Tool::doubao,
       Result::failed,
       {Action::select},
       Result::failed,
       {Action::enable, Action::select},
       kAbc},
      {"enabling refused",
       [](Keyboard& k) {
         k.sources.setEnabled(k.doubao, false);
         k.sources.refuseEnabling(k.doubao, InputSourceStatus{-25});
       },
       Tool::doubao,
       Result::unavailable,
       {},
       Result::failed,
       {Action::enable},
       kAbc},
      {"no source list",
       [](Keyboard& k) { k.sources.failSourceList(true); },
       Tool::doubao,
       Result::unavailable,
       {},
       Result::unavailable,
       {},
       kAbc},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      Keyboard keyboard;
      c.arrange(keyboard);
      EXPECT_EQ(keyboard.switcher.prepareForVoiceSession(c.tool), c.prepared);
      EXPECT_EQ(keyboard.actions(), c.preparing);
    }
    Keyboard keyboard;
    c.arrange(keyboard);
    EXPECT_EQ(keyboard.switcher.selectIfNeeded(c.tool), c.selectedIfNeeded);
    EXPECT_EQ(keyboard.actions(), c.selecting);
    EXPECT_EQ(keyboard.sources.currentIdentifier(), c.currentAfterSelecting);
  }
}

TEST(OnboardingInputSourceSwitcher, AnInputMethodThatIsNotInstalledIsUnavailable) {
  Keyboard keyboard(false);
  EXPECT_EQ(keyboard.switcher.prepareForVoiceSession(Tool::weixin), Result::unavailable);
  EXPECT_EQ(keyboard.switcher.selectIfNeeded(Tool::weixin), Result::unavailable);
  EXPECT_FALSE(keyboard.switcher.isSelected(Tool::weixin));
  EXPECT_TRUE(keyboard.sources.requests().empty());
  EXPECT_EQ(keyboard.sources.currentIdentifier(), kAbc);
}

TEST(OnboardingInputSourceSwitcher, ToolsWithoutInputMethodAreNotApplicableWhateverIsCurrent) {
  for (Tool tool : {Tool::unselected, Tool::typeless, Tool::melra, Tool::other}) {
    SCOPED_TRACE(lumaro::toRaw(tool));
    for (bool doubaoCurrent : {false, true}) {
      Keyboard keyboard;
      if (doubaoCurrent) {
        keyboard.sources.makeCurrent(keyboard.doubao);
      }
      EXPECT_EQ(keyboard.switcher.prepareForVoiceSession(tool), Result::notApplicable);
      EXPECT_EQ(keyboard.switcher.selectIfNeeded(tool), Result::notApplicable);
      EXPECT_FALSE(keyboard.switcher.isSelected(tool));
      EXPECT_TRUE(keyboard.sources.requests().empty());
    }
  }
}

TEST(OnboardingInputSourceSwitcher, CurrentSourceAndSelection) {
  Keyboard keyboard;
  EXPECT_EQ(keyboard.switcher.currentInputSourceID(), kAbc);
  EXPECT_FALSE(keyboard.switcher.isSelected(Tool::doubao));
  keyboard.sources.makeCurrent(keyboard.doubao);
  EXPECT_TRUE(keyboard.switcher.isSelected(Tool::doubao));
  EXPECT_FALSE(keyboard.switcher.isSelected(Tool::weixin));

  keyboard.sources.makeCurrent(keyboard.sources.install(std::nullopt));
  EXPECT_EQ(keyboard.switcher.currentInputSourceID(), std::nullopt);
  EXPECT_FALSE(keyboard.switcher.isSelected(Tool::doubao));
  keyboard.sources.clearCurrent();
  EXPECT_EQ(keyboard.switcher.currentInputSourceID(), std::nullopt);
}

TEST(OnboardingInputSourceSwitcher, LookupTakesTheFirstExactMatchAndSkipsSourcesWithoutIdentifier) {
  Keyboard keyboard;
  keyboard.sources.install(std::nullopt);
  const auto disabledTwin = keyboard.sources.install(kAbc, false);
  const auto lowerCase = keyboard.sources.install("com.apple.keylayout.abc");
  // Which installed source a lookup found: select it and see what was asked.
  const auto found = [&](std::string_view identifier, bool includeAllInstalled) {
    auto source = keyboard.switcher.inputSource(identifier, includeAllInstalled);
    if (!source) {
      return std::optional<SimInputSources::SourceHandle>();
    }
    source->select();
    return std::optional(keyboard.sources.requests().back().source);
  };

  EXPECT_EQ(found(kAbc, true), keyboard.abc);
  EXPECT_EQ(found("com.apple.keylayout.abc", true), lowerCase);
  EXPECT_EQ(found("com.apple.keylayout.Abc", true), std::nullopt);
  EXPECT_EQ(found("", true), std::nullopt);
  keyboard.sources.setEnabled(keyboard.abc, false);
  EXPECT_EQ(found(kAbc, false), std::nullopt);
  EXPECT_EQ(found(kAbc, true), keyboard.abc);
  keyboard.sources.setEnabled(disabledTwin, true);
  EXPECT_EQ(found(kAbc, false), disabledTwin);
  keyboard.sources.failSourceList(true);
  EXPECT_EQ(found(kAbc, true), std::nullopt);
}

TEST(OnboardingInputSourceSwitcher, SelectingAnEnabledSourceByIdentifier) {
  Keyboard keyboard;
  keyboard.sources.makeCurrent(keyboard.doubao);
  EXPECT_EQ(keyboard.switcher.selectEnabledInputSource(kAbc), Result::selected);
  EXPECT_EQ(keyboard.sources.current(), keyboard.abc);
  keyboard.sources.setEnabled(keyboard.weType, false);
  EXPECT_EQ(keyboard.switcher.selectEnabledInputSource(kWeType), Result::unavailable);
  keyboard.sources.refuseSelection(keyboard.doubao);
  EXPECT_EQ(keyboard.switcher.selectEnabledInputSource(kDoubao), Result::failed);
  EXPECT_EQ(keyboard.sources.current(), keyboard.abc);
}

}  // namespace
}  // namespace kestrune
