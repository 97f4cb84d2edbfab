#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/trash/Trash.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {
namespace fs = std::filesystem;

std::string contentsOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

using lumaro::test::writeText;

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class TrashTest : public testing::Test {
 protected:
  // 2024-03-09T16:00:00Z, written in the host's local time.
  std::string expectedDeletionDate() const {
    const std::time_t seconds = 1710000000;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
  }

  test::TemporaryFolder home_;
  VirtualClock clock_{Date::fromUnixSeconds(1710000000)};
  fs::path trashFolder_ = home_ / ".local/share/Trash";
  Trash trash_{trashFolder_, clock_};
};

TEST_F(TrashTest, MovesAFileAndRecordsItsOriginalPath) {
  const fs::path original = home_ / "Logs/k4t4t/lumarolog-2024-03-09-session-1A2B3C4D.ktlog";
  writeText(original, "segment");

  auto trashed = trash_.trashItem(original);
  ASSERT_TRUE(trashed.has_value()) << trashed.error().description();
  EXPECT_EQ(*trashed, trashFolder_ / "files" / original.filename());
  EXPECT_FALSE(fs::exists(original));
  EXPECT_EQ(contentsOf(*trashed), "segment");
  EXPECT_EQ(contentsOf(trashFolder_ / "info" / (original.filename().string() + ".trashinfo")),
            "[Trash Info]\nPath=" + original.string() + "\nDeletionDate=" + expectedDeletionDate() +
                "\n");
  EXPECT_EQ(fs::status(trashFolder_).permissions(), fs::perms::owner_all);
}

TEST_F(TrashTest, EscapesThePathAsAUri) {
  const fs::path original = home_ / "Transcripts/v1/小米 100%.json";
  writeText(original, "{}");
  ASSERT_TRUE(trash_.trashItem(original).has_value());
  const std::string info = contentsOf(trashFolder_ / "info/小米 100%.json.trashinfo");
  const std::string escapedFolder = (home_ / "Transcripts/v1/").string();
  EXPECT_NE(info.find("Path=" + escapedFolder + "%E5%B0%8F%E7%B1%B3%20100%25.json\n"),
            std::string::npos)
      << info;
}

TEST_F(TrashTest, SameNamesGetNumberedAndNothingInTheTrashIsReplaced) {
  const fs::path first = home_ / "a/report.json";
  const fs::path second = home_ / "b/report.json";
  const fs::path third = home_ / "c/report.json";
  writeText(first, "first");
  writeText(second, "second");
  writeText(third, "third");
  // A stray item in files/ without a record must survive as well.
  writeText(trashFolder_ / "files/report.json.3", "stray");

  ASSERT_TRUE(trash_.trashItem(first).has_value());
  ASSERT_TRUE(trash_.trashItem(second).has_value());
  auto last = trash_.trashItem(third);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->filename(), "report.json.4");

  EXPECT_EQ(contentsOf(trashFolder_ / "files/report.json"), "first");
  EXPECT_EQ(contentsOf(trashFolder_ / "files/report.json.2"), "second");
  EXPECT_EQ(contentsOf(trashFolder_ / "files/report.json.3"), "stray");
  EXPECT_EQ(contentsOf(trashFolder_ / "files/report.json.4"), "third");
  EXPECT_EQ(namesIn(trashFolder_ / "info"),
            (std::vector<std::string>{"report.json.2.trashinfo", "report.json.4.trashinfo",
                                      "report.json.trashinfo"}));
  EXPECT_NE(
      contentsOf(trashFolder_ / "info/report.json.4.trashinfo").find("Path=" + third.string()),
      std::string::npos);
}

TEST_F(TrashTest, MovesFoldersWholeAndLinksThemselves) {
  const fs::path folder = home_ / "Recordings/2025-03-07";
  writeText(folder / "session/manifest.json", "{}");
  const fs::path target = home_ / "kept.txt";
  writeText(target, "kept");
  const fs::path link = home_ / "link";
  fs::create_symlink(target, link);

  // A trailing separator still names the folder.
  auto trashedFolder = trash_.trashItem(folder.string() + "/");
  ASSERT_TRUE(trashedFolder.has_value());
  EXPECT_EQ(trashedFolder->filename(), "2025-03-07");
  EXPECT_EQ(contentsOf(*trashedFolder / "session/manifest.json"), "{}");

  auto trashedLink = trash_.trashItem(link);
  ASSERT_TRUE(trashedLink.has_value());
  EXPECT_TRUE(fs::is_symlink(*trashedLink));
  EXPECT_EQ(contentsOf(target), "kept");
}

TEST_F(TrashTest, RelativePathsAreRecordedAbsolute) {
  const fs::path original = home_ / "relative.txt";
  writeText(original, "x");
  const fs::path previous = fs::current_path();
  fs::current_path(home_.path());
  auto trashed = trash_.trashItem("./relative.txt");
  fs::current_path(previous);
  ASSERT_TRUE(trashed.has_value());
  EXPECT_NE(contentsOf(trashFolder_ / "info/relative.txt.trashinfo")
                .find("Path=" + original.string() + "\n"),
            std::string::npos);
}

TEST_F(TrashTest, FailuresAreReturnedAndLeaveNoRecord) {
  const fs::path kept = home_ / "kept.txt";
  writeText(kept, "kept");
  fs::create_directories(trashFolder_);

  struct Case {
    const char* label;
    fs::path item;
    std::string operation;
    int code;
  };
  const Case cases[] = {
      {"missing item", home_ / "missing.txt", "lstat", ENOENT},
      {"the root folder", "/", "trash", EINVAL},
      {"empty path", "", "trash", EINVAL},
      // The trash lives inside this folder: a folder cannot move into itself.
      {"a folder holding the trash", home_ / ".local", "rename", EINVAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto result = trash_.trashItem(c.item);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().operation, c.operation);
    EXPECT_EQ(result.error().code, c.code);
    EXPECT_TRUE(namesIn(trashFolder_ / "info").empty());
  }
  EXPECT_TRUE(fs::is_directory(home_ / ".local/share/Trash/files"));

  // A trash folder that cannot be made: a plain file stands in its place.
  const fs::path blocked = home_ / "blocked";
  writeText(blocked, "not a folder");
  Trash blockedTrash(blocked, clock_);
  auto result = blockedTrash.trashItem(kept);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, ENOTDIR);
  EXPECT_EQ(contentsOf(kept), "kept");
}

TEST_F(TrashTest, LongNamesAreShortenedToFitTheRecord) {
  // 84 three-byte characters: 252 bytes, a legal name whose record name would not be.
  std::string name;
  for (int i = 0; i < 84; ++i) {
    name += "遥";
  }
  const fs::path original = home_ / name;
  writeText(original, "long");
  auto trashed = trash_.trashItem(original);
  ASSERT_TRUE(trashed.has_value()) << trashed.error().description();
  const std::string trashedName = trashed->filename().string();
  EXPECT_EQ(trashedName.size(), 243u);  // 81 whole characters
  EXPECT_EQ(name.compare(0, trashedName.size(), trashedName), 0);
  EXPECT_TRUE(fs::exists(trashFolder_ / "info" / (trashedName + ".trashinfo")));
}

}  // namespace
}  // namespace lumaro::platform
