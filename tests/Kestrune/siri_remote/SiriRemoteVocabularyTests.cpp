// The Siri Remote identity as a map key, its declared capabilities as a plain set of bits, the
// feature's records and its empty slots.

#include <gtest/gtest.h>

#include <functional>
#include <unordered_map>

#include "Foundation/Log.h"
#include "Kestrune/siri_remote/SiriRemoteControl.h"
#include "Kestrune/siri_remote/SiriRemoteDeclaredCapabilities.h"
#include "Kestrune/siri_remote/SiriRemoteDeviceIdentity.h"
#include "Kestrune/siri_remote/SiriRemoteFeatureIntegration.h"
#include "tests/support/RawValueTable.h"

namespace kestrune {
namespace {

TEST(SiriRemoteDeviceIdentity, KeysByBothStringsInOrder) {
  const SiriRemoteDeviceIdentity remote{"hid", "token-1"};
  const SiriRemoteDeviceIdentity swapped{"token-1", "hid"};
  const SiriRemoteDeviceIdentity otherToken{"hid", "token-2"};
  const std::hash<SiriRemoteDeviceIdentity> hash;
  EXPECT_EQ(remote, (SiriRemoteDeviceIdentity{"hid", "token-1"}));
  EXPECT_EQ(hash(remote), hash(SiriRemoteDeviceIdentity{"hid", "token-1"}));
  EXPECT_NE(remote, swapped);
  EXPECT_NE(hash(remote), hash(swapped));
  EXPECT_NE(remote, otherToken);
  EXPECT_LT(remote, otherToken);
  std::unordered_map<SiriRemoteDeviceIdentity, int> profiles{{remote, 1}, {swapped, 2}};
  profiles[SiriRemoteDeviceIdentity{"hid", "token-1"}] = 3;
  EXPECT_EQ(profiles.size(), 2U);
  EXPECT_EQ(profiles.at(remote), 3);
}

TEST(SiriRemoteDeclaredCapabilities, EmptyUntilABitIsDeclared) {
  using C = SiriRemoteDeclaredCapabilities;
  EXPECT_TRUE(C().isEmpty());
  const C declared(6);
  EXPECT_FALSE(declared.isEmpty());
  EXPECT_TRUE(declared.contains(C(2)));
  EXPECT_FALSE(C(1).contains(C(2)));
}

TEST(SiriRemoteControl, LooksControlsUpByRawValueOnly) {
  lumaro::test::expectSoundRawValueTable<SiriRemoteControl>();
  lumaro::test::expectSoundRawValueTable<SiriRemoteControlPhase>();
  lumaro::test::expectSoundRawValueTable<SiriRemotePowerSnapshot::Availability>();
  EXPECT_EQ(lumaro::allCases<SiriRemoteControl>().size(), 13U);
  EXPECT_EQ(lumaro::fromRaw<SiriRemoteControl>("play_pause"), SiriRemoteControl::playPause);
  EXPECT_EQ(lumaro::fromRaw<SiriRemoteControl>("playPause"), std::nullopt);
}

TEST(SiriRemoteRecords, OptionalAndVariantFieldsTellAbsentFromZero) {
  const SiriRemoteDeviceIdentity remote{"hid", "token-1"};
  const SiriRemoteControlEvent absentReason{remote, SiriRemoteControl::back,
                                            SiriRemoteControlPhase::cancelled, 4, std::nullopt};
  SiriRemoteControlEvent emptyReason = absentReason;
  emptyReason.cancellationReason = "";
  EXPECT_NE(absentReason, emptyReason);

  const SiriRemoteTouchFeedbackKind scrolled = SiriRemoteScrolled{3, 1};
  EXPECT_EQ(scrolled, SiriRemoteTouchFeedbackKind(SiriRemoteScrolled{3, 1}));
  EXPECT_NE(scrolled, SiriRemoteTouchFeedbackKind(SiriRemotePointerMoved{3, 1, 0}));
  EXPECT_EQ(SiriRemoteTouchFeedbackKind(SiriRemoteClicked{}),
            SiriRemoteTouchFeedbackKind(SiriRemoteClicked{}));

  SiriRemotePowerSnapshot unknownLevel{remote,
                                       XiaomiRemoteModel::appleSiriRemoteA2540,
                                       std::nullopt,
                                       RemotePowerState::onBattery,
                                       lumaro::MonotonicTime(),
                                       SiriRemotePowerSnapshot::Availability::stale,
                                       "hid"};
  SiriRemotePowerSnapshot empty = unknownLevel;
  empty.level = 0;
  EXPECT_NE(unknownLevel, empty);
}

TEST(SiriRemoteFeatureIntegration, StartsWithEverySlotEmpty) {
  std::vector<std::string> lines;
  const lumaro::LineLogger logger = [&lines](std::string line) { lines.push_back(line); };
  const SiriRemoteFeatureIntegration feature(logger);
  EXPECT_FALSE(feature.prepareNativeInput);
  EXPECT_FALSE(feature.restoreNativeInput);
  EXPECT_FALSE(feature.onConnection);
  EXPECT_FALSE(feature.onDeclaredCapabilitiesChange);
  EXPECT_FALSE(feature.onControlEvent);
  EXPECT_FALSE(feature.onSamples);
  EXPECT_FALSE(feature.onStatus);
  EXPECT_FALSE(feature.onPowerSnapshot);
  EXPECT_FALSE(feature.onTouchFeedback);
  EXPECT_FALSE(feature.onContextualScroll);
  EXPECT_FALSE(feature.onCenterTapConfirmation);
  EXPECT_TRUE(lines.empty());
}

}  // namespace
}  // namespace kestrune
