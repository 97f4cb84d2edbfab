#include "Platform/bundle/BundleInformation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

// The folder the build wrote this test's bundle information into, from CTest; the executable
// it names is not there.
std::filesystem::path bundleFolder() {
  return test::pathFromTestEnvironment("LUMARO_BUNDLE_FOLDER");
}

TEST(BundleInformationTest, TheBuildWritesTheValuesBesideTheExecutable) {
  auto bundle = BundleInformation::forExecutable(bundleFolder() / "Kestrune");
  EXPECT_EQ(bundle.bundleIdentifier(), LUMARO_EXPECTED_BUNDLE_IDENTIFIER);
  EXPECT_EQ(bundle.shortVersion(), LUMARO_EXPECTED_SHORT_VERSION);
  EXPECT_EQ(bundle.build(), LUMARO_EXPECTED_BUILD_NUMBER);
  EXPECT_EQ(bundle.buildChannel(), LUMARO_EXPECTED_BUILD_CHANNEL);
  EXPECT_EQ(bundle.privatePlatformVersion(), LUMARO_EXPECTED_PLATFORM_VERSION);
  EXPECT_EQ(bundle.hciCandidate(), LUMARO_EXPECTED_HCI_CANDIDATE);
  EXPECT_EQ(bundle.text("CFBundleExecutable"), "Kestrune");
  // Built where git can read the checkout, the commit and a Boolean dirty flag are recorded;
  // built from a source archive, neither.
  if (LUMARO_EXPECTED_SOURCE_UNDER_GIT) {
    ASSERT_TRUE(bundle.sourceCommit().has_value());
    EXPECT_TRUE(std::regex_match(*bundle.sourceCommit(), std::regex("[0-9a-f]{40}")));
    EXPECT_TRUE(bundle.sourceDirty().has_value());
  } else {
    EXPECT_EQ(bundle.sourceCommit(), std::nullopt);
    EXPECT_EQ(bundle.sourceDirty(), std::nullopt);
  }
  ASSERT_TRUE(bundle.resourceFolder().has_value());
  EXPECT_TRUE(std::filesystem::exists(*bundle.resourceFolder() / "README.md"));
}

TEST(BundleInformationTest, PythonPlistlibReadsTheGeneratedList) {
  std::filesystem::path info = bundleFolder() / "Info.plist";
  std::string command =
      "/usr/bin/python3 -c \"import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
      "print(d['CFBundleIdentifier'], type(d.get('LumaroSourceDirty')).__name__, "
      "d['K4T4THCICandidate'])\" '" +
      info.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[256] = {};
  std::string output;
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    output += buffer;
  }
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(output, std::string(LUMARO_EXPECTED_BUNDLE_IDENTIFIER) + " " +
                        (LUMARO_EXPECTED_SOURCE_UNDER_GIT ? "bool" : "NoneType") + " " +
                        (LUMARO_EXPECTED_HCI_CANDIDATE ? "True" : "False") + "\n");
}

TEST(BundleInformationTest, ValuesOfTheWrongKindReadAsAbsent) {
  BundleInformation bundle(PropertyListDictionary{
      {"CFBundleIdentifier", PropertyList(7)},
      {"LumaroSourceDirty", PropertyList("true")},
      {"K4T4THCICandidate", PropertyList(1)},
      {"LumaroDiagnosticPublicKey", PropertyList(Bytes{1})},
      {"LumaroBuildChannel", PropertyList("beta")},
  });
  EXPECT_EQ(bundle.bundleIdentifier(), std::nullopt);
  EXPECT_EQ(bundle.identifierOrDefault(), "com.fernwick.k4t4t");
  EXPECT_EQ(bundle.sourceDirty(), std::nullopt);
  EXPECT_FALSE(bundle.hciCandidate());
  EXPECT_EQ(bundle.diagnosticPublicKey(), std::nullopt);
  EXPECT_EQ(bundle.buildChannel(), "beta");

  BundleInformation flagged(PropertyListDictionary{{"K4T4THCICandidate", PropertyList(true)},
                                                   {"LumaroSourceDirty", PropertyList(false)}});
  EXPECT_TRUE(flagged.hciCandidate());
  EXPECT_EQ(flagged.sourceDirty(), false);
}

TEST(BundleInformationTest, AnExecutableWithoutABundleHasNoValues) {
  auto bundle = BundleInformation::forExecutable("/nonexistent/folder/Kestrune");
  EXPECT_TRUE(bundle.infoDictionary().empty());
  EXPECT_EQ(bundle.resourceFolder(), std::nullopt);
  EXPECT_EQ(bundle.identifierOrDefault(), kDefaultBundleIdentifier);
  auto self = BundleInformation::currentExecutable();
  ASSERT_TRUE(self.has_value());
  EXPECT_EQ(self->filename(), "PlatformTests");
}

}  // namespace
}  // namespace lumaro::platform
