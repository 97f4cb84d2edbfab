#include "Platform/environment/PreferredLanguages.h"

#include <gtest/gtest.h>

namespace lumaro::platform {
namespace {

TEST(PreferredLanguagesTest, LocaleNamesMapToLanguageIdentifiers) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"zh_CN.UTF-8", "zh-Hans"},
      {"zh_CN", "zh-Hans"},
      {"zh_SG.GB2312", "zh-Hans"},
      {"zh", "zh-Hans"},
      {"zh_TW.UTF-8", "zh-Hant"},
      {"zh_HK", "zh-Hant"},
      {"zh_MO", "zh-Hant"},
      {"en_GB", "en-GB"},
      {"en_US.UTF-8", "en-US"},
      {"en", "en"},
      {"de_DE.UTF-8@euro", "de-DE"},
      {"es_419", "es-419"},
      {"EN_gb", "en-GB"},
      {"C", std::nullopt},
      {"POSIX", std::nullopt},
      {"C.UTF-8", std::nullopt},
      {"", std::nullopt},
      {"english", std::nullopt},
      {"en_GBR", std::nullopt},
      {"e1_GB", std::nullopt},
  };
  for (const auto& [locale, language] : cases) {
    SCOPED_TRACE(locale);
    EXPECT_EQ(languageForLocale(locale), language);
  }
}

TEST(PreferredLanguagesTest, LanguageListComesFirstThenTheMessageLocale) {
  struct Case {
    const char* name;
    EnvironmentVariables variables;
    std::vector<std::string> languages;
  };
  const Case cases[] = {
      {"nothing set", {}, {}},
      {"LANG only", {{"LANG", "zh_CN.UTF-8"}}, {"zh-Hans"}},
      {"LC_ALL wins over LC_MESSAGES and LANG",
       {{"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "fr_FR"}},
       {"en-GB"}},
      {"empty LC_ALL is skipped", {{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE"}}, {"de-DE"}},
      {"LANGUAGE list then locale, duplicates dropped",
       {{"LANGUAGE", "zh_TW:zh_HK:en"}, {"LANG", "en.UTF-8"}},
       {"zh-Hant", "en"}},
      {"C locale adds nothing", {{"LANGUAGE", "fr"}, {"LANG", "C"}}, {"fr"}},
      {"empty list members are skipped", {{"LANGUAGE", ":en_GB::"}, {"LANG", "POSIX"}}, {"en-GB"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(preferredLanguages(c.variables), c.languages);
  }
}

TEST(ProcessEnvironmentTest, ReadsTheRunningProcess) {
  const char* argv[] = {"/opt/kestrune/Kestrune", "--agent-configure"};
  auto environment = ProcessEnvironment::current(2, argv);
  EXPECT_EQ(environment.arguments,
            (std::vector<std::string>{"/opt/kestrune/Kestrune", "--agent-configure"}));
  EXPECT_EQ(environment.processId, static_cast<int>(::getpid()));
  EXPECT_EQ(environment.operatingSystemName, "Linux");
  EXPECT_GT(environment.operatingSystemMajorVersion, 2);
  EXPECT_EQ(operatingSystemVersionFromRelease(environment.kernelRelease).text,
            environment.operatingSystemVersion);
  EXPECT_FALSE(environment.machine.empty());
  // A native build runs on the processor it was built for.
  EXPECT_EQ(buildArchitecture(), normalisedArchitecture(environment.machine));
  EXPECT_EQ(environment.variable("LUMARO_SOURCE_DIR").has_value(),
            std::getenv("LUMARO_SOURCE_DIR") != nullptr);
  EXPECT_EQ(environment.variable("LUMARO_SURELY_UNSET_VARIABLE"), std::nullopt);
}

TEST(ProcessEnvironmentTest, VersionComesFromTheKernelRelease) {
  EXPECT_EQ(operatingSystemVersionFromRelease("6.1.0-18-amd64"),
            (OperatingSystemVersion{"6.1.0", 6}));
  EXPECT_EQ(operatingSystemVersionFromRelease("5.15"), (OperatingSystemVersion{"5.15.0", 5}));
  EXPECT_EQ(operatingSystemVersionFromRelease("4.19.128-microsoft-standard"),
            (OperatingSystemVersion{"4.19.128", 4}));
  EXPECT_EQ(operatingSystemVersionFromRelease("10"), (OperatingSystemVersion{"10.0.0", 10}));
  EXPECT_EQ(operatingSystemVersionFromRelease("weird"), (OperatingSystemVersion{"0.0.0", 0}));
  EXPECT_EQ(operatingSystemVersionFromRelease("x6.1"), (OperatingSystemVersion{"0.0.0", 0}));
  EXPECT_EQ(operatingSystemVersionFromRelease(""), (OperatingSystemVersion{"0.0.0", 0}));
}

TEST(ProcessEnvironmentTest, ArchitecturesInTheSystemsOwnWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"x86_64", "x86_64"}, {"AMD64", "x86_64"},    {"x64", "x86_64"}, {"aarch64", "arm64"},
      {"arm64", "arm64"},   {"riscv64", "riscv64"}, {"", "unknown"}};
  for (const auto& [name, architecture] : cases) {
    EXPECT_EQ(normalisedArchitecture(name), architecture) << name;
  }
}

}  // namespace
}  // namespace lumaro::platform
