// Removing a throw-away suite's file: exactly "<name>.plist" in the preferences folder, never
// anything else, and never an error.

#include "Kestrune/agent_configuration/TemporaryUserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/FileHelpers.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

class TemporaryUserDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(preferences);
    for (const char* name : {"com.fernwick.k4t4t.plist", "com.fernwick.k4t4t.agent-stage.A.plist",
                             "com.fernwick.k4t4t.agent-stage.A.plist.corrupt",
                             "com.fernwick.k4t4t.agent-stage.plist"}) {
      lumaro::test::writeText(preferences / name, "<plist/>");
    }
    lumaro::test::writeText(folder / "x.plist", "<plist/>");
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
      names.push_back(fs::relative(entry.path(), folder.path()).string());
    }
    std::ranges::sort(names);
    return names;
  }

  lumaro::test::TemporaryFolder folder;
  const fs::path preferences = folder / "Preferences";
};

TEST_F(TemporaryUserDefaultsTest, RemovesExactlyTheSuitesFileAndIsHarmlessAgain) {
  auto expected = files();
  std::erase(expected, "Preferences/com.fernwick.k4t4t.agent-stage.A.plist");
  TemporaryUserDefaults::removeSuite(preferences, "com.fernwick.k4t4t.agent-stage.A");
  EXPECT_EQ(files(), expected);
  TemporaryUserDefaults::removeSuite(preferences, "com.fernwick.k4t4t.agent-stage.A");
  EXPECT_EQ(files(), expected);
}

TEST_F(TemporaryUserDefaultsTest, RemovesNothingForASuiteNeverWrittenOrANameOfNoDomain) {
  const auto before = files();
  for (const char* name : {"Kestrune.SettingsScreenshot.B", "../x", "..", ".", "", "a/b"}) {
    SCOPED_TRACE(name);
    TemporaryUserDefaults::removeSuite(preferences, name);
    EXPECT_EQ(files(), before);
  }
  TemporaryUserDefaults::removeSuite(std::nullopt, "com.fernwick.k4t4t.agent-stage.A");
  TemporaryUserDefaults::removeSuite(folder / "Missing", "com.fernwick.k4t4t.agent-stage.A");
  EXPECT_EQ(files(), before);
}

}  // namespace
}  // namespace kestrune
