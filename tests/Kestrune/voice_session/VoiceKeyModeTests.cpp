#include "Kestrune/voice_session/VoiceKeyMode.h"

#include <gtest/gtest.h>

#include "tests/support/GoldenFile.h"
#include "tests/support/RawValueTable.h"

namespace kestrune {
namespace {

TEST(VoiceKeyMode, RawValueTableIsSound) {
  lumaro::test::expectSoundRawValueTable<VoiceKeyMode>();
}

TEST(VoiceKeyMode, StoredRawValuesMatchTheGoldenFile) {
  lumaro::test::expectMatchesGoldenFile("tests/Kestrune/voice_session/StoredRawValues.golden",
                                        lumaro::test::rawValueLines<VoiceKeyMode>("VoiceKeyMode"));
}

TEST(VoiceKeyMode, FnIsTheDefaultAndTextMustMatchExactly) {
  EXPECT_EQ(VoiceKeyMode{}, VoiceKeyMode::function);
  EXPECT_EQ(lumaro::fromRaw<VoiceKeyMode>("right_option"), VoiceKeyMode::rightOption);
  for (const char* text : {"Fn", "fn ", "", "rightOption", "function"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(lumaro::fromRaw<VoiceKeyMode>(text), std::nullopt);
  }
}

}  // namespace
}  // namespace kestrune
