// The build identity fields: each value only in its expected form, "unknown" otherwise.

#include "Kestrune/onboarding/FirstUseDiagnosticSnapshot.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

using lumaro::platform::PropertyList;
using lumaro::platform::PropertyListDictionary;

constexpr const char* kCommit = "0123456789abcdef0123456789abcdef01234567";

TEST(FirstUseDiagnosticSnapshotTest, aWellFormedBuildPrintsEveryFieldInOrder) {
  const PropertyListDictionary info{{"LumaroSourceCommit", kCommit},
                                    {"LumaroBuildChannel", "internalQA"},
                                    {"LumaroSourceDirty", false},
                                    {"LumaroPrivatePlatformVersion", "1.4.0"}};
  EXPECT_EQ(FirstUseDiagnosticSnapshot::buildIdentityFields(info),
            std::string("source_revision=") + kCommit +
                " build_channel=internalQA source_dirty=false private_platform_version=1.4.0");
  EXPECT_EQ(FirstUseDiagnosticSnapshot::buildIdentityFields({}),
            "source_revision=unknown build_channel=unknown source_dirty=unknown "
            "private_platform_version=unknown");
}

TEST(FirstUseDiagnosticSnapshotTest, eachValueOutOfItsFormIsUnknownOnItsOwn) {
  struct Case {
    const char* key;
    PropertyList value;
    std::string field;  // the field as printed
  };
  const std::string upperCommit = "0123456789ABCDEF0123456789ABCDEF01234567";
  const Case cases[] = {
      {"LumaroSourceCommit", kCommit, std::string("source_revision=") + kCommit},
      {"LumaroSourceCommit", upperCommit, "source_revision=unknown"},
      {"LumaroSourceCommit", std::string(kCommit).substr(1), "source_revision=unknown"},
      {"LumaroSourceCommit", std::int64_t{1}, "source_revision=unknown"},
      {"LumaroBuildChannel", "beta", "build_channel=beta"},
      {"LumaroBuildChannel", "Beta", "build_channel=unknown"},
      {"LumaroBuildChannel", "internalqa", "build_channel=unknown"},
      {"LumaroBuildChannel", true, "build_channel=unknown"},
      {"LumaroSourceDirty", true, "source_dirty=true"},
      {"LumaroSourceDirty", "true", "source_dirty=unknown"},
      {"LumaroPrivatePlatformVersion", "10.20.300", "private_platform_version=10.20.300"},
      {"LumaroPrivatePlatformVersion", "1.4", "private_platform_version=unknown"},
      {"LumaroPrivatePlatformVersion", "1.4.0.2", "private_platform_version=unknown"},
      {"LumaroPrivatePlatformVersion", "1..0", "private_platform_version=unknown"},
      {"LumaroPrivatePlatformVersion", "1.4.0 ", "private_platform_version=unknown"},
      {"LumaroPrivatePlatformVersion", "1.4." + std::string(29, '0'),
       "private_platform_version=unknown"},  // 33 characters
      {"LumaroPrivatePlatformVersion", "1.4." + std::string(28, '0'),
       "private_platform_version=1.4.0000000000000000000000000000"},  // 32
  };
  for (const auto& [key, value, field] : cases) {
    SCOPED_TRACE(std::string(key) + " -> " + field);
    const std::string fields = FirstUseDiagnosticSnapshot::buildIdentityFields({{key, value}});
    EXPECT_NE((" " + fields + " ").find(" " + field + " "), std::string::npos) << fields;
  }
}

}  // namespace
}  // namespace kestrune
