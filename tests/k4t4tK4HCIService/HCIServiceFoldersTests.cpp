// The folders the helper checks and holds at its start: the folders above its root as well as
// the root and those under it, what each may be, and what is made or held.

#include "k4t4tK4HCIService/HCIServiceFolders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TemporaryFolder.h"

namespace lumaro::hci {
namespace {

namespace fs = std::filesystem;

// Every entry beneath the folder, sorted; a link is listed, not followed.
std::vector<std::string> entriesBeneath(const fs::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    entries.push_back(entry.path().string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

mode_t folderMode(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

class HCIServiceFoldersTest : public ::testing::Test {
 protected:
  HCIServiceFoldersTest() {
    fs::create_directory(parent);
    fs::permissions(parent, fs::perms(0755));
  }

  std::string refusal(const fs::path& folder) const {
    return "startup_failed reason=untrusted_folder folder=" + folder.string();
  }

  const uid_t user = ::geteuid();
  test::TemporaryFolder temporary;
  // The root's own folder, which whoever may write it could swap the root in.
  const fs::path parent = temporary / "parent";
  const fs::path root = parent / "root";
};

TEST_F(HCIServiceFoldersTest, RefusesAFolderOnTheWayThatAnotherMayChange) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    fs::path refused;
    uid_t user;
  };
  const auto linkElsewhere = [this] {
    fs::rename(parent, temporary / "elsewhere");
    fs::create_directory_symlink(temporary / "elsewhere", parent);
  };
  const Case cases[] = {
      {"the root's folder a link", linkElsewhere, parent, user},
      {"the root's folder writable by all", [this] { fs::permissions(parent, fs::perms(0777)); },
       parent, user},
      {"the root's folder writable by its group",
       [this] { fs::permissions(parent, fs::perms(0775)); }, parent, user},
      {"the temporary folder above writable by its group",
       [this] { fs::permissions(temporary.path(), fs::perms(0770)); }, temporary.path(), user},
      // Root's folders stay trusted above the root; the root must be the helper user's own.
      {"the root another user's", [this] { fs::create_directory(root); }, root, user + 4242},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const auto before = entriesBeneath(temporary.path());
    auto held = holdServiceFolders(root, true, c.user);
    ASSERT_FALSE(held.has_value());
    EXPECT_EQ(held.error(), refusal(c.refused));
    EXPECT_EQ(entriesBeneath(temporary.path()), before) << "nothing is made";
    // Back to a trusted layout for the next case.
    fs::permissions(temporary.path(), fs::perms(0700));
    if (fs::is_symlink(parent)) {
      fs::remove(parent);
      fs::rename(temporary / "elsewhere", parent);
    }
    fs::permissions(parent, fs::perms(0755));
    fs::remove_all(root);
  }
}

TEST_F(HCIServiceFoldersTest, RefusesAFolderAboveOwnedByAnotherUser) {
  if (user != 0) {
    GTEST_SKIP() << "handing a folder to nobody takes root";
  }
  ASSERT_EQ(::chown(parent.c_str(), 65534, 65534), 0);
  auto held = holdServiceFolders(root, true, user);
  ASSERT_FALSE(held.has_value());
  EXPECT_EQ(held.error(), refusal(parent));
  EXPECT_FALSE(fs::exists(root));
}

TEST_F(HCIServiceFoldersTest, MakesAMissingRootAndItsFoldersUnderAStickyFolderAndHoldsThem) {
  // Writable by all but sticky, as /tmp is: no one else may move the root out of it.
  fs::permissions(parent, fs::perms(01777));
  auto held = holdServiceFolders(serviceRootPath(root.string() + "/"), true, user);
  ASSERT_TRUE(held.has_value()) << held.error();
  EXPECT_EQ(folderMode(root), 0700u);
  for (const char* folder :
       {"Library", "Library/PrivilegedHelperTools", "Library/Preferences", "var", "var/db"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(folderMode(root / folder), 0755u);
  }
  // Held: a root swapped for a link since still leads to the folders checked.
  fs::rename(root, parent / "moved");
  fs::create_directory_symlink(temporary.path(), root);
  ASSERT_TRUE(held->writeAtomically(root / "Library/Preferences/debug.plist", Bytes{1}, 0644));
  EXPECT_TRUE(fs::exists(parent / "moved/Library/Preferences/debug.plist"));
}

TEST_F(HCIServiceFoldersTest, WithoutMakingAMissingFolderIsPassedOverAndFoundMissing) {
  fs::create_directories(root / "Library");
  fs::permissions(root, fs::perms(0700));
  auto held = holdServiceFolders(root, false, user);
  ASSERT_TRUE(held.has_value()) << held.error();
  EXPECT_EQ(held->folder(root / "Library/Preferences").error().code, ENOENT);
  EXPECT_FALSE(fs::exists(root / "var"));

  auto missingRoot = holdServiceFolders(parent / "missing", false, user);
  ASSERT_TRUE(missingRoot.has_value()) << missingRoot.error();
  EXPECT_EQ(missingRoot->folder(parent / "missing/Library").error().code, ENOENT);
  EXPECT_FALSE(fs::exists(parent / "missing"));
}

}  // namespace
}  // namespace lumaro::hci
