// The journal directory's creation, the lease counter, and the request selectors' table.

#include "AppleRemoteHCIProtocol/AppleRemoteHCIProtocol.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "AppleRemoteHCIProtocol/AppleRemoteHCIJournalDirectory.h"
#include "AppleRemoteHCIProtocol/AppleRemoteHCILeaseState.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/HeldFolderAt.h"
#include "tests/support/RawValueTable.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::hci {
namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0);
  return status.st_mode;
}

TEST(AppleRemoteHCIJournalDirectoryTest, CreatesAnOwnerOnlyDirectoryWhateverTheUmask) {
  test::TemporaryFolder folder;
  fs::path directory = folder / "state";
  const HeldFolders folders = test::heldFolderAt(folder.path());
  mode_t previous = ::umask(0077 | 0200);
  auto made = AppleRemoteHCIJournalDirectory::ensureExists(folders, directory);
  ::umask(previous);
  ASSERT_TRUE(made.has_value()) << made.error().code;
  EXPECT_TRUE(S_ISDIR(modeOf(directory)));
  EXPECT_EQ(modeOf(directory) & 07777, 0700u);
}

TEST(AppleRemoteHCIJournalDirectoryTest, KeepsADirectoryAndRefusesAnythingElse) {
  test::TemporaryFolder folder;
  fs::path existing = folder / "existing";
  fs::create_directory(existing);
  ::chmod(existing.c_str(), 0755);
  const HeldFolders folders = test::heldFolderAt(folder.path());
  EXPECT_TRUE(AppleRemoteHCIJournalDirectory::ensureExists(folders, existing).has_value());
  EXPECT_EQ(modeOf(existing) & 07777, 0755u);

  struct Case {
    const char* name;
    fs::path path;
    int code;
  };
  test::writeText(folder / "file", "x");
  fs::create_directory_symlink(existing, folder / "link");
  const Case cases[] = {
      {"a regular file", folder / "file", EEXIST},
      {"a link to a directory", folder / "link", EEXIST},
      {"no parent", folder / "missing/state", ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto made = AppleRemoteHCIJournalDirectory::ensureExists(folders, c.path);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), posixError(c.code));
  }
  EXPECT_TRUE(fs::is_regular_file(folder / "file"));
}

enum class LeaseFault { none, failing };

TEST(AppleRemoteHCILeaseStateTest, TheFirstHolderEnablesAndTheLastRestores) {
  AppleRemoteHCILeaseState lease;
  int enables = 0;
  int restores = 0;
  auto enable = [&]() -> Expected<void, LeaseFault> {
    ++enables;
    return {};
  };
  auto restore = [&]() -> Expected<void, LeaseFault> {
    ++restores;
    return {};
  };
  EXPECT_TRUE(lease.release(restore).has_value());
  EXPECT_EQ(restores, 0);
  ASSERT_TRUE(lease.acquire(enable).has_value());
  ASSERT_TRUE(lease.acquire(enable).has_value());
  EXPECT_EQ(enables, 1);
  EXPECT_EQ(lease.activeLeaseCount, 2);
  ASSERT_TRUE(lease.release(restore).has_value());
  EXPECT_EQ(restores, 0);
  ASSERT_TRUE(lease.release(restore).has_value());
  EXPECT_EQ(restores, 1);
  EXPECT_EQ(lease.activeLeaseCount, 0);
}

TEST(AppleRemoteHCILeaseStateTest, AFailureIsPassedOnAndKeepsTheCount) {
  AppleRemoteHCILeaseState lease;
  auto failing = []() -> Expected<void, LeaseFault> { return unexpected(LeaseFault::failing); };
  auto succeeding = []() -> Expected<void, LeaseFault> { return {}; };
  EXPECT_EQ(lease.acquire(failing).error(), LeaseFault::failing);
  EXPECT_EQ(lease.activeLeaseCount, 0);
  ASSERT_TRUE(lease.acquire(succeeding).has_value());
  EXPECT_FALSE(lease.release(failing).has_value());
  EXPECT_EQ(lease.activeLeaseCount, 1);
  EXPECT_TRUE(lease.release(succeeding).has_value());
  EXPECT_EQ(lease.activeLeaseCount, 0);
}

TEST(AppleRemoteHCIServiceProtocolTest, SelectorsAreASoundTable) {
  test::expectSoundRawValueTable<AppleRemoteHCIRequest>();
}

}  // namespace
}  // namespace lumaro::hci
