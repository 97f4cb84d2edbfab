#include "Foundation/files/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include "tests/support/TemporaryFolder.h"

namespace lumaro {
namespace {

mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(AtomicWrite, ReplacesTheFileWithTheGivenModeAndLeavesNoTemporary) {
  test::TemporaryFolder folder;
  const auto path = folder / "store.json";
  const mode_t previous = ::umask(0077);
  ASSERT_TRUE(writeFileAtomically(path, bytesOf("first"), 0644));
  ::umask(previous);
  EXPECT_EQ(modeOf(path), 0644u);
  ASSERT_TRUE(writeFileAtomically(path, bytesOf("second"), 0600));
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(*readFile(path), bytesOf("second"));
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path()))
    ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(AtomicWrite, MissingFolderIsAnErrorWithItsStep) {
  test::TemporaryFolder folder;
  auto result = writeFileAtomically(folder / "absent" / "file", bytesOf("x"));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().operation, "open");
  EXPECT_EQ(result.error().code, ENOENT);
}

TEST(OpenNoFollow, RefusesASymbolicLink) {
  test::TemporaryFolder folder;
  ASSERT_TRUE(writeFileAtomically(folder / "target", bytesOf("x")));
  std::filesystem::create_symlink(folder / "target", folder / "link");
  auto opened = openNoFollow(folder / "link", O_RDONLY);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().code, ELOOP);
  EXPECT_TRUE(openNoFollow(folder / "target", O_RDONLY));
}

TEST(CreateDirectories, CreatesMissingParentsWithTheGivenMode) {
  test::TemporaryFolder folder;
  const auto deep = folder / "a" / "b" / "c";
  ASSERT_TRUE(createDirectories(deep, 0700));
  EXPECT_EQ(modeOf(deep), 0700u);
  EXPECT_EQ(modeOf(folder / "a"), 0700u);
  ASSERT_TRUE(createDirectories(deep, 0700));  // already there
  ASSERT_TRUE(writeFileAtomically(folder / "file", bytesOf("x")));
  EXPECT_FALSE(createDirectories(folder / "file" / "sub"));
}

}  // namespace
}  // namespace lumaro
