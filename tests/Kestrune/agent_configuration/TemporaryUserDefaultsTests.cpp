// Removing a throw-away suite's file: exactly "<name>.plist" in the preferences folder, never
// anything else, and never an error; and sweeping the suites that killed runs left.

#include "Kestrune/agent_configuration/TemporaryUserDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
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

// Only the suites of the three kinds of run go, by their exact names, once older than a minute:
// a younger one may be another run's in progress, and every other file is someone else's.
TEST_F(TemporaryUserDefaultsTest, SweepsOnlyTheSuitesOfKilledRunsOlderThanAMinute) {
  const lumaro::VirtualClock clock;
  const std::string uuid = "0B7C3A9E-5D21-4F6A-9C8B-1E2D3F4A5B6C";
  struct Case {
    std::string name;
    double ageSeconds;
    bool swept;
  };
  const Case cases[] = {
      {"com.fernwick.k4t4t.agent-stage." + uuid + ".plist", 120, true},
      {"Kestrune.SettingsScreenshot." + uuid + ".plist", 120, true},
      {"Kestrune.OnboardingScreenshot." + uuid + ".plist", 61, true},
      {"Kestrune.OnboardingScreenshot.D4C3B2A1-0F9E-4D8C-B7A6-958473625140.plist", 30, false},
      {"org.example.other.agent-stage." + uuid + ".plist", 120, false},
      {"Kestrune.SettingsScreenshot.0b7c3a9e-5d21-4f6a-9c8b-1e2d3f4a5b6c.plist", 120, false},
      {"Kestrune.SettingsScreenshot." + uuid + ".plist.corrupt", 120, false},
      {"Kestrune.SettingsScreenshot." + uuid + "-2.plist", 120, false},
      {"Kestrune.SettingsScreenshot.plist", 120, false},
      {"com.fernwick.k4t4t.plist", 120, false},
  };
  auto expected = files();
  for (const auto& file : cases) {
    lumaro::test::writeText(preferences / file.name, "<plist/>");
    lumaro::test::setModificationDate(preferences / file.name,
                                      clock.now().addingSeconds(-file.ageSeconds));
    if (!file.swept) {
      expected.push_back("Preferences/" + file.name);
    }
  }
  // A folder of a suite's name is no suite.
  const std::string folderName = "com.fernwick.k4t4t.agent-stage." + uuid.substr(0, 35) + "D.plist";
  fs::create_directory(preferences / folderName);
  lumaro::test::setModificationDate(preferences / folderName, clock.now().addingSeconds(-120));
  expected.push_back("Preferences/" + folderName);
  std::ranges::sort(expected);
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());

  EXPECT_EQ(TemporaryUserDefaults::removeStaleSuites(preferences, "com.fernwick.k4t4t", clock), 3u);
  EXPECT_EQ(files(), expected);
  EXPECT_EQ(TemporaryUserDefaults::removeStaleSuites(std::nullopt, "com.fernwick.k4t4t", clock),
            0u);
  EXPECT_EQ(
      TemporaryUserDefaults::removeStaleSuites(folder / "Missing", "com.fernwick.k4t4t", clock),
      0u);
}

}  // namespace
}  // namespace kestrune
