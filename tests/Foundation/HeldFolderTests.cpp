// Folders held open: where their files land once their paths lead elsewhere, what they refuse
// on the way, and the entry operations that act in the held folder itself.

#include "Foundation/files/HeldFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/Bytes.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro {
namespace {

namespace fs = std::filesystem;

// Every entry beneath the folder, as paths relative to it, sorted.
std::vector<std::string> treeOf(const fs::path& folder) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    entries.push_back(entry.path().lexically_relative(folder).string());
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The errno a file operation failed with; 0 when it succeeded.
template <class T>
int failureCode(const Expected<T, FileError>& result) {
  return result ? 0 : result.error().code;
}

HeldFolder opened(const fs::path& path) {
  auto folder = HeldFolder::open(path);
  EXPECT_TRUE(folder.has_value()) << path;
  return std::move(*folder);
}

class HeldFoldersTest : public ::testing::Test {
 protected:
  HeldFoldersTest() {
    fs::create_directories(root / "Library/Preferences");
    fs::create_directories(other / "Library/Preferences");
    folders.hold(opened(root));
  }

  test::TemporaryFolder temporary;
  const fs::path root = temporary / "root";
  const fs::path other = temporary / "other";
  HeldFolders folders;
};

TEST_F(HeldFoldersTest, KeepReachingTheirFoldersAfterAPathIsSwappedForALink) {
  const fs::path moved = temporary / "moved";
  folders.hold(opened(root / "Library/Preferences"));
  ASSERT_TRUE(folders.writeAtomically(root / "before.plist", bytesOf("1"), 0644));
  fs::rename(root, moved);
  fs::create_directory_symlink(other, root);
  const auto untouched = treeOf(other);

  // Through the held root, through the held folder beneath it, and through one walked to.
  ASSERT_TRUE(folders.writeAtomically(root / "state.plist", bytesOf("2"), 0600));
  ASSERT_TRUE(
      folders.writeAtomically(root / "Library/Preferences/debug.plist", bytesOf("3"), 0644));
  auto library = folders.folder(root / "Library");
  ASSERT_TRUE(library.has_value());
  ASSERT_TRUE(library->makeFolder("State", 0700));
  auto held = folders.folder(root);
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->readRegularFile("before.plist", 16), bytesOf("1"));

  EXPECT_EQ(treeOf(other), untouched) << "nothing is written through the link";
  EXPECT_EQ(treeOf(moved), (std::vector<std::string>{
                               "Library", "Library/Preferences", "Library/Preferences/debug.plist",
                               "Library/State", "before.plist", "state.plist"}));
  EXPECT_EQ(*readFile(moved / "state.plist"), bytesOf("2"));
}

TEST_F(HeldFoldersTest, RefuseLinksBeneathThemAndPathsBeyondThem) {
  fs::create_directory_symlink(other / "Library", root / "Linked");
  test::writeText(root / "file", "x");
  struct Case {
    const char* name;
    fs::path folder;
    int code;
  };
  const Case cases[] = {
      {"a link among the folders", root / "Linked/Preferences", ELOOP},
      {"a link as the folder", root / "Linked", ELOOP},
      {"beneath no held folder", other / "Library", EPERM},
      {"climbing out of the held folder", root / "../other", EPERM},
      {"a missing folder", root / "Missing/Preferences", ENOENT},
      {"a file in the way", root / "file/Preferences", ENOTDIR},
  };
  const auto untouched = treeOf(other);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failureCode(folders.folder(c.folder)), c.code);
    EXPECT_EQ(failureCode(folders.writeAtomically(c.folder / "debug.plist", bytesOf("x"), 0644)),
              c.code);
  }
  EXPECT_EQ(treeOf(other), untouched);
  EXPECT_EQ(failureCode(HeldFolder::open(root / "Linked")), ELOOP);
}

TEST(PlainPath, DropsATrailingSeparatorAndDotsButKeepsTheRoot) {
  const std::pair<const char*, const char*> cases[] = {
      {"/var/db/", "/var/db"},   {"/var/./db/../lib", "/var/lib"},
      {"relative/", "relative"}, {"/", "/"},
      {"/var", "/var"},
  };
  for (const auto& [given, plain] : cases) {
    SCOPED_TRACE(given);
    EXPECT_EQ(plainPath(given).native(), plain);
  }
}

