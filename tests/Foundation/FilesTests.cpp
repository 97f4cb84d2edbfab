#include "Foundation/files/Files.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "tests/support/FileHelpers.h"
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

using test::namesIn;

// Sets a file's modification time `seconds` into the past, as a killed writer's file ages.
// The wall time the sweep's tests run at.
const VirtualClock& sweepClock() {
  static const VirtualClock clock;
  return clock;
}

void age(const std::filesystem::path& path, double seconds) {
  test::setModificationDate(path, sweepClock().now().addingSeconds(-seconds));
}

bool lockedElsewhere(const std::filesystem::path& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  return fd.isValid() && ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0;
}

TEST(TemporaryFile, IsLockedWhileWrittenAndRemovedUnlessCommitted) {
  test::TemporaryFolder folder;
  std::filesystem::path left;
  {
    auto file = TemporaryFile::create(folder / "store.json", 0640);
    ASSERT_TRUE(file);
    left = file->path();
    EXPECT_TRUE(isTemporaryFileName(left.filename().string())) << left;
    EXPECT_TRUE(left.filename().string().starts_with(".store.json.tmp-")) << left;
    EXPECT_EQ(modeOf(left), 0640u);
    EXPECT_TRUE(lockedElsewhere(left));
  }
  EXPECT_FALSE(std::filesystem::exists(left));
  EXPECT_TRUE(namesIn(folder.path()).empty());
}

TEST(TemporaryFile, CommitKeepingAnExistingFileFailsAndLeavesBoth) {
  test::TemporaryFolder folder;
  ASSERT_TRUE(writeFileAtomically(folder / "segment", bytesOf("first")));
  {
    auto file = TemporaryFile::create(folder / "segment", 0600);
    ASSERT_TRUE(file);
    ASSERT_TRUE(writeAll(file->descriptor(), bytesOf("second")));
    auto committed = file->commit(TemporaryFile::Existing::keep);
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().code, EEXIST);
  }
  EXPECT_EQ(*readFile(folder / "segment"), bytesOf("first"));
  EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"segment"});

  auto file = TemporaryFile::create(folder / "fresh", 0600);
  ASSERT_TRUE(file);
  ASSERT_TRUE(writeAll(file->descriptor(), bytesOf("whole")));
  ASSERT_TRUE(file->commit(TemporaryFile::Existing::keep));
  EXPECT_EQ(*readFile(folder / "fresh"), bytesOf("whole"));
}

