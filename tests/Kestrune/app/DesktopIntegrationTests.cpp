// The desktop entry and the MIME package that hand Lumaro its "k4t4t:" addresses and
// button-profile files, checked with the desktop's own tools; and what the about page's
// permission rows lead to on a Linux desktop.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "Foundation/files/Files.h"
#include "Kestrune/settings_window/SettingsAboutActions.h"
#include "Platform/workspace/linux/DesktopEntryFiles.h"
#include "Platform/workspace/linux/SettingsPanes.h"
#include "tests/support/StringTables.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/ToolOutput.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;

const char* const kProfileMimeType = "application/x-lumaro-button-profile";

fs::path packagingFile(const char* name) {
  return lumaro::test::sourceRoot() / "packaging/linux" / name;
}

std::string fileText(const fs::path& path) {
  auto text = lumaro::readFile(path);
  return text ? std::string(text->begin(), text->end()) : std::string();
}

TEST(DesktopIntegrationTest, theEntryIsValidAndHandsTheSchemeAndProfilesToTheProgram) {
  const fs::path entry = packagingFile("com.fernwick.k4t4t.desktop");
  EXPECT_EQ(lumaro::test::commandOutput("desktop-file-validate '" + entry.string() +
                                        "' 2>&1 || echo failed"),
            "");
  const auto keys = lumaro::platform::readDesktopEntry(fileText(entry));
  EXPECT_EQ(keys.mimeTypes, (std::vector<std::string>{"x-scheme-handler/k4t4t", kProfileMimeType}));
  ASSERT_TRUE(keys.exec.has_value());
  EXPECT_EQ(lumaro::platform::execProgram(*keys.exec), "Kestrune");
  // Addresses and files arrive as a list of URLs, all of them in one launch.
  EXPECT_TRUE(keys.exec->ends_with(" %U"));
}

TEST(DesktopIntegrationTest, theMimePackageNamesLumaroFilesByTheirExtension) {
  lumaro::test::TemporaryFolder folder;
  const fs::path packages = folder.path() / "mime/packages";
  fs::create_directories(packages);
  fs::copy_file(packagingFile("com.fernwick.k4t4t.xml"), packages / "com.fernwick.k4t4t.xml");
  EXPECT_EQ(lumaro::test::commandOutput(
                "XDG_DATA_HOME='" + folder.path().string() + "' update-mime-database '" +
                (folder.path() / "mime").string() + "' 2>&1 || echo failed"),
            "");
  const std::string globs = fileText(folder.path() / "mime/globs2");
  EXPECT_NE(globs.find(std::string(kProfileMimeType) + ":*.lumaro\n"), std::string::npos) << globs;
}

TEST(DesktopIntegrationTest, eachPermissionRowLeadsToTheDesktopsSettingsOrToTheRuleThatGrantsIt) {
  using lumaro::platform::DesktopSettings;
  using lumaro::platform::desktopSettingsForPane;
  EXPECT_EQ(desktopSettingsForPane(SettingsPaneLinks::kBluetooth), DesktopSettings::bluetooth);
  EXPECT_EQ(desktopSettingsForPane(SettingsPaneLinks::kAccessibility),
            DesktopSettings::accessibility);
  // No settings give the remotes' HID nodes or /dev/uinput: the row names the udev rules the
  // README installs, in both languages.
  EXPECT_EQ(desktopSettingsForPane(SettingsPaneLinks::kInputMonitoring), std::nullopt);
  const std::string readme = fileText(lumaro::test::sourceRoot() / "README.md");
  const std::string rulesFile = "packaging/linux/70-lumaro-remotes.rules";
  const std::string uinputRule = "KERNEL==\"uinput\", TAG+=\"uaccess\"";
  EXPECT_TRUE(fs::is_regular_file(lumaro::test::sourceRoot() / rulesFile));
  EXPECT_NE(readme.find(rulesFile), std::string::npos);
  EXPECT_NE(readme.find(uinputRule), std::string::npos);
  for (const auto& table : {test::englishStringTable(), test::chineseStringTable()}) {
    const auto text = table.find("permission.input_monitoring.udev_rule");
    ASSERT_NE(text, table.end());
    EXPECT_NE(text->second.find(rulesFile), std::string::npos) << text->second;
    EXPECT_NE(text->second.find(uinputRule), std::string::npos) << text->second;
  }
}

}  // namespace
}  // namespace kestrune
