// The Siri Remote identity as a map key, its declared capabilities as a plain set of bits, the
// feature's records, its signals and the questions it puts to its listener.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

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

// Answers as it is told and keeps the questions it was put, in order.
class RecordingSiriRemoteListener final : public SiriRemoteFeatureListener {
 public:
  bool prepareNativeInput(const std::vector<std::uint64_t>& identifiers) override {
    questions.push_back("prepare " + std::to_string(identifiers.size()));
    return answer;
  }
  void restoreNativeInput() override { questions.emplace_back("restore"); }
  bool onContextualScroll(double delta) override {
    questions.push_back("scroll " + std::to_string(static_cast<int>(delta)));
    return answer;
  }
  bool onCenterTapConfirmation(const SiriRemoteDeviceIdentity& device) override {
    questions.push_back("centre tap " + device.instanceToken);
    return answer;
  }

  bool answer = true;
  std::vector<std::string> questions;
};

TEST(SiriRemoteFeatureIntegration, StartsWithNoSubscriberAndWritesNoLine) {
  lumaro::ScopedLogCapture log;
  RecordingSiriRemoteListener listener;
  SiriRemoteFeatureIntegration feature(listener);
  EXPECT_EQ(feature.onConnection().subscriberCount(), 0U);
  EXPECT_EQ(feature.onDeclaredCapabilitiesChange().subscriberCount(), 0U);
  EXPECT_EQ(feature.onControlEvent().subscriberCount(), 0U);
  EXPECT_EQ(feature.onSamples().subscriberCount(), 0U);
  EXPECT_EQ(feature.onStatus().subscriberCount(), 0U);
  EXPECT_EQ(feature.onPowerSnapshot().subscriberCount(), 0U);
  EXPECT_EQ(feature.onTouchFeedback().subscriberCount(), 0U);
  EXPECT_TRUE(listener.questions.empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST(SiriRemoteFeatureIntegration, PutsEachQuestionToItsListenerAndReturnsTheAnswer) {
  RecordingSiriRemoteListener listener;
  SiriRemoteFeatureIntegration feature(listener);
  EXPECT_TRUE(feature.prepareNativeInput({7, 9}));
  feature.restoreNativeInput();
  listener.answer = false;
  EXPECT_FALSE(feature.onContextualScroll(-3));
  EXPECT_FALSE(feature.onCenterTapConfirmation(SiriRemoteDeviceIdentity{"hid", "token-1"}));
  EXPECT_EQ(listener.questions,
            (std::vector<std::string>{"prepare 2", "restore", "scroll -3", "centre tap token-1"}));
}

TEST(SiriRemoteFeatureIntegration, TheApplicationsListenerDeclinesEveryQuestion) {
  SiriRemoteFeatureIntegration feature(decliningSiriRemoteFeatureListener());
  EXPECT_FALSE(feature.prepareNativeInput({1}));
  feature.restoreNativeInput();
  EXPECT_FALSE(feature.onContextualScroll(2));
  EXPECT_FALSE(feature.onCenterTapConfirmation(SiriRemoteDeviceIdentity{"hid", "token-1"}));
}

}  // namespace
}  // namespace kestrune
