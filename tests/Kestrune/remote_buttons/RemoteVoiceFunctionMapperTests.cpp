#include "Kestrune/remote_buttons/RemoteVoiceFunctionMapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "tests/Kestrune/remote_buttons/HIDKeyMappingFixtures.h"

namespace kestrune::test {
namespace {

using Writes = std::vector<MappingWrite>;
using Lines = std::vector<std::string>;

constexpr std::uint64_t kVoiceKey = RemoteVoiceFunctionMapper::kVoiceKeyUsage;
constexpr std::uint64_t kFnKey = RemoteVoiceFunctionMapper::kFnUsage;
constexpr std::uint64_t kPower = RemoteVoiceFunctionMapper::kPowerKeyUsage;
constexpr std::uint64_t kF20 = RemoteVoiceFunctionMapper::kF20Usage;
constexpr std::int64_t kLocation = 0x3A000001;

std::string applyLine(std::string_view flags, int matched, int applied, int operation,
                      std::string_view readback, int verified, std::string_view result) {
  return "VOICE FN MAPPING " + std::string(flags) + " matched=" + std::to_string(matched) +
         " applied=" + std::to_string(applied) + " operation_id=" + std::to_string(operation) +
         " voice_readback=" + std::string(readback) +
         " voice_readback_verified_services=" + std::to_string(verified) +
         " voice_readback_source=f5 native_delivery=unknown phase=completed result=" +
         std::string(result);
}

std::string restoreLine(int restored, int operation) {
  return "VOICE FN MAPPING restored=" + std::to_string(restored) +
         " operation_id=" + std::to_string(operation) +
         " phase=completed result=restore_writes_observed native_delivery=unknown";
}

class RemoteVoiceFunctionMapperTest : public ::testing::Test {
 protected:
  RemoteVoiceFunctionMapper& mapper() { return mapper_; }
  int providerCalls() const { return providerCalls_; }

  SimRemote remote;
  lumaro::ScopedLogCapture log;