TEST(HeldFolderTest, WritesAtomicallyInItselfWithTheModeWhateverTheUmask) {
  test::TemporaryFolder temporary;
  HeldFolder folder = opened(temporary.path());
  // A link at the file's name is replaced; what it led to is not written.
  test::writeText(temporary / "target", "kept");
  fs::create_symlink(temporary / "target", temporary / "store.plist");
  const mode_t previous = ::umask(0077);
  ASSERT_TRUE(folder.writeAtomically("store.plist", bytesOf("first"), 0644));
  ::umask(previous);
  struct stat written {};
  ASSERT_EQ(::lstat((temporary / "store.plist").c_str(), &written), 0);
  EXPECT_TRUE(S_ISREG(written.st_mode));
  EXPECT_EQ(written.st_mode & 07777, 0644u);
  EXPECT_EQ(*readFile(temporary / "target"), bytesOf("kept"));
  EXPECT_EQ(test::namesIn(temporary.path()), (std::vector<std::string>{"store.plist", "target"}))
      << "no temporary file is left";

  for (const char* name : {"", ".", "..", "a/b"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(failureCode(folder.writeAtomically(name, bytesOf("x"), 0600)), EINVAL);
  }
}

TEST(HeldFolderTest, AFailedWriteNamesItsStepAndLeavesNoTemporaryFile) {
  test::TemporaryFolder temporary;
  HeldFolder folder = opened(temporary.path());
  fs::create_directory(temporary / "store.plist");
  auto written = folder.writeAtomically("store.plist", bytesOf("x"), 0600);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), (FileError{"rename", EISDIR, (temporary / "store.plist").string()}));
  EXPECT_EQ(test::namesIn(temporary.path()), std::vector<std::string>{"store.plist"});
}

TEST(HeldFolderTest, ReadsOnlyRegularFilesWithinTheBound) {
  test::TemporaryFolder temporary;
  HeldFolder folder = opened(temporary.path());
  test::writeText(temporary / "file", "1234");
  fs::create_symlink(temporary / "file", temporary / "link");
  ASSERT_EQ(::mkfifo((temporary / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(folder.readRegularFile("file", 4), bytesOf("1234"));
  struct Case {
    const char* name;
    std::size_t limit;
    int code;
  };
  for (const Case& c : {Case{"file", 3, EFBIG}, Case{"link", 4, ELOOP}, Case{"pipe", 4, EINVAL},
                        Case{"missing", 4, ENOENT}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failureCode(folder.readRegularFile(c.name, c.limit)), c.code);
  }
}

TEST(HeldFolderTest, ChangesEntriesOfItsOwn) {
  test::TemporaryFolder temporary;
  fs::create_directory(temporary / "to");
  HeldFolder from = opened(temporary.path());
  HeldFolder to = opened(temporary / "to");

  const mode_t previous = ::umask(0077);
  ASSERT_TRUE(from.makeFolder("made", 0755));
  ::umask(previous);
  EXPECT_EQ(from.status("made")->st_mode & 07777, 0755u);
  EXPECT_EQ(failureCode(from.makeFolder("made", 0755)), EEXIST);

  test::writeText(temporary / "file", "x");
  test::writeText(temporary / "to/taken", "y");
  EXPECT_EQ(failureCode(from.moveEntry("file", to, "taken")), EEXIST) << "nothing is replaced";
  ASSERT_TRUE(from.moveEntry("file", to, "moved"));
  EXPECT_EQ(*readFile(temporary / "to/moved"), bytesOf("x"));
  auto names = to.entryNames();
  ASSERT_TRUE(names.has_value());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"moved", "taken"}));

  // A link's own owner changes, not its target's.
  fs::create_symlink(temporary / "to/taken", temporary / "link");
  if (::geteuid() == 0) {
    ASSERT_TRUE(from.changeOwner("link", 65534, 65534));
    EXPECT_EQ(from.status("link")->st_uid, 65534u);
    EXPECT_EQ(to.status("taken")->st_uid, 0u);
  }
  ASSERT_TRUE(to.removeFile("taken"));
  EXPECT_FALSE(fs::exists(temporary / "to/taken"));
  EXPECT_EQ(failureCode(from.removeFile("made")), EISDIR);
}

}  // namespace
}  // namespace lumaro
