#include "Kestrune/localization/KestruneResourceBundle.h"

#include <gtest/gtest.h>

#include "Platform/bundle/BundleInformation.h"
#include "Platform/environment/ProcessEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using lumaro::platform::BundleInformation;
using lumaro::platform::ProcessEnvironment;
using lumaro::platform::ResourceBundle;

// A working directory with a main bundle and development folders of every kind: "onlyChinese"
// holds just the Chinese language folder, "noTables" a language folder of another language,
// and "Resources" (the working directory's own) the English one.
class ResourceRoots : public ::testing::Test {
 protected:
  ResourceRoots() {
    fs::create_directories(folder / "main");
    fs::create_directories(folder / "onlyChinese/zh-Hans.lproj");
    fs::create_directories(folder / "noTables/de.lproj");
    fs::create_directories(folder / "Resources/en.lproj");
  }

  fs::path chosen(const ResourceBundle& main, std::optional<std::string> root) {
    ProcessEnvironment environment;
    if (root) {
      environment.variables["KESTRUNE_RESOURCE_ROOT"] = *root;
    }
    return KestruneResourceBundle::mainOrDevelopment(main, environment, folder.path()).folder();
  }

  lumaro::test::TemporaryFolder folder;
};

TEST_F(ResourceRoots, ChoosesTheFirstBundleThatHoldsALanguageFolder) {
  const ResourceBundle bareMain = *ResourceBundle::open(folder / "main");
  struct Case {
    const char* name;
    std::optional<std::string> root;
    fs::path expected;
  };
  const Case cases[] = {
      {"root with only Chinese", (folder / "onlyChinese").string(), folder / "onlyChinese"},
      {"relative root", "onlyChinese", folder / "onlyChinese"},
      {"root with a trailing slash", (folder / "onlyChinese/").string(), folder / "onlyChinese"},
      {"empty root is ignored", "", folder / "Resources"},
      {"unset root", std::nullopt, folder / "Resources"},
      {"root without tables", (folder / "noTables").string(), folder / "Resources"},
      {"root that does not exist", (folder / "missing").string(), folder / "Resources"},
      {"root that is a file", "/dev/null", folder / "Resources"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(chosen(bareMain, c.root), c.expected);
  }
}

TEST_F(ResourceRoots, PrefersTheMainBundleWithTablesAndFallsBackToIt) {
  fs::create_directories(folder / "main/zh-Hans.lproj");
  const ResourceBundle main = *ResourceBundle::open(folder / "main");
  EXPECT_EQ(chosen(main, (folder / "onlyChinese").string()), folder / "main");

  fs::remove_all(folder / "main/zh-Hans.lproj");
  fs::remove_all(folder / "Resources");
  EXPECT_EQ(chosen(main, std::nullopt), folder / "main");
  EXPECT_EQ(chosen(ResourceBundle(), std::nullopt), fs::path());
}

TEST_F(ResourceRoots, TheMainBundleIsTheResourceFolderBesideTheExecutable) {
  fs::create_directories(folder / "app/resources/en.lproj");
  auto withResources = BundleInformation::forExecutable(folder / "app/Kestrune");
  EXPECT_EQ(KestruneResourceBundle::mainBundle(withResources).folder(), folder / "app/resources");
  EXPECT_EQ(KestruneResourceBundle::mainBundle(BundleInformation()).folder(), fs::path());
}

}  // namespace
}  // namespace kestrune
