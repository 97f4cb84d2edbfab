#include "Kestrune/voice_session/VoiceKeyMode.h"

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(VoiceKeyMode, FnIsTheDefaultAndTextMustMatchExactly) {
  EXPECT_EQ(VoiceKeyMode{}, VoiceKeyMode::function);
  EXPECT_EQ(lumaro::fromRaw<VoiceKeyMode>("right_option"), VoiceKeyMode::rightOption);
  for (const char* text : {"Fn", "fn ", "", "rightOption", "function"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(lumaro::fromRaw<VoiceKeyMode>(text), std::nullopt);
  }
}

// The voice key as it is posted: the key code, and the flags of the pressed key written as the
// platform's numbers (modifier flag plus the side's device bit).
TEST(VoiceKeyMode, PostsItsKeyWithTheFlagsOfThePressedKey) {
  struct Case {
    VoiceKeyMode mode;
    std::uint16_t keyCode;
    std::uint64_t flags;
  };
  const Case cases[] = {
      {VoiceKeyMode::function, 63, 0x800000},     {VoiceKeyMode::leftCommand, 55, 0x100008},
      {VoiceKeyMode::rightCommand, 54, 0x100010}, {VoiceKeyMode::leftOption, 58, 0x80020},
      {VoiceKeyMode::rightOption, 61, 0x80040},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(lumaro::toRaw(c.mode));
    EXPECT_EQ(keyCode(c.mode), c.keyCode);
    EXPECT_EQ(pressedFlags(c.mode).rawValue, c.flags);
  }
  const auto mode = lumaro::fromRaw<VoiceKeyMode>("right_option");
  ASSERT_TRUE(mode);
  EXPECT_EQ(keyCode(*mode), 61);
  EXPECT_EQ(pressedFlags(*mode).rawValue, 0x80040u);
}

TEST(VoiceKeyMode, LocalizationKeyEndsInTheRawValue) {
  EXPECT_EQ(localizationKey(VoiceKeyMode::function), "connection.voice_key.mode.fn");
  EXPECT_EQ(localizationKey(VoiceKeyMode::leftOption), "connection.voice_key.mode.left_option");
}

}  // namespace
}  // namespace kestrune
