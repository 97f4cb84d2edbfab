// The single-instance lock over real files: taken once, refused while another open file holds
// it (flock locks belong to the open file, so a second open in this process stands for a second
// copy), a stray mode made private again, a planted link replaced, and the failures it names.
// A file of another user's is replaced too: the application's process tests show it, since
// these tests run as root, who may open any file.

#include "Kestrune/app/ApplicationInstanceLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "Platform/paths/ApplicationPaths.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using Lock = ApplicationInstanceLock;

mode_t modeOf(const fs::path& path) {
  struct stat status {};
  ::stat(path.c_str(), &status);
  return status.st_mode & 0777;
}

// The reason of an unavailable lock; "" for any other outcome.
std::string unavailableReason(const Lock::Acquisition& acquisition) {
  const auto* unavailable = std::get_if<Lock::Unavailable>(&acquisition);
  return unavailable ? unavailable->reason : "";
}

TEST(ApplicationInstanceLockTest, theLockFileLivesInTheSupportFolder) {
  EXPECT_EQ(Lock::defaultLockURL(lumaro::platform::ApplicationPaths::underRoot("/sim")),
            fs::path("/sim/Application Support/k4t4t/.app-instance.lock"));
  EXPECT_EQ(Lock::defaultLockURL(lumaro::platform::ApplicationPaths{}), std::nullopt);
}

TEST(ApplicationInstanceLockTest, oneHolderAtATimeUntilItsLockEnds) {
  lumaro::test::TemporaryFolder folder;
  const fs::path file = folder / "support/k4t4t/.app-instance.lock";
  {
    auto first = Lock::acquire(file);
    ASSERT_TRUE(std::holds_alternative<Lock>(first));
    EXPECT_EQ(modeOf(file), 0600U);
    EXPECT_EQ(fs::file_size(file), 0U);
    EXPECT_TRUE(std::holds_alternative<Lock::HeldByAnotherInstance>(Lock::acquire(file)));
  }
  // The first lock ended with its object.
  EXPECT_TRUE(std::holds_alternative<Lock>(Lock::acquire(file)));
}

TEST(ApplicationInstanceLockTest, aFileLeftWithOtherPermissionsIsMadePrivateAndLocked) {
  lumaro::test::TemporaryFolder folder;
  const fs::path file = folder / ".app-instance.lock";
  std::ofstream(file) << "";
  ::chmod(file.c_str(), 0644);
  EXPECT_TRUE(std::holds_alternative<Lock>(Lock::acquire(file)));
  EXPECT_EQ(modeOf(file), 0600U);
}

TEST(ApplicationInstanceLockTest, aLinkPlantedAsTheLockFileIsReplacedNotFollowed) {
  lumaro::test::TemporaryFolder folder;
  const fs::path target = folder / "elsewhere";
  std::ofstream(target) << "kept";
  ::chmod(target.c_str(), 0644);
  const fs::path file = folder / "k4t4t/.app-instance.lock";
  fs::create_directories(file.parent_path());
  fs::create_symlink(target, file);

  auto first = Lock::acquire(file);
  ASSERT_TRUE(std::holds_alternative<Lock>(first));
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(modeOf(file), 0600U);
  EXPECT_EQ(modeOf(target), 0644U);
  // The new file is the lock the next copy meets.
  EXPECT_TRUE(std::holds_alternative<Lock::HeldByAnotherInstance>(Lock::acquire(file)));
}

TEST(ApplicationInstanceLockTest, whatCannotBeOpenedIsUnavailableWithItsReason) {
  lumaro::test::TemporaryFolder folder;
  const fs::path directory = folder / "k4t4t/.app-instance.lock";
  fs::create_directories(directory);
  EXPECT_EQ(unavailableReason(Lock::acquire(directory)), "open errno=21");

  std::ofstream(folder / "plain") << "";
  EXPECT_EQ(unavailableReason(Lock::acquire(folder / "plain/k4t4t/.app-instance.lock")),
            "create_directory domain=NSPOSIXErrorDomain code=20");
}

}  // namespace
}  // namespace kestrune
