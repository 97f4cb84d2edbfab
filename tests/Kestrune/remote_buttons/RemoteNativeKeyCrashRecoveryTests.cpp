// A process that silenced a remote's keys dies; the next process of the same boot session, with
// its own user-defaults store over the same preferences file, puts the keys back.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/files/Files.h"
#include "Kestrune/remote_buttons/RemoteNativeKeyMapper.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"
#include "tests/Kestrune/remote_buttons/NativeKeyMapperFixtures.h"
#include "tests/support/FailingFileWriter.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune::test {
namespace {

using lumaro::platform::PlistFileDefaultsBackend;
using lumaro::platform::UserDefaults;

constexpr const char* kNextBoot = "71D0A9E4-2C33-4B8E-8F0A-1D6C5B4E3A21";

const Mappings kFirstOwn{{usage(0x50), usage(0x52)}, {usage(0xF1), usage(0x29)}};
const Mappings kSecondOwn{{usage(0x4A), usage(0x3A)}};

// One run of the application: its own defaults store over the shared preferences folder and
// its own Xiaomi native-key mapper.
struct Process {
  Process(const std::filesystem::path& preferences, lumaro::FileWriter& writer,
          SimHidEventSystem& hid, std::optional<std::string> bootSession)
      : backend(preferences, writer),
        defaults(backend, kDomain),
        mapper(makeNativeKeyMapper(xiaomiNativeKeyFamily(), hid, defaults, bootSession)) {}

  PlistFileDefaultsBackend backend;
  UserDefaults defaults;
  std::unique_ptr<RemoteNativeKeyMapper> mapper;
};

class NativeKeyCrashRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    first = remote.addXiaomiService(0x1001, 0x3A000001, kFirstOwn);
    second = remote.addXiaomiService(0x1002, 0x3A000001, kSecondOwn);
  }

  // A new process; earlier ones stay alive, as a crashed process never tidies up.
  Process& launch(std::optional<std::string> bootSession = kBoot) {
    processes.push_back(
        std::make_unique<Process>(folder / "Preferences", writer, remote.hid, bootSession));
    return *processes.back();
  }

  lumaro::test::TemporaryFolder folder;
  lumaro::AtomicFileWriter writer;
  SimRemote remote;
  Service first = 0;
  Service second = 0;
  std::vector<std::unique_ptr<Process>> processes;
  lumaro::ScopedLogCapture log;
};

