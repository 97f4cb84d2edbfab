// The Mac microphone's hot key over the simulated hot-key system: which shortcuts are refused,
// what is registered, and one press callback per hold.

#include "Kestrune/mac_microphone/MacMicrophoneShortcut.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Kestrune/keyboard/ModifierFlags.h"
#include "Platform/hot_keys/sim/SimGlobalHotKeys.h"

namespace kestrune {
namespace {

using lumaro::platform::HotKeyEvent;
using lumaro::platform::HotKeyID;
using lumaro::platform::kEventClassKeyboard;
using lumaro::platform::kEventHotKeyPressed;
using lumaro::platform::kEventHotKeyReleased;
using lumaro::platform::kEventNotHandledError;
using lumaro::platform::kHotKeyNoError;
using lumaro::platform::SimGlobalHotKeys;

constexpr std::uint16_t kShortcutKeyM = 46;
constexpr std::uint32_t kShortcutCommandShift = 0x0300;

CustomKeyboardShortcut shortcutOf(std::uint16_t keyCode, ModifierFlags flags) {
  return CustomKeyboardShortcut{keyCode, flags.rawValue, "M"};
}

const ModifierFlags kShortcutCommandShiftFlags = ModifierFlags::command |
                                                 ModifierFlags::leftCommand | ModifierFlags::shift |
                                                 ModifierFlags::leftShift;

class MacMicrophoneShortcutBench : public ::testing::Test {
 public:
  void registerCommandShiftM() {
    ASSERT_TRUE(shortcut->registerShortcut(shortcutOf(kShortcutKeyM, kShortcutCommandShiftFlags)));
  }

