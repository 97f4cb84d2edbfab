#include "Kestrune/chromecast/ChromecastVoiceMode.h"

#include <gtest/gtest.h>

#include "tests/support/GoldenFile.h"
#include "tests/support/RawValueTable.h"

namespace kestrune {
namespace {

TEST(ChromecastVoiceMode, RawValueTableIsSound) {
  lumaro::test::expectSoundRawValueTable<ChromecastVoiceMode>();
}

TEST(ChromecastVoiceMode, StoredRawValuesMatchTheGoldenFile) {
  lumaro::test::expectMatchesGoldenFile(
      "tests/Kestrune/chromecast/StoredRawValues.golden",
      lumaro::test::rawValueLines<ChromecastVoiceMode>("ChromecastVoiceMode"));
}

}  // namespace
}  // namespace kestrune
