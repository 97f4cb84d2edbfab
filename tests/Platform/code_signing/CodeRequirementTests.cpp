// The one form of code requirement the system writes, who meets it, and the signing
// information a Linux build carries in its bundle information.

#include "Platform/code_signing/CodeRequirement.h"

#include <gtest/gtest.h>

#include "Platform/code_signing/linux/BundleCodeSigning.h"

namespace lumaro::platform {
namespace {

constexpr std::string_view kRequirement =
    "identifier \"com.fernwick.k4t4t\" and anchor apple generic and certificate "
    "leaf[subject.OU] = \"LUMAROTEAM\"";

TEST(CodeRequirementTest, OnlyTheNamedIdentifierAndTeamUnderTheVendorAnchorMeetIt) {
  EXPECT_TRUE(satisfiesCodeRequirement({"com.fernwick.k4t4t", "LUMAROTEAM", true}, kRequirement));
  const CodeSigningIdentity refused[] = {
      {"com.fernwick.k4t4t.other", "LUMAROTEAM", true}, {"com.fernwick.k4t4", "LUMAROTEAM", true},
      {"com.fernwick.k4t4t", "LUMAROTEAN", true},       {"com.fernwick.k4t4t", "", true},
      {"com.fernwick.k4t4t", "LUMAROTEAM", false},
  };
  for (const auto& identity : refused) {
    SCOPED_TRACE(identity.identifier + " " + identity.team);
    EXPECT_FALSE(satisfiesCodeRequirement(identity, kRequirement));
  }
}

TEST(CodeRequirementTest, WritesTheOneFormItReads) {
  EXPECT_EQ(codeRequirement("com.fernwick.k4t4t", "LUMAROTEAM"), kRequirement);
  EXPECT_EQ(parseCodeRequirement(codeRequirement("com.fernwick.k4t4t.K4HCIService", "TEAM123456")),
            (CodeSigningIdentity{"com.fernwick.k4t4t.K4HCIService", "TEAM123456", true}));
}

TEST(CodeRequirementTest, AnyOtherTextIsMetByNoOne) {
  const CodeSigningIdentity application{"com.fernwick.k4t4t", "LUMAROTEAM", true};
  const std::string_view texts[] = {
      "",
      "anchor apple",
      "identifier \"com.fernwick.k4t4t\"",
      "identifier \"com.fernwick.k4t4t\" and anchor apple generic and certificate "
      "leaf[subject.OU] = \"LUMAROTEAM\" or true",
      "identifier \"com.fernwick.k4t4t\" and anchor apple generic and certificate "
      "leaf[subject.OU] = \"LUMAROTEAM",
      "identifier \"\" and anchor apple generic and certificate leaf[subject.OU] = \"\"",
  };
  for (auto text : texts) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(satisfiesCodeRequirement(application, text));
  }
}

TEST(BundleCodeSigningTest, ReadsTheIdentifierAndTeamOfTheBundle) {
  BundleCodeSigning complete(BundleInformation(
      PropertyListDictionary{{"CFBundleIdentifier", "com.fernwick.k4t4t.K4HCIService"},
                             {"LumaroTeamIdentifier", "LUMAROTEAM"}}));
  EXPECT_EQ(complete.ownSigningInformation(),
            (CodeSigningIdentity{"com.fernwick.k4t4t.K4HCIService", "LUMAROTEAM", true}));
  BundleCodeSigning withoutTeam(
      BundleInformation(PropertyListDictionary{{"CFBundleIdentifier", "com.fernwick.k4t4t"}}));
  EXPECT_EQ(withoutTeam.ownSigningInformation()->team, "");
  EXPECT_EQ(BundleCodeSigning(BundleInformation()).ownSigningInformation(), std::nullopt);
}

}  // namespace
}  // namespace lumaro::platform