TEST_F(NativeKeyCrashRecoveryTest, NextProcessRestoresWhereverTheCrashHappened) {
  // The process dies after a number of its key-mapping writes: from then on nothing it does
  // reaches the services. Its record was stored before the first of them.
  struct Case {
    const char* name;
    int writesBeforeCrash;
    Mappings firstAfterRestore;
  };
  const Case cases[] = {
      {"before any write", 0, kFirstOwn},
      {"after the first service", 1, {{usage(0xF1), usage(0x29)}, {usage(0x50), usage(0x52)}}},
      {"after both services", 2, {{usage(0xF1), usage(0x29)}, {usage(0x50), usage(0x52)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    remote.hold(first, kFirstOwn);
    remote.hold(second, kSecondOwn);
    std::filesystem::remove_all(folder / "Preferences");
    remote.hid.refuseWritesAfter(first, c.writesBeforeCrash >= 1 ? 1 : 0);
    remote.hid.refuseWritesAfter(second, c.writesBeforeCrash >= 2 ? 1 : 0);

    Process& crashed = launch();
    EXPECT_EQ(crashed.mapper->prepare({}), c.writesBeforeCrash == 2);

    remote.hid.acceptWrites(first);
    remote.hid.acceptWrites(second);
    Process& next = launch();
    EXPECT_EQ(next.mapper->originals(),
              (Originals{{0x1001, {{usage(0x50), usage(0x52)}}}, {0x1002, kSecondOwn}}));
    log.clear();
    next.mapper->restore();
    EXPECT_EQ(remote.held(first), c.firstAfterRestore);
    EXPECT_EQ(remote.held(second), kSecondOwn);
    EXPECT_EQ(log.lines(), (Lines{"HID NATIVE MAPPING phase=restore result=verified "
                                  "reason=mapping_readback restored=2 failed=0 pending=0 "
                                  "family=xiaomi"}));
    EXPECT_TRUE(launch().mapper->originals().empty());
  }
}

TEST_F(NativeKeyCrashRecoveryTest, PrepareAfterTheCrashKeepsThePreSilencingEntries) {
  ASSERT_TRUE(launch().mapper->prepare({}));
  Process& next = launch();
  remote.hid.clearWrites();
  EXPECT_TRUE(next.mapper->prepare({}));
  EXPECT_TRUE(remote.writes().empty());
  EXPECT_EQ(next.mapper->originals(),
            (Originals{{0x1001, {{usage(0x50), usage(0x52)}}}, {0x1002, kSecondOwn}}));
  next.mapper->restore();
  EXPECT_EQ(remote.held(second), kSecondOwn);
}

TEST_F(NativeKeyCrashRecoveryTest, PartialRestoreIsFinishedByTheNextProcess) {
  Process& crashed = launch();
  ASSERT_TRUE(crashed.mapper->prepare({}));
  remote.hid.refuseWrites(second);
  crashed.mapper->restore();
  EXPECT_EQ(log.lines().back(),
            "HID NATIVE MAPPING phase=restore result=failed reason=mapping_readback restored=1 "
            "failed=1 pending=1 family=xiaomi");

  remote.hid.acceptWrites(second);
  Process& next = launch();
  EXPECT_EQ(next.mapper->originals(), (Originals{{0x1002, kSecondOwn}}));
  next.mapper->restore();
  EXPECT_EQ(remote.held(second), kSecondOwn);
  EXPECT_EQ(log.lines().back(),
            "HID NATIVE MAPPING phase=restore result=verified reason=mapping_readback restored=1 "
            "failed=0 pending=0 family=xiaomi");
}

TEST_F(NativeKeyCrashRecoveryTest, RecordOfAnotherBootIsIgnoredAndReplaced) {
  ASSERT_TRUE(launch().mapper->prepare({}));
  Process& next = launch(kNextBoot);
  EXPECT_TRUE(next.mapper->originals().empty());
  log.clear();
  next.mapper->restore();
  EXPECT_TRUE(log.lines().empty());

  ASSERT_TRUE(next.mapper->prepare({}));
  auto record =
      RemoteNativeKeyMapper::decodeRecoveryState(*launch(kNextBoot).defaults.data(kXiaomiKey));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->bootSession, kNextBoot);
}

TEST_F(NativeKeyCrashRecoveryTest, CorruptRecordLeavesTheMapperInertAndTheDataInPlace) {
  Process& writerProcess = launch();
  const lumaro::Bytes corrupt = lumaro::bytesOf("{\"bootSession\":");
  writerProcess.defaults.set(kXiaomiKey, corrupt);
  ASSERT_TRUE(writerProcess.defaults.synchronize());

  Process& next = launch();
  EXPECT_FALSE(next.mapper->recoveryAvailable());
  log.clear();
  EXPECT_FALSE(next.mapper->prepare({}));
  next.mapper->restore();
  EXPECT_EQ(log.lines(),
            (Lines{"HID NATIVE MAPPING phase=prepare result=failed reason=recovery_unavailable  "
                   "family=xiaomi",
                   "HID NATIVE MAPPING phase=restore result=failed reason=recovery_unavailable  "
                   "family=xiaomi"}));
  EXPECT_TRUE(remote.writes().empty());
  EXPECT_EQ(launch().defaults.data(kXiaomiKey), corrupt);
}

TEST_F(NativeKeyCrashRecoveryTest, RecordWithoutSourcesNamesTvAndVolumeKeys) {
  // Left by an older version that silenced only the tv and volume keys.
  remote.hold(first, {{usage(0x35), 0}, {usage(0x80), 0}});
  Process& older = launch();
  older.defaults.set(kXiaomiKey, lumaro::bytesOf(std::string(R"({"bootSession":")") + kBoot +
                                                 R"(","originals":[4097,[{"source":30064771125,)"
                                                 R"("destination":30064771076}]]})"));
  ASSERT_TRUE(older.defaults.synchronize());

  Process& next = launch();
  EXPECT_EQ(next.mapper->recordedSources(),
            (std::set<std::uint64_t>{usage(0x35), usage(0x80), usage(0x81)}));
  EXPECT_EQ(next.mapper->sources().size(), 11u);
  next.mapper->restore();
  EXPECT_EQ(remote.held(first), (Mappings{{usage(0x35), usage(0x04)}}));
}

TEST_F(NativeKeyCrashRecoveryTest, RecordThatCannotReachTheFileStopsTheSilencing) {
  lumaro::test::FailingFileWriter failing;
  PlistFileDefaultsBackend backend(folder / "Preferences", failing);
  UserDefaults defaults(backend, kDomain);
  auto mapper = makeNativeKeyMapper(xiaomiNativeKeyFamily(), remote.hid, defaults, kBoot);
  EXPECT_FALSE(mapper->prepare({}));
  EXPECT_GE(failing.attempts(), 1);
  EXPECT_TRUE(remote.writes().empty());
  EXPECT_EQ(log.lines(), (Lines{"HID NATIVE MAPPING phase=prepare result=failed "
                                "reason=recovery_write_failed  family=xiaomi"}));
}

}  // namespace
}  // namespace kestrune::test
