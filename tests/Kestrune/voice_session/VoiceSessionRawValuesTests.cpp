// The raw-value tables of the voice session's stored and logged enumerations, and one reviewed
// golden file of their values.

#include <gtest/gtest.h>

#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/RawValueTable.h"

namespace kestrune {
namespace {

TEST(VoiceSessionRawValues, TablesAreSound) {
  lumaro::test::expectSoundRawValueTable<VoiceKeyMode>();
}

TEST(VoiceSessionRawValues, MatchTheGoldenFile) {
  lumaro::test::expectMatchesGoldenFile("tests/Kestrune/voice_session/StoredRawValues.golden",
                                        lumaro::test::rawValueLines<VoiceKeyMode>("VoiceKeyMode"));
}

}  // namespace
}  // namespace kestrune
