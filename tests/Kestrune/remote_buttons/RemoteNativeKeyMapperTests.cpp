#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/files/Files.h"
#include "Platform/defaults/InMemoryDefaultsBackend.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"
#include "tests/Kestrune/remote_buttons/NativeKeyMapperFixtures.h"
#include "tests/support/FailingFileWriter.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune::test {
namespace {

using lumaro::platform::DefaultsError;
using lumaro::platform::InMemoryDefaultsBackend;
using lumaro::platform::PlistFileDefaultsBackend;
using lumaro::platform::UserDefaults;
using Writes = std::vector<MappingWrite>;

// The Xiaomi remote's silenced usages in ascending order.
Mappings xiaomiSilenced() {
  Mappings silenced;
  for (std::uint32_t key : {0x28, 0x35, 0x4A, 0x4F, 0x50, 0x51, 0x52, 0x65, 0x66, 0x80, 0x81}) {
    silenced.push_back({usage(key), 0});
  }
  return silenced;
}

Mappings followedBy(Mappings first, const Mappings& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// "sources" of a Xiaomi record: the eleven usages in ascending order.
constexpr const char* kXiaomiSourcesJson =
    R"("sources":[30064771112,30064771125,30064771146,30064771151,30064771152,30064771153,)"
    R"(30064771154,30064771173,30064771174,30064771200,30064771201])";

class RemoteNativeKeyMapperTest : public ::testing::Test {
 protected:
  std::unique_ptr<RemoteNativeKeyMapper> makeMapper(
      const RemoteNativeKeyFamily& family = xiaomiNativeKeyFamily(),
      std::optional<std::string> bootSession = kBoot) {
    return makeNativeKeyMapper(family, remote.hid, defaults, std::move(bootSession));
  }
  std::optional<std::string> storedRecord(const std::string& key = kXiaomiKey) const {
    auto data = defaults.data(key);
    if (!data) {
      return std::nullopt;
    }
    return lumaro::stringOf(*data);
  }

  SimRemote remote;
  InMemoryDefaultsBackend backend;
  UserDefaults defaults{backend, kDomain};
  lumaro::ScopedLogCapture log;
};

TEST_F(RemoteNativeKeyMapperTest, SilencesTheXiaomiKeysKeepingTheirPriorMappingAndRestoresIt) {
  Service service = remote.addXiaomiService(
      0x1001, 0x3A000001, Mappings{{usage(0x50), usage(0x52)}, {usage(0xF1), usage(0x29)}});
  auto mapper = makeMapper();

  EXPECT_TRUE(mapper->prepare({}));
  EXPECT_TRUE(mapper->isPrepared());
  EXPECT_EQ(mapper->originals(), (Originals{{0x1001, {{usage(0x50), usage(0x52)}}}}));
  EXPECT_EQ(remote.writes(),
            (Writes{{service, followedBy({{usage(0xF1), usage(0x29)}}, xiaomiSilenced()), true}}));
  EXPECT_EQ(storedRecord(), std::string(R"({"bootSession":")") + kBoot +
                                R"(","originals":[4097,[{"source":30064771152,)" +
                                R"("destination":30064771154}]],)" + kXiaomiSourcesJson + "}");
  EXPECT_EQ(log.lines(), (Lines{"HID NATIVE MAPPING phase=prepare result=verified "
                                "reason=mapping_readback services=1 native_delivery=unobserved "
                                "family=xiaomi"}));

  remote.hid.clearWrites();
  log.clear();
  mapper->restore();
  EXPECT_FALSE(mapper->isPrepared());
  EXPECT_EQ(remote.writes(),
            (Writes{{service, {{usage(0xF1), usage(0x29)}, {usage(0x50), usage(0x52)}}, true}}));
  EXPECT_EQ(log.lines(), (Lines{"HID NATIVE MAPPING phase=restore result=verified "
                                "reason=mapping_readback restored=1 failed=0 pending=0 "
                                "family=xiaomi"}));
  EXPECT_EQ(storedRecord(), std::string(R"({"bootSession":")") + kBoot + R"(","originals":[],)" +
                                kXiaomiSourcesJson + "}");
}

TEST_F(RemoteNativeKeyMapperTest, SilencedServicesAreNotWrittenAgain) {
  remote.addXiaomiService(0x1001, 0x3A000001, Mappings{{usage(0x50), usage(0x52)}});
  auto mapper = makeMapper();
  ASSERT_TRUE(mapper->prepare({}));
  remote.hid.clearWrites();

  EXPECT_TRUE(mapper->prepare({}));
  EXPECT_TRUE(remote.writes().empty());
  // The silenced entries are not taken for the service's own.
  EXPECT_EQ(mapper->originals(), (Originals{{0x1001, {{usage(0x50), usage(0x52)}}}}));
}

TEST_F(RemoteNativeKeyMapperTest, RestoreKeepsAKeyAnotherProgramRemappedMeanwhile) {
  Service service =
      remote.addXiaomiService(0x1001, 0x3A000001, Mappings{{usage(0x50), usage(0x52)}});
  auto mapper = makeMapper();
  ASSERT_TRUE(mapper->prepare({}));
  Mappings remapped = xiaomiSilenced();
  for (auto& entry : remapped) {
    if (entry.source == usage(0x52)) {
      entry.destination = usage(0x04);
    }
  }
  remote.hold(service, remapped);

  mapper->restore();
  EXPECT_EQ(remote.held(service),
            (Mappings{{usage(0x50), usage(0x52)}, {usage(0x52), usage(0x04)}}));
}

TEST_F(RemoteNativeKeyMapperTest, RollbackWalksTheAttemptedServicesFromLastToFirst) {
  Service first = remote.addXiaomiService(0x1001, 0x3A000001, Mappings{{usage(0x50), usage(0x52)}});
  Service second =
      remote.addXiaomiService(0x1002, 0x3A000001, Mappings{{usage(0x51), usage(0x53)}});
  // The second service keeps its first write without the volume-down entry, later ones as is.
  auto writesSeen = std::make_shared<int>(0);
  remote.hid.transformWrites(second, [writesSeen](const lumaro::platform::PropertyList& value) {
    Mappings kept = usageMappings(value);
    if ((*writesSeen)++ == 0) {
      kept.pop_back();
    }
    return userKeyMappingValue(kept);
  });
  auto mapper = makeMapper();

  EXPECT_FALSE(mapper->prepare({}));
  EXPECT_FALSE(mapper->isPrepared());
  EXPECT_EQ(remote.writes(), (Writes{{first, xiaomiSilenced(), true},
                                     {second, xiaomiSilenced(), true},
                                     {second, {{usage(0x51), usage(0x53)}}, true},
                                     {first, {{usage(0x50), usage(0x52)}}, true}}));
  EXPECT_EQ(log.lines(), (Lines{"HID NATIVE MAPPING phase=prepare result=failed "
                                "reason=mapping_not_verified attempted=2 restored=2 "
                                "family=xiaomi"}));
  // The accounted entries stay for a later restore.
  EXPECT_EQ(mapper->originals(), (Originals{{0x1001, {{usage(0x50), usage(0x52)}}},
                                            {0x1002, {{usage(0x51), usage(0x53)}}}}));
}

TEST_F(RemoteNativeKeyMapperTest, RefusedServiceNeedsNoRollbackWrite) {
  Service first = remote.addXiaomiService(0x1001, 0x3A000001, Mappings{{usage(0x50), usage(0x52)}});
  Service second =
      remote.addXiaomiService(0x1002, 0x3A000001, Mappings{{usage(0x51), usage(0x53)}});
  remote.hid.refuseWrites(second);
  auto mapper = makeMapper();

  EXPECT_FALSE(mapper->prepare({}));
  EXPECT_EQ(remote.writes(), (Writes{{first, xiaomiSilenced(), true},
                                     {second, xiaomiSilenced(), false},
                                     {first, {{usage(0x50), usage(0x52)}}, true}}));
  EXPECT_EQ(log.lines(), (Lines{"HID NATIVE MAPPING phase=prepare result=failed "
                                "reason=mapping_not_verified attempted=2 restored=2 "
                                "family=xiaomi"}));
}

TEST_F(RemoteNativeKeyMapperTest, NothingIsWrittenWhenTheRecordCannotBeStored) {
  remote.addXiaomiService(0x1001);
  backend.failSynchronize(DefaultsError{});
  auto mapper = makeMapper();
  EXPECT_FALSE(mapper->prepare({}));
  EXPECT_TRUE(remote.writes().empty());
  EXPECT_EQ(log.lines(), (Lines{"HID NATIVE MAPPING phase=prepare result=failed "
                                "reason=recovery_write_failed  family=xiaomi"}));

  // A writer that reports failure is treated the same way.
  backend.failSynchronize(std::nullopt);
  log.clear();
  RemoteNativeKeyMapper refusing("xiaomi", RemoteNativeKeyMapper::mappings(), kXiaomiKey,
                                 systemServiceProvider(remote.hid, xiaomiRemoteServices()),
                                 defaults, kBoot, [](const lumaro::Bytes&) { return false; });
  EXPECT_FALSE(refusing.prepare({}));
  EXPECT_TRUE(remote.writes().empty());
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(RemoteNativeKeyMapperTest, RefusalsBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::uint64_t>> registryIDs;
    std::optional<std::string> bootSession;
    Lines lines;
  };
  const Case cases[] = {
      {"no boot session",
       {0x1001},
       std::nullopt,
       {"HID NATIVE MAPPING phase=prepare result=failed reason=recovery_unavailable  "
        "family=xiaomi",
        "HID NATIVE MAPPING phase=restore result=failed reason=recovery_unavailable  "
        "family=xiaomi"}},
      {"no service",
       {},
       kBoot,
       {"HID NATIVE MAPPING phase=prepare result=pending "
        "reason=no_service  family=xiaomi"}},
      {"service without identifier",
       {0x1001, std::nullopt},
       kBoot,
       {"HID NATIVE MAPPING phase=prepare result=failed reason=service_identity_unavailable  "
        "family=xiaomi"}},
      {"repeated identifier",
       {0x1001, 0x1001},
       kBoot,
       {"HID NATIVE MAPPING phase=prepare result=failed reason=service_identity_unavailable  "
        "family=xiaomi"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimRemote fresh;
    InMemoryDefaultsBackend freshBackend;
    UserDefaults freshDefaults(freshBackend, kDomain);
    for (auto registryID : c.registryIDs) {
      fresh.addXiaomiService(registryID, 0x3A000001, Mappings{{usage(0x50), usage(0x52)}});
    }
    lumaro::ScopedLogCapture capture;
    auto mapper =
        makeNativeKeyMapper(xiaomiNativeKeyFamily(), fresh.hid, freshDefaults, c.bootSession);
    EXPECT_FALSE(mapper->prepare({}));
    if (!c.bootSession) {
      mapper->restore();
    }
    EXPECT_EQ(capture.lines(), c.lines);
    EXPECT_TRUE(fresh.writes().empty());
    EXPECT_FALSE(freshDefaults.data(kXiaomiKey));
  }
}

TEST_F(RemoteNativeKeyMapperTest, SiriRemoteMapperNeverFindsAService) {
  remote.hid.addKeyboardService(0x3001, 0x004C, 0x0266);
  auto mapper = makeMapper(siriRemoteNativeKeyFamily());
  EXPECT_FALSE(mapper->prepare({}));
  mapper->restore();
  EXPECT_EQ(log.lines(), (Lines{"HID NATIVE MAPPING phase=prepare result=pending "
                                "reason=no_service  family=siri_remote"}));
  EXPECT_FALSE(storedRecord("lumaro.native-key-mapping-recovery.siri.v1"));
}

TEST_F(RemoteNativeKeyMapperTest, ChromecastSourcesOnlyGrow) {
  Service service = remote.hid.addKeyboardService(0x4001, 0x18D1, 0x9450, 0x3C000001);
  remote.hold(service, {{usage(0x04), usage(0x05)}, {usage(0x06), usage(0x07)}});
  auto mapper = makeMapper(chromecastNativeKeyFamily());

  EXPECT_TRUE(mapper->prepare({usage(0x04)}));
  EXPECT_EQ(remote.held(service), (Mappings{{usage(0x06), usage(0x07)}, {usage(0x04), 0}}));
  mapper->restore();
  EXPECT_EQ(remote.held(service),
            (Mappings{{usage(0x06), usage(0x07)}, {usage(0x04), usage(0x05)}}));
  EXPECT_TRUE(mapper->prepare({}));
  EXPECT_EQ(remote.held(service), (Mappings{{usage(0x06), usage(0x07)}, {usage(0x04), 0}}));
  EXPECT_EQ(log.lines().front(),
            "HID NATIVE MAPPING phase=prepare result=verified reason=mapping_readback services=1 "
            "native_delivery=unobserved family=chromecast");
  EXPECT_TRUE(storedRecord("lumaro.native-key-mapping-recovery.chromecast.v1"));
}

TEST_F(RemoteNativeKeyMapperTest, RestoreWithNothingRememberedDoesNothing) {
  remote.addXiaomiService(0x1001);
  auto mapper = makeMapper();
  mapper->restore();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_TRUE(remote.writes().empty());
  EXPECT_FALSE(storedRecord());
}

TEST_F(RemoteNativeKeyMapperTest, FailedAndAbsentServicesStayPending) {
  Service refusing =
      remote.addXiaomiService(0x1001, 0x3A000001, Mappings{{usage(0x50), usage(0x52)}});
  Service accepting =
      remote.addXiaomiService(0x1002, 0x3A000001, Mappings{{usage(0x51), usage(0x53)}});
  Service absent =
      remote.addXiaomiService(0x1003, 0x3A000001, Mappings{{usage(0x28), usage(0x2C)}});
  auto mapper = makeMapper();
  ASSERT_TRUE(mapper->prepare({}));
  remote.hid.refuseWrites(refusing);
  remote.hid.removeService(absent);

  log.clear();
  mapper->restore();
  EXPECT_EQ(remote.held(accepting), (Mappings{{usage(0x51), usage(0x53)}}));
  EXPECT_EQ(log.lines(), (Lines{"HID NATIVE MAPPING phase=restore result=failed "
                                "reason=mapping_readback restored=1 failed=1 pending=2 "
                                "family=xiaomi"}));
  EXPECT_EQ(mapper->originals(), (Originals{{0x1001, {{usage(0x50), usage(0x52)}}},
                                            {0x1003, {{usage(0x28), usage(0x2C)}}}}));
  auto stored = RemoteNativeKeyMapper::decodeRecoveryState(*defaults.data(kXiaomiKey));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->originals, mapper->originals());

  // A restore whose record cannot be stored says so.
  remote.hid.acceptWrites(refusing);
  backend.failSynchronize(DefaultsError{});
  log.clear();
  mapper->restore();
  EXPECT_EQ(log.lines(), (Lines{"HID NATIVE MAPPING phase=restore result=failed "
                                "reason=recovery_write_failed restored=1 failed=0 pending=1 "
                                "family=xiaomi"}));
}

TEST(RemoteNativeKeyRecoveryStateTest, DecodingStoredRecords) {
  const std::string entry = R"([{"source":30064771152,"destination":30064771154}])";
  struct Case {
    const char* name;
    std::string json;
    bool decodes;
    std::optional<std::vector<std::uint64_t>> sources = std::nullopt;
  };
  const Case cases[] = {
      {"with sources", R"({"bootSession":"b","originals":[4097,)" + entry + R"(],"sources":[5]})",
       true, std::vector<std::uint64_t>{5}},
      {"without sources", R"({"bootSession":"b","originals":[4097,)" + entry + "]}", true},
      {"null sources", R"({"bootSession":"b","originals":[],"sources":null})", true},
      {"other members", R"({"bootSession":"b","originals":[],"note":1})", true},
      {"odd originals", R"({"bootSession":"b","originals":[4097]})", false},
      {"text identifier", R"({"bootSession":"b","originals":["4097",)" + entry + "]}", false},
      {"negative identifier", R"({"bootSession":"b","originals":[-1,)" + entry + "]}", false},
      {"entry without destination", R"({"bootSession":"b","originals":[4097,[{"source":1}]]})",
       false},
      {"no boot session", R"({"originals":[]})", false},
      {"no originals", R"({"bootSession":"b"})", false},
      {"originals as object", R"({"bootSession":"b","originals":{}})", false},
      {"not an object", R"([])", false},
      {"not JSON", "bootSession=b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto decoded = RemoteNativeKeyMapper::decodeRecoveryState(lumaro::bytesOf(c.json));
    ASSERT_EQ(decoded.has_value(), c.decodes);
    if (decoded) {
      EXPECT_EQ(decoded->sources, c.sources);
    }
  }
}

TEST(RemoteNativeKeyRecoveryStateTest, EncodingRoundTrips) {
  RemoteNativeKeyMapper::RecoveryState state{
      "b", {{~std::uint64_t{0}, {{1, 2}, {3, 0}}}, {7, {}}}, std::vector<std::uint64_t>{9, 8}};
  auto bytes = RemoteNativeKeyMapper::encodeRecoveryState(state);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(lumaro::stringOf(*bytes),
            R"({"bootSession":"b","originals":[7,[],18446744073709551615,[{"source":1,)"
            R"("destination":2},{"source":3,"destination":0}]],"sources":[9,8]})");
  EXPECT_EQ(RemoteNativeKeyMapper::decodeRecoveryState(*bytes), state);
}

}  // namespace
}  // namespace kestrune::test
