// The desktop entry and the MIME package that hand Lumaro its "k4t4t:" addresses and
// button-profile files, checked with the desktop's own tools.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "Foundation/files/Files.h"
#include "Platform/workspace/linux/DesktopEntryFiles.h"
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

}  // namespace
}  // namespace kestrune
