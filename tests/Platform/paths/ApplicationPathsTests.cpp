#include "Platform/paths/ApplicationPaths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

TEST(ApplicationPathsTest, FoldersMapToTheXdgHomes) {
  auto paths = ApplicationPaths::fromEnvironment(
      {{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "relative/ignored"}});
  EXPECT_EQ(paths.preferences, "/cfg");
  EXPECT_EQ(paths.applicationSupport, "/home/ada/.local/share");
  EXPECT_EQ(paths.logs, "/home/ada/.local/state");
  EXPECT_EQ(paths.trash, "/home/ada/.local/share/Trash");
  EXPECT_EQ(paths.supportFolder(), "/home/ada/.local/share/k4t4t");
  EXPECT_EQ(paths.diagnosticsFolder(), "/home/ada/.local/share/Lumaro/Diagnostics");
  EXPECT_EQ(paths.logFolder(), "/home/ada/.local/state/k4t4t");
}

TEST(ApplicationPathsTest, FoldersAreAbsentWithoutAHome) {
  auto paths = ApplicationPaths::fromEnvironment({{"XDG_STATE_HOME", "/state"}});
  EXPECT_EQ(paths.preferences, std::nullopt);
  EXPECT_EQ(paths.applicationSupport, std::nullopt);
  EXPECT_EQ(paths.trash, std::nullopt);
  EXPECT_EQ(paths.supportFolder(), std::nullopt);
  EXPECT_EQ(paths.diagnosticsFolder(), std::nullopt);
  EXPECT_EQ(paths.logFolder(), "/state/k4t4t");
}

TEST(ApplicationPathsTest, TheFirstExistingFolderIsTheFirstThatIsAFolderNow) {
  lumaro::test::TemporaryFolder root;
  namespace fs = std::filesystem;
  fs::create_directories(root / "second");
  fs::create_directories(root / "third");
  std::ofstream(root / "file") << "not a folder";
  fs::create_directory_symlink(root / "third", root / "link");
  fs::create_symlink(root / "gone", root / "dangling");
  struct Case {
    const char* name;
    std::vector<fs::path> folders;
    std::optional<fs::path> first;
  };
  const Case cases[] = {
      {"none given", {}, std::nullopt},
      {"missing ones are passed over",
       {root / "missing", root / "second", root / "third"},
       root / "second"},
      {"a file is no folder", {root / "file", root / "third"}, root / "third"},
      {"a dangling link is no folder", {root / "dangling", root / "third"}, root / "third"},
      {"a link to a folder counts", {root / "link", root / "second"}, root / "link"},
      {"none exists", {root / "missing", root / "file"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(firstExistingFolder(c.folders), c.first);
  }
}

TEST(ApplicationPathsTest, TheRuntimeFolderIsAnAbsoluteXdgRuntimeDirOnly) {
  EXPECT_EQ(ApplicationPaths::fromEnvironment({{"XDG_RUNTIME_DIR", "/run/user/1000"}}).runtime,
            "/run/user/1000");
  EXPECT_EQ(ApplicationPaths::fromEnvironment({{"XDG_RUNTIME_DIR", "run"}}).runtime, std::nullopt);
  EXPECT_EQ(ApplicationPaths::fromEnvironment({{"HOME", "/home/ada"}}).runtime, std::nullopt);
  EXPECT_EQ(ApplicationPaths::underRoot("/sim").runtime, "/sim/Runtime");
}

TEST(ApplicationPathsTest, ApplicationFoldersFollowTheXdgDataFolders) {
  using Folders = std::vector<std::filesystem::path>;
  const std::pair<EnvironmentVariables, Folders> cases[] = {
      {{{"XDG_DATA_HOME", "/data/home"}, {"XDG_DATA_DIRS", "/a:/b/"}},
       {"/data/home/applications", "/a/applications", "/b/applications"}},
      {{{"HOME", "/home/ann"}},
       {"/home/ann/.local/share/applications", "/usr/local/share/applications",
        "/usr/share/applications"}},
      {{{"HOME", "/home/ann"}, {"XDG_DATA_HOME", ""}, {"XDG_DATA_DIRS", ""}},
       {"/home/ann/.local/share/applications", "/usr/local/share/applications",
        "/usr/share/applications"}},
      // Relative entries and empty ones are ignored.
      {{{"XDG_DATA_HOME", "relative"}, {"XDG_DATA_DIRS", "::rel:/c"}}, {"/c/applications"}},
  };
  for (const auto& [variables, folders] : cases) {
    EXPECT_EQ(ApplicationPaths::fromEnvironment(variables).applications, folders);
  }
  EXPECT_EQ(ApplicationPaths::underRoot("/sim").applications, Folders{"/sim/Applications"});
}

TEST(ApplicationPathsTest, DefaultApplicationListsFollowConfigThenDataFolders) {
  using Folders = std::vector<std::filesystem::path>;
  const std::pair<EnvironmentVariables, Folders> cases[] = {
      {{{"XDG_CONFIG_HOME", "/config"},
        {"XDG_CONFIG_DIRS", "/etc/one:rel:/etc/two"},
        {"XDG_DATA_HOME", "/data"},
        {"XDG_DATA_DIRS", "/usr/share"}},
       {"/config", "/etc/one", "/etc/two", "/data/applications", "/usr/share/applications"}},
      {{{"HOME", "/home/ann"}, {"XDG_CONFIG_DIRS", ""}, {"XDG_DATA_DIRS", "/usr/share"}},
       {"/home/ann/.config", "/etc/xdg", "/home/ann/.local/share/applications",
        "/usr/share/applications"}},
  };
  for (const auto& [variables, folders] : cases) {
    EXPECT_EQ(ApplicationPaths::fromEnvironment(variables).defaultApplicationListFolders(),
              folders);
  }
  EXPECT_EQ(ApplicationPaths::fromEnvironment({{"PATH", "/usr/bin::bin:/bin"}}).programs,
            (Folders{"/usr/bin", "/bin"}));
  EXPECT_TRUE(ApplicationPaths::fromEnvironment({}).programs.empty());
}

TEST(ApplicationPathsTest, CreatedFoldersArePrivate) {
  test::TemporaryFolder root;
  auto paths = ApplicationPaths::underRoot(root.path());
  ASSERT_TRUE(createPrivateFolder(*paths.diagnosticsFolder()).has_value());
  for (const auto& folder : {*paths.applicationSupport, *paths.applicationSupport / "Lumaro",
                             *paths.diagnosticsFolder()}) {
    SCOPED_TRACE(folder.string());
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
  }
}

}  // namespace
}  // namespace lumaro::platform