 private:
  int providerCalls_ = 0;
  RemoteVoiceFunctionMapper mapper_{[this] {
    ++providerCalls_;
    return RemoteVoiceFunctionMapper::xiaomiServiceProvider(remote.hid)();
  }};
};

TEST_F(RemoteVoiceFunctionMapperTest, VoiceKeyBecomesFnOnServicesWithoutMappingAndIsRestored) {
  Service first = remote.addXiaomiService(0x1001, kLocation);
  Service second = remote.addXiaomiService(0x1002, kLocation);

  EXPECT_TRUE(mapper().apply(false, false, true));
  EXPECT_EQ(remote.writes(),
            (Writes{{first, {{kVoiceKey, kFnKey}}, true}, {second, {{kVoiceKey, kFnKey}}, true}}));
  EXPECT_EQ(mapper().voiceMappingReadbackMatched(), true);
  EXPECT_FALSE(mapper().isVoiceKeyNeutralized());
  EXPECT_EQ(mapper().matchedServiceCount(), 2);
  EXPECT_EQ(log.lines(), (Lines{applyLine("applied=true neutralized=false power_suppressed=false "
                                          "suppression_scope=none",
                                          2, 2, 1, "matched", 2, "write_observed")}));

  remote.hid.clearWrites();
  log.clear();
  mapper().restore();
  EXPECT_EQ(remote.writes(), (Writes{{first, {}, true}, {second, {}, true}}));
  EXPECT_EQ(log.lines(), (Lines{restoreLine(2, 1)}));
  EXPECT_FALSE(mapper().isApplied());
  EXPECT_EQ(mapper().voiceMappingReadbackMatched(), std::nullopt);

  // Everything was put back: a second restore touches nothing.
  remote.hid.clearWrites();
  log.clear();
  mapper().restore();
  EXPECT_TRUE(remote.writes().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RemoteVoiceFunctionMapperTest, OtherEntriesStayAndTheOwnVoiceEntryComesBack) {
  // Only the first of several voice-key entries is remembered; every one of them is replaced.
  Service service = remote.addXiaomiService(
      0x1001, kLocation,
      Mappings{{usage(0x04), usage(0x05)}, {kVoiceKey, usage(0x3A)}, {kVoiceKey, usage(0x3B)}});
  ASSERT_TRUE(mapper().apply(false, false, true));
  EXPECT_EQ(remote.held(service), (Mappings{{usage(0x04), usage(0x05)}, {kVoiceKey, kFnKey}}));

  remote.hid.clearWrites();
  mapper().restore();
  EXPECT_EQ(remote.writes(),
            (Writes{{service, {{usage(0x04), usage(0x05)}, {kVoiceKey, usage(0x3A)}}, true}}));
}

TEST_F(RemoteVoiceFunctionMapperTest, PowerKeySuppressionPerLocation) {
  Service first = remote.addXiaomiService(0x1001, kLocation, Mappings{{kPower, kF20}});
  Service second = remote.addXiaomiService(0x1002, kLocation);
  // A lone service of another location that refuses keeps that location unsuppressed.
  Service elsewhere = remote.addXiaomiService(0x1003, 0x3B000001);
  remote.hid.refuseWrites(elsewhere);

  EXPECT_TRUE(mapper().apply(true, false, false));
  EXPECT_EQ(remote.writes(), (Writes{{first, {{kVoiceKey, kFnKey}, {kPower, kF20}}, true},
                                     {second, {{kVoiceKey, kFnKey}, {kPower, kF20}}, true},
                                     {elsewhere, {{kVoiceKey, kFnKey}, {kPower, kF20}}, false}}));
  EXPECT_TRUE(mapper().isPowerKeySuppressed());
  EXPECT_EQ(mapper().powerSuppressedLocationIDs(), (std::set<std::uint32_t>{kLocation}));
  EXPECT_EQ(log.lines(), (Lines{applyLine("applied=true neutralized=false power_suppressed=true "
                                          "suppression_scope=locations=1",
                                          3, 2, 1, "mismatch", 2, "write_observed")}));

  // The F20 entry found was not the service's own: lifting suppression leaves no power entry.
  remote.hid.clearWrites();
  EXPECT_TRUE(mapper().apply(false, false, false));
  EXPECT_EQ(remote.held(first), (Mappings{{kVoiceKey, kFnKey}}));
  EXPECT_FALSE(mapper().isPowerKeySuppressed());
  EXPECT_EQ(mapper().powerSuppressedLocationIDs(), std::nullopt);
}

TEST_F(RemoteVoiceFunctionMapperTest, RememberedPowerEntryIsWrittenAgainWhenNotSuppressing) {
  Service service = remote.addXiaomiService(0x1001, kLocation, Mappings{{kPower, usage(0x04)}});
  ASSERT_TRUE(mapper().apply(true, false, false));
  EXPECT_EQ(remote.held(service), (Mappings{{kVoiceKey, kFnKey}, {kPower, kF20}}));
  ASSERT_TRUE(mapper().apply(false, false, false));
  EXPECT_EQ(remote.held(service), (Mappings{{kVoiceKey, kFnKey}, {kPower, usage(0x04)}}));
  mapper().restore();
  EXPECT_EQ(remote.held(service), (Mappings{{kPower, usage(0x04)}}));
}

TEST_F(RemoteVoiceFunctionMapperTest, PreservingThePowerKeyLeavesItsEntriesAlone) {
  Service service = remote.addXiaomiService(
      0x1001, kLocation, Mappings{{kPower, usage(0x04)}, {kVoiceKey, usage(0x3A)}});
  // Suppression asked while preserving: nothing of the power key is written, yet the state
  // reports the suppression the caller asked for.
  ASSERT_TRUE(mapper().apply(true, false, true));
  EXPECT_EQ(remote.held(service), (Mappings{{kPower, usage(0x04)}, {kVoiceKey, kFnKey}}));
  EXPECT_TRUE(mapper().isPowerKeySuppressed());
  remote.hold(service, {{kVoiceKey, kFnKey}, {kPower, usage(0x07)}});
  mapper().restore();
  EXPECT_EQ(remote.held(service), (Mappings{{kPower, usage(0x07)}, {kVoiceKey, usage(0x3A)}}));
}

TEST_F(RemoteVoiceFunctionMapperTest, NeutralisingRollsBackWhenTheSecondServiceRefuses) {
  Service first = remote.addXiaomiService(0x1001, kLocation, Mappings{{kVoiceKey, usage(0x3A)}});
  Service second = remote.addXiaomiService(0x1002, kLocation);
  remote.hid.refuseWrites(second);

  EXPECT_FALSE(mapper().apply(false, true, true));
  EXPECT_EQ(remote.writes(), (Writes{{first, {{kVoiceKey, 0}}, true},
                                     {second, {{kVoiceKey, 0}}, false},
                                     {first, {{kVoiceKey, usage(0x3A)}}, true}}));
  EXPECT_EQ(log.lines(),
            (Lines{"VOICE FN MAPPING rollback matched=2 applied=1 restored=1 operation_id=1 "
                   "phase=completed result=rollback_writes_observed voice_readback=unknown "
                   "native_delivery=unknown"}));
  EXPECT_FALSE(mapper().isVoiceKeyNeutralized());
  EXPECT_FALSE(mapper().isApplied());
  EXPECT_EQ(mapper().matchedServiceCount(), 2);

  // What this call remembered is forgotten: restore has nothing to do.
  remote.hid.clearWrites();
  log.clear();
  mapper().restore();
  EXPECT_TRUE(remote.writes().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RemoteVoiceFunctionMapperTest, RollbackKeepsEarlierEntriesAndThoseItCouldNotWrite) {
  Service first = remote.addXiaomiService(0x1001, kLocation, Mappings{{kVoiceKey, usage(0x3A)}});
  ASSERT_TRUE(mapper().apply(false, false, true));  // remembers the first service
  Service second = remote.addXiaomiService(0x1002, kLocation, Mappings{{kVoiceKey, usage(0x3B)}});
  Service third = remote.addXiaomiService(0x1003, kLocation);
  remote.hid.refuseWritesAfter(second, 1);  // accepts neutralising, refuses the rollback
  remote.hid.refuseWrites(third);

  log.clear();
  EXPECT_FALSE(mapper().apply(false, true, true));
  EXPECT_EQ(log.lines(),
            (Lines{"VOICE FN MAPPING rollback matched=3 applied=2 restored=1 operation_id=2 "
                   "phase=completed result=rollback_writes_observed voice_readback=unknown "
                   "native_delivery=unknown"}));
  EXPECT_EQ(remote.held(first), (Mappings{{kVoiceKey, kFnKey}}));
  EXPECT_EQ(remote.held(second), (Mappings{{kVoiceKey, 0}}));

  remote.hid.acceptWrites(second);
  remote.hid.clearWrites();
  mapper().restore();
  EXPECT_EQ(remote.writes(), (Writes{{first, {{kVoiceKey, usage(0x3A)}}, true},
                                     {second, {{kVoiceKey, usage(0x3B)}}, true}}));
}

TEST_F(RemoteVoiceFunctionMapperTest, NeutralisingAServiceWithoutIdentifierUndoesTheCall) {
  Service first = remote.addXiaomiService(0x1001, kLocation);
  remote.addXiaomiService(std::nullopt, kLocation);
  EXPECT_FALSE(mapper().apply(false, true, true));
  EXPECT_EQ(remote.writes(), (Writes{{first, {{kVoiceKey, 0}}, true}, {first, {}, true}}));
  EXPECT_EQ(log.lines(),
            (Lines{"VOICE FN MAPPING rollback matched=2 applied=1 restored=1 operation_id=1 "
                   "phase=completed result=rollback_writes_observed voice_readback=unknown "
                   "native_delivery=unknown"}));
}

TEST_F(RemoteVoiceFunctionMapperTest, WithoutNeutralisingShortfallsAreSkipped) {
  Service first = remote.addXiaomiService(0x1001, kLocation);
  remote.addXiaomiService(std::nullopt, kLocation);
  Service refusing = remote.addXiaomiService(0x1003, kLocation);
  remote.hid.refuseWrites(refusing);

  EXPECT_TRUE(mapper().apply(false, false, true));
  EXPECT_EQ(remote.held(first), (Mappings{{kVoiceKey, kFnKey}}));
  EXPECT_EQ(mapper().voiceMappingReadbackMatched(), false);
  EXPECT_EQ(log.lines(), (Lines{applyLine("applied=true neutralized=false power_suppressed=false "
                                          "suppression_scope=none",
                                          3, 1, 1, "mismatch", 1, "write_observed")}));

  remote.hid.refuseWrites(first);
  log.clear();
  EXPECT_FALSE(mapper().apply(false, false, true));
  EXPECT_EQ(log.lines(), (Lines{applyLine("applied=false neutralized=false power_suppressed=false "
                                          "suppression_scope=none",
                                          3, 0, 2, "mismatch", 0, "write_failed")}));
}

TEST_F(RemoteVoiceFunctionMapperTest, DifferentReadBackLowersOnlyTheVerifiedCount) {
  Service first = remote.addXiaomiService(0x1001, kLocation);
  Service second = remote.addXiaomiService(0x1002, kLocation);
  // The system keeps the write but drops the voice-key entry.
  remote.hid.transformWrites(second, [](const lumaro::platform::PropertyList&) {
    return userKeyMappingValue({{usage(0x04), usage(0x05)}});
  });

  EXPECT_TRUE(mapper().apply(false, true, true));
  EXPECT_TRUE(mapper().isVoiceKeyNeutralized());
  EXPECT_EQ(remote.writes(),
            (Writes{{first, {{kVoiceKey, 0}}, true}, {second, {{kVoiceKey, 0}}, true}}));
  EXPECT_EQ(log.lines(), (Lines{applyLine("applied=true neutralized=true power_suppressed=false "
                                          "suppression_scope=none",
                                          2, 2, 1, "mismatch", 1, "write_observed")}));
}

TEST_F(RemoteVoiceFunctionMapperTest, LaterCallsNeverReplaceRememberedEntries) {
  Service service = remote.addXiaomiService(0x1001, kLocation, Mappings{{kVoiceKey, usage(0x3A)}});
  ASSERT_TRUE(mapper().apply(false, false, true));
  ASSERT_TRUE(mapper().apply(false, true, true));
  ASSERT_TRUE(mapper().apply(false, false, true));
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(lines[i].find(" operation_id=" + std::to_string(i + 1) + " "), std::string::npos);
  }
  mapper().restore();
  EXPECT_EQ(remote.held(service), (Mappings{{kVoiceKey, usage(0x3A)}}));
  EXPECT_EQ(log.lines().back(), restoreLine(1, 3));
}

TEST_F(RemoteVoiceFunctionMapperTest, NoServiceKeepsWhatIsRemembered) {
  Service service = remote.addXiaomiService(0x1001, kLocation, Mappings{{kVoiceKey, usage(0x3A)}});
  ASSERT_TRUE(mapper().apply(false, false, true));
  remote.hid.removeService(service);

  log.clear();
  EXPECT_FALSE(mapper().apply(false, false, true));
  EXPECT_EQ(mapper().matchedServiceCount(), 0);
  EXPECT_EQ(log.lines(),
            (Lines{"VOICE FN MAPPING applied=false neutralized=false power_suppressed=false "
                   "matched=0 operation_id=2 phase=completed result=no_service "
                   "voice_readback=unknown native_delivery=unknown"}));

  Service reconnected = remote.addXiaomiService(0x1001, kLocation, Mappings{{kVoiceKey, kFnKey}});
  mapper().restore();
  EXPECT_EQ(remote.held(reconnected), (Mappings{{kVoiceKey, usage(0x3A)}}));
}

TEST_F(RemoteVoiceFunctionMapperTest, RestoreWithNothingRememberedMakesNoCall) {
  remote.addXiaomiService(0x1001, kLocation);
  mapper().restore();
  EXPECT_EQ(providerCalls(), 0);
  EXPECT_TRUE(remote.writes().empty());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RemoteVoiceFunctionMapperTest, RefusedRestoreKeepsTheEntryForALaterRestore) {
  Service refusing = remote.addXiaomiService(0x1001, kLocation, Mappings{{kVoiceKey, usage(0x3A)}});
  Service vanishing =
      remote.addXiaomiService(0x1002, kLocation, Mappings{{kVoiceKey, usage(0x3B)}});
  Service accepting =
      remote.addXiaomiService(0x1003, kLocation, Mappings{{kVoiceKey, usage(0x3C)}});
  ASSERT_TRUE(mapper().apply(false, false, true));
  remote.hid.refuseWrites(refusing);
  remote.hid.removeService(vanishing);

  remote.hid.clearWrites();
  log.clear();
  mapper().restore();
  EXPECT_EQ(remote.writes(), (Writes{{refusing, {{kVoiceKey, usage(0x3A)}}, false},
                                     {accepting, {{kVoiceKey, usage(0x3C)}}, true}}));
  EXPECT_EQ(log.lines(), (Lines{restoreLine(1, 1)}));

  // The refused service finishes at the next restore; the vanished one was dropped.
  remote.hid.acceptWrites(refusing);
  remote.addXiaomiService(0x1002, kLocation, Mappings{{kVoiceKey, kFnKey}});
  remote.hid.clearWrites();
  log.clear();
  mapper().restore();
  EXPECT_EQ(remote.writes(), (Writes{{refusing, {{kVoiceKey, usage(0x3A)}}, true}}));
  EXPECT_EQ(log.lines(), (Lines{restoreLine(1, 1)}));

  remote.hid.clearWrites();
  log.clear();
  mapper().restore();
  EXPECT_TRUE(remote.writes().empty());
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace kestrune::test
