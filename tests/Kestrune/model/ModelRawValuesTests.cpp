// The raw-value tables of the coordinator's vocabulary: sound, and reviewed in the golden file.

#include <gtest/gtest.h>

#include "Kestrune/model/MobileVoiceLifecycleState.h"
#include "Kestrune/model/RemoteDeviceNameRefreshReason.h"
#include "Kestrune/model/VoiceSessionWarningLevel.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/RawValueTable.h"

namespace kestrune {
namespace {

TEST(ModelRawValues, TablesAreSound) {
  lumaro::test::expectSoundRawValueTable<MobileVoiceSource>();
  lumaro::test::expectSoundRawValueTable<VoiceSessionWarningLevel>();
  lumaro::test::expectSoundRawValueTable<RemoteDeviceNameRefreshReason>();
}

TEST(ModelRawValues, StoredRawValuesMatchTheGoldenFile) {
  using lumaro::test::rawValueLines;
  lumaro::test::expectMatchesGoldenFile(
      "tests/Kestrune/model/StoredRawValues.golden",
      rawValueLines<MobileVoiceSource>("MobileVoiceSource") +
          rawValueLines<VoiceSessionWarningLevel>("VoiceSessionWarningLevel"));
}

TEST(ModelRawValues, AbsentSourceAndWarningOrder) {
  EXPECT_EQ(logToken(std::nullopt), "none");
  EXPECT_EQ(logToken(MobileVoiceSource::nearbyPhone), "iphone");
  EXPECT_EQ(lumaro::fromRaw<MobileVoiceSource>("none"), std::nullopt);
  using L = VoiceSessionWarningLevel;
  EXPECT_LT(L::none, L::warning);
  EXPECT_LT(L::warning, L::critical);
  EXPECT_EQ(lumaro::fromRaw<L>("severe"), std::nullopt);
}

}  // namespace
}  // namespace kestrune