// Made through a folder's descriptor, the file lives, is removed and is committed in that folder
// even once its path leads to another one; errors still name the path it was given.
TEST(TemporaryFile, MadeInAnOpenFolderStaysThereWhenItsPathMoves) {
  test::TemporaryFolder temporary;
  const auto given = temporary / "given";
  const auto moved = temporary / "moved";
  std::filesystem::create_directory(given);
  FileDescriptor folder(::open(given.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(folder.isValid());
  std::filesystem::rename(given, moved);
  std::filesystem::create_directory(given);
  {
    auto dropped = TemporaryFile::createIn(folder.get(), given, "store.json", 0640);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(dropped->path().parent_path(), given);
    const auto made = moved / dropped->path().filename();
    EXPECT_TRUE(isTemporaryFileName(made.filename().string())) << made;
    EXPECT_EQ(modeOf(made), 0640u);
    EXPECT_TRUE(lockedElsewhere(made));
  }
  EXPECT_TRUE(namesIn(moved).empty());

  const auto commitKeeping = [&](const char* contents) -> Expected<void, FileError> {
    auto file = TemporaryFile::createIn(folder.get(), given, "store.json", 0600);
    if (!file) {
      return Unexpected<FileError>(file.error());
    }
    EXPECT_TRUE(writeAll(file->descriptor(), bytesOf(contents)));
    return file->commit(TemporaryFile::Existing::keep);
  };
  ASSERT_TRUE(commitKeeping("first"));
  EXPECT_EQ(commitKeeping("second").error(),
            (FileError{"rename", EEXIST, (given / "store.json").string()}));
  EXPECT_EQ(*readFile(moved / "store.json"), bytesOf("first"));
  EXPECT_EQ(namesIn(moved), std::vector<std::string>{"store.json"});
  EXPECT_TRUE(namesIn(given).empty()) << "nothing goes to the folder now at the path";
}

TEST(TemporaryFile, NamesAreRecognisedExactly) {
  const std::pair<const char*, bool> cases[] = {
      {".store.json.tmp-4242-0-3735928559", true},
      {".a.tmp-1-2-3", true},
      {".x.tmp-1-2-3.tmp-4-5-6", true},
      {"store.json.tmp-4242-0-1", false},    // not hidden
      {"..tmp-1-2-3", false},                // no file name
      {".store.json.tmp-4242-0", false},     // two numbers
      {".store.json.tmp-4242-0-1-", false},  // trailing dash
      {".store.json.tmp-42a2-0-1", false},
      {".store.json.tmp--0-1", false},
      {".store.json", false},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(isTemporaryFileName(name), expected) << name;
  }
}

// Only what a killed writer left goes: an unheld temporary file older than a minute. A live
// writer's file (locked), a young one (its writer may not have locked it yet), other names,
// folders and links stay.
TEST(TemporaryFileSweep, RemovesOnlyUnheldTemporaryFilesOlderThanAMinute) {
  test::TemporaryFolder folder;
  auto write = [&](const std::string& name, double ageSeconds) {
    std::ofstream(folder / name) << "left";
    age(folder / name, ageSeconds);
  };
  write(".store.json.tmp-999999-0-1", 120);  // a killed writer's
  write(".store.json.tmp-999999-1-2", 61);   // just past a minute
  write(".store.json.tmp-999999-2-3", 30);   // young
  write("store.json.tmp-999999-0-1", 120);   // not of that naming
  write("store.json", 120);
  std::filesystem::create_directory(folder / ".dir.tmp-1-2-3");
  age(folder / ".dir.tmp-1-2-3", 120);
  std::filesystem::create_symlink(folder / "store.json", folder / ".link.tmp-1-2-3");
  age(folder / ".link.tmp-1-2-3", 120);
  auto live = TemporaryFile::create(folder / "store.json", 0600);
  ASSERT_TRUE(live);
  age(live->path(), 120);

  EXPECT_EQ(removeStaleTemporaryFiles(folder.path(), sweepClock()), 2u);
  std::vector<std::string> expected{".dir.tmp-1-2-3",
                                    ".link.tmp-1-2-3",
                                    live->path().filename().string(),
                                    ".store.json.tmp-999999-2-3",
                                    "store.json",
                                    "store.json.tmp-999999-0-1"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(folder.path()), expected);
  EXPECT_EQ(removeStaleTemporaryFiles(folder / "absent", sweepClock()), 0u);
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

// A folder the process may trust is its own and writable by no one else; a link is never
// followed, not even one named with a trailing separator.
TEST(CheckOwnFolder, AcceptsOnlyTheProcesssOwnUnsharedFolder) {
  test::TemporaryFolder folder;
  const auto own = folder / "own";
  ASSERT_TRUE(createDirectories(own, 0755));
  ASSERT_TRUE(createDirectories(folder / "shared", 0755));
  ASSERT_EQ(::chmod((folder / "shared").c_str(), 0775), 0);
  ASSERT_TRUE(createDirectories(folder / "open", 0755));
  ASSERT_EQ(::chmod((folder / "open").c_str(), 0757), 0);
  ASSERT_TRUE(writeFileAtomically(folder / "file", bytesOf("x")));
  std::filesystem::create_directory_symlink(own, folder / "link");
  const struct {
    std::filesystem::path path;
    int code;  // 0: accepted
  } cases[] = {
      {own, 0},
      {own / "", 0},
      {folder / "shared", EPERM},
      {folder / "open", EPERM},
      {folder / "file", EPERM},
      {folder / "link", EPERM},
      {folder / "link" / "", EPERM},
      {folder / "absent", ENOENT},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path.string());
    const auto checked = checkOwnFolder(row.path);
    EXPECT_EQ(checked ? 0 : checked.error().code, row.code);
  }
}

TEST(CheckOwnFolder, RefusesAnotherUsersFolder) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "giving a folder to another user takes root";
  }
  test::TemporaryFolder folder;
  const auto theirs = folder / "theirs";
  ASSERT_TRUE(createDirectories(theirs, 0755));
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  ASSERT_FALSE(checkOwnFolder(theirs));
  EXPECT_EQ(checkOwnFolder(theirs).error().code, EPERM);
}

TEST(BoundedRead, TakesARegularFileUpToTheLimitAndRefusesOneByteMore) {
  test::TemporaryFolder folder;
  ASSERT_TRUE(writeFileAtomically(folder / "full", bytesOf("12345678")));
  ASSERT_TRUE(writeFileAtomically(folder / "over", bytesOf("123456789")));
  ASSERT_TRUE(writeFileAtomically(folder / "empty", Bytes{}));

  EXPECT_EQ(*readRegularFile(folder / "full", 8), bytesOf("12345678"));
  EXPECT_EQ(*readRegularFile(folder / "empty", 8), Bytes{});
  const auto over = readRegularFile(folder / "over", 8);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().operation, "read");
  EXPECT_EQ(over.error().code, EFBIG);
  EXPECT_EQ(readRegularFile(folder / "absent", 8).error().operation, "open");
}

// A FIFO without a writer, a folder and a device that never ends would block or read without
// end; each is refused at once, before any byte is read.
TEST(BoundedRead, RefusesWhatIsNotARegularFileWithoutWaiting) {
  test::TemporaryFolder folder;
  const auto fifo = folder / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::filesystem::path& path :
       {fifo, folder.path(), std::filesystem::path("/dev/zero")}) {
    SCOPED_TRACE(path.string());
    const auto result = readRegularFile(path, 8);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().operation, "fstat");
    EXPECT_EQ(result.error().code, EINVAL);
  }
}

}  // namespace
}  // namespace lumaro
