// The raw-value tables of the voice session's stored and logged enumerations, and one reviewed
// golden file of their values.

#include <gtest/gtest.h>

#include "Kestrune/voice_session/VoiceFnTapSession.h"
#include "Kestrune/voice_session/VoiceInputDestinationWait.h"
#include "Kestrune/voice_session/VoiceKeyMode.h"
#include "Kestrune/voice_session/VoiceTargetActivityMonitor.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/RawValueTable.h"

namespace kestrune {
namespace {

TEST(VoiceSessionRawValues, TablesAreSound) {
  lumaro::test::expectSoundRawValueTable<VoiceKeyMode>();
  lumaro::test::expectSoundRawValueTable<VoiceInputDestinationCancellation>();
  lumaro::test::expectSoundRawValueTable<VoiceTargetActivityInterruption>();
  lumaro::test::expectSoundRawValueTable<VoiceFnTapFailure>();
}

TEST(VoiceSessionRawValues, MatchTheGoldenFile) {
  lumaro::test::expectMatchesGoldenFile(
      "tests/Kestrune/voice_session/StoredRawValues.golden",
      lumaro::test::rawValueLines<VoiceKeyMode>("VoiceKeyMode") +
          lumaro::test::rawValueLines<VoiceInputDestinationCancellation>(
              "VoiceInputDestinationCancellation") +
          lumaro::test::rawValueLines<VoiceTargetActivityInterruption>(
              "VoiceTargetActivityInterruption") +
          lumaro::test::rawValueLines<VoiceFnTapFailure>("VoiceFnTapFailure"));
}

TEST(VoiceSessionRawValues, TextThatIsNoRawValueMakesNoCancellation) {
  EXPECT_EQ(lumaro::fromRaw<VoiceInputDestinationCancellation>("timed_out"),
            VoiceInputDestinationCancellation::timedOut);
  for (const char* text : {"timedOut", "Timed_out", "cancelled", ""}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(lumaro::fromRaw<VoiceInputDestinationCancellation>(text), std::nullopt);
  }
}

}  // namespace
}  // namespace kestrune
