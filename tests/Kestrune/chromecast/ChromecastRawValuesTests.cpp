// The raw-value tables of the Chromecast vocabulary: sound, and the stored values reviewed in
// the golden file.

#include <gtest/gtest.h>

#include "Kestrune/chromecast/ChromecastRemoteControl.h"
#include "Kestrune/chromecast/ChromecastVoiceMode.h"
#include "Kestrune/chromecast/K4T4THCIStatus.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/RawValueTable.h"

namespace kestrune {
namespace {

TEST(ChromecastRawValues, TablesAreSound) {
  lumaro::test::expectSoundRawValueTable<ChromecastRemoteControl>();
  lumaro::test::expectSoundRawValueTable<ChromecastRemoteControlPhase>();
  lumaro::test::expectSoundRawValueTable<ChromecastVoiceMode>();
  lumaro::test::expectSoundRawValueTable<K4T4THCIStatus>();
}

TEST(ChromecastRawValues, StoredRawValuesMatchTheGoldenFile) {
  using lumaro::test::rawValueLines;
  lumaro::test::expectMatchesGoldenFile(
      "tests/Kestrune/chromecast/StoredRawValues.golden",
      rawValueLines<ChromecastVoiceMode>("ChromecastVoiceMode") +
          rawValueLines<ChromecastRemoteControl>("ChromecastRemoteControl") +
          rawValueLines<ChromecastRemoteControlPhase>("ChromecastRemoteControlPhase") +
          rawValueLines<K4T4THCIStatus>("K4T4THCIStatus"));
}

}  // namespace
}  // namespace kestrune