  lumaro::ScopedLogCapture log;
  SimGlobalHotKeys hotKeys;
  std::unique_ptr<MacMicrophoneShortcut> shortcut =
      std::make_unique<MacMicrophoneShortcut>(hotKeys);
  int presses = 0;
  lumaro::Subscription pressing = shortcut->pressed().connect([this] { ++presses; });
};

TEST_F(MacMicrophoneShortcutBench, RegistersCommandShiftLetterWithTheSystemsModifierBits) {
  registerCommandShiftM();
  EXPECT_EQ(hotKeys.registeredHotKeys(),
            (std::vector<SimGlobalHotKeys::RegisteredHotKey>{
                {kShortcutKeyM, kShortcutCommandShift, HotKeyID{0x5156484B, 1}}}));
  EXPECT_EQ(hotKeys.installedHandlerCount(), 1U);
  EXPECT_EQ(log.lines(), std::vector<std::string>{
                             "MAC MICROPHONE SHORTCUT phase=completed result=registered code=0"});

  // Every modifier maps to its own bit.
  const ModifierFlags all = ModifierFlags::command | ModifierFlags::option |
                            ModifierFlags::control | ModifierFlags::shift;
  ASSERT_TRUE(shortcut->registerShortcut(shortcutOf(kShortcutKeyM, all)));
  ASSERT_EQ(hotKeys.registeredHotKeys().size(), 1U);
  EXPECT_EQ(hotKeys.registeredHotKeys()[0].modifiers, 0x1B00U);
}

TEST_F(MacMicrophoneShortcutBench, ClearingLeavesNothingAndAnswersTrue) {
  registerCommandShiftM();
  EXPECT_TRUE(shortcut->registerShortcut(std::nullopt));
  EXPECT_TRUE(hotKeys.registeredHotKeys().empty());
  EXPECT_EQ(hotKeys.installedHandlerCount(), 0U);
  EXPECT_FALSE(shortcut->isRegistered());
}

TEST_F(MacMicrophoneShortcutBench, RefusesShortcutsThatCannotBeAGlobalHotKey) {
  struct Case {
    const char* name;
    CustomKeyboardShortcut shortcut;
  };
  const ModifierFlags command = ModifierFlags::command | ModifierFlags::leftCommand;
  const Case cases[] = {
      {"Shift and a letter",
       shortcutOf(kShortcutKeyM, ModifierFlags::shift | ModifierFlags::leftShift)},
      {"no modifier", shortcutOf(kShortcutKeyM, {})},
      {"Fn key", shortcutOf(63, command)},
      {"right Shift key", shortcutOf(60, command)},
      {"left Command key", shortcutOf(55, ModifierFlags::control)},
      {"function flag", shortcutOf(kShortcutKeyM, command | ModifierFlags::function)},
      {"key code past the keyboard", shortcutOf(128, command)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    registerCommandShiftM();
    EXPECT_FALSE(shortcut->registerShortcut(c.shortcut));
    EXPECT_TRUE(hotKeys.registeredHotKeys().empty());
    EXPECT_EQ(hotKeys.installedHandlerCount(), 0U);
  }
  // Refusals are not logged; only the registrations were.
  EXPECT_EQ(log.linesStartingWith("MAC MICROPHONE SHORTCUT").size(), std::size(cases));

  // Caps Lock is no lone modifier, and an arrow key's own function flag is not kept.
  EXPECT_TRUE(shortcut->registerShortcut(shortcutOf(57, command)));
  EXPECT_TRUE(shortcut->registerShortcut(shortcutOf(123, command | ModifierFlags::function)));
  EXPECT_EQ(hotKeys.registeredHotKeys()[0].modifiers, 0x0100U);
}

TEST_F(MacMicrophoneShortcutBench, SystemRefusalsLeaveNothingInstalled) {
  hotKeys.failNextRegistration(-9878);
  EXPECT_FALSE(shortcut->registerShortcut(shortcutOf(kShortcutKeyM, kShortcutCommandShiftFlags)));
  EXPECT_EQ(hotKeys.installedHandlerCount(), 0U);
  EXPECT_TRUE(hotKeys.registeredHotKeys().empty());
  EXPECT_EQ(log.lines().back(),
            "MAC MICROPHONE SHORTCUT phase=completed result=unavailable code=-9878");

  log.clear();
  hotKeys.failNextHandlerInstallation(-50);
  EXPECT_FALSE(shortcut->registerShortcut(shortcutOf(kShortcutKeyM, kShortcutCommandShiftFlags)));
  EXPECT_TRUE(hotKeys.registeredHotKeys().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(MacMicrophoneShortcutBench, CallsBackOncePerHold) {
  registerCommandShiftM();
  EXPECT_EQ(hotKeys.pressHotKey(kShortcutKeyM, kShortcutCommandShift), kHotKeyNoError);
  EXPECT_EQ(hotKeys.pressHotKey(kShortcutKeyM, kShortcutCommandShift), kHotKeyNoError);
  EXPECT_EQ(presses, 1);
  hotKeys.releaseHotKey(kShortcutKeyM, kShortcutCommandShift);
  hotKeys.pressHotKey(kShortcutKeyM, kShortcutCommandShift);
  EXPECT_EQ(presses, 2);
}

TEST_F(MacMicrophoneShortcutBench, KeyHeldWhileRegisteringFiresOnlyAfterARelease) {
  hotKeys.setKeyHeld(kShortcutKeyM, true);
  registerCommandShiftM();
  hotKeys.pressHotKey(kShortcutKeyM, kShortcutCommandShift);
  EXPECT_EQ(presses, 0);
  hotKeys.releaseHotKey(kShortcutKeyM, kShortcutCommandShift);
  hotKeys.pressHotKey(kShortcutKeyM, kShortcutCommandShift);
  EXPECT_EQ(presses, 1);
}

TEST_F(MacMicrophoneShortcutBench, PassesOnEventsThatAreNotItsHotKey) {
  registerCommandShiftM();
  // A handler installed earlier, by someone else, sees what the shortcut passes on.
  std::vector<int> seenByOther;
  auto other = hotKeys.installApplicationHandler(
      {{kEventClassKeyboard, kEventHotKeyPressed}}, [&](const HotKeyEvent& event) {
        seenByOther.push_back(event.hotKeyID ? static_cast<int>(event.hotKeyID->id) : -1);
        return kHotKeyNoError;
      });
  ASSERT_TRUE(other);
  // The shortcut's handler is not the newest any more: make it so again.
  registerCommandShiftM();
  const HotKeyEvent press{{kEventClassKeyboard, kEventHotKeyPressed}, HotKeyID{0x5156484B, 1}};
  const HotKeyEvent otherID{{kEventClassKeyboard, kEventHotKeyPressed}, HotKeyID{0x5156484B, 2}};
  const HotKeyEvent otherSignature{{kEventClassKeyboard, kEventHotKeyPressed},
                                   HotKeyID{0x41424344, 1}};
  const HotKeyEvent unreadable{{kEventClassKeyboard, kEventHotKeyPressed}, std::nullopt};
  for (const auto& event : {otherID, otherSignature, unreadable}) {
    EXPECT_EQ(shortcut->handle(event), kEventNotHandledError);
    hotKeys.sendEvent(event);
  }
  EXPECT_EQ(seenByOther, (std::vector<int>{2, 1, -1}));
  EXPECT_EQ(presses, 0);
  hotKeys.sendEvent(press);
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(seenByOther.size(), 3U);
}

TEST_F(MacMicrophoneShortcutBench, ReleaseRemovesEverythingAndAStaleHandlerPassesEvents) {
  registerCommandShiftM();
  shortcut.reset();
  EXPECT_TRUE(hotKeys.registeredHotKeys().empty());
  EXPECT_EQ(hotKeys.installedHandlerCount(), 0U);
  EXPECT_EQ(hotKeys.sendEvent(HotKeyEvent{{kEventClassKeyboard, kEventHotKeyPressed},
                                          MacMicrophoneShortcut::kHotKeyID}),
            kEventNotHandledError);
  EXPECT_EQ(presses, 0);
}

TEST_F(MacMicrophoneShortcutBench, AShortcutEndedByANewerHandlerDuringAnEventIsNotAsked) {
  registerCommandShiftM();
  // Newer than the shortcut's handler, so asked first: it ends the shortcut and passes the event.
  auto newer = hotKeys.installApplicationHandler({{kEventClassKeyboard, kEventHotKeyPressed}},
                                                 [this](const HotKeyEvent&) {
                                                   shortcut.reset();
                                                   return kEventNotHandledError;
                                                 });
  ASSERT_TRUE(newer);
  EXPECT_EQ(hotKeys.pressHotKey(kShortcutKeyM, kShortcutCommandShift), kEventNotHandledError);
  EXPECT_EQ(presses, 0);
}

}  // namespace
}  // namespace kestrune
