#include "Kestrune/app_links/LumaroDeepLinkRequest.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrune {
namespace {

using Status = LumaroDeepLinkStatus;

struct DeepLinkCase {
  const char* url;
  std::optional<LumaroDeepLinkRequest> expected;
};

const std::string kReason64(64, 'a');

TEST(LumaroDeepLinkRequestTest, ReadsOnlyTheLaunchLinkAndTheFieldsItKnows) {
  const LumaroDeepLinkRequest nothing;
  const std::string reason64 = "k4t4t://launch?reason=" + std::string(63, 'z') + "9";
  const std::string reason65 = "k4t4t://launch?reason=" + std::string(65, 'z');
  const DeepLinkCase cases[] = {
      {"k4t4t://launch?source=MELRA&status=ready&reason=Setup.Done-1",
       LumaroDeepLinkRequest{"melra", Status::ready, "setup.done-1"}},
      // Scheme and host in any case, an empty or "/" path, no query.
      {"K4T4T://LAUNCH/", nothing},
      {"k4t4t://launch", nothing},
      {"k4t4t://launch?", nothing},
      {"k4t4t://Launch/?status=configured", LumaroDeepLinkRequest{{}, Status::configured, {}}},
      // Another scheme, host or path; a user, password, port or fragment.
      {"melra://launch", std::nullopt},
      {"k4t4t://setup", std::nullopt},
      {"k4t4t:launch", std::nullopt},
      {"k4t4t://launch/now", std::nullopt},
      {"k4t4t://launch//", std::nullopt},
      {"k4t4t://user@launch/", std::nullopt},
      {"k4t4t://:secret@launch/", std::nullopt},
      {"k4t4t://launch:8080/", std::nullopt},
      {"k4t4t://launch/#", std::nullopt},
      {"k4t4t://launch?status=ready#top", std::nullopt},
      {"k4t4t://launch?status=ready reason", std::nullopt},
      // Any name twice, read or not, fails the link.
      {"k4t4t://launch?status=ready&status=failed", std::nullopt},
      {"k4t4t://launch?tool=a&tool=b", std::nullopt},
      {"k4t4t://launch?source&source=melra", std::nullopt},
      // Names are matched exactly, so "Status" is another name.
      {"k4t4t://launch?status=ready&Status=failed", LumaroDeepLinkRequest{{}, Status::ready, {}}},
      // A field it does not know is left absent.
      {"k4t4t://launch?source=doubao&status=done", nothing},
      {"k4t4t://launch?source&status&reason", nothing},
      {"k4t4t://launch?status=Ready", nothing},
      {"k4t4t://launch?source=%4Delra&status=re%61dy",
       LumaroDeepLinkRequest{"melra", Status::ready, {}}},
      {"k4t4t://launch?status=failed&extra=1", LumaroDeepLinkRequest{{}, Status::failed, {}}},
      // Reasons: 1 to 64 bytes of letters, digits, "_", "-" and ".", lower-cased.
      {reason64.c_str(), LumaroDeepLinkRequest{{}, {}, std::string(63, 'z') + "9"}},
      {reason65.c_str(), nothing},
      {"k4t4t://launch?reason=", nothing},
      {"k4t4t://launch?reason=a%20b", nothing},
      {"k4t4t://launch?reason=a/b", nothing},
      {"k4t4t://launch?reason=a%2Fb", nothing},
      {"k4t4t://launch?reason=caf%C3%A9", nothing},
      {"k4t4t://launch?reason=a+b", nothing},
      {"k4t4t://launch?reason=Mic_Ready.2", LumaroDeepLinkRequest{{}, {}, "mic_ready.2"}},
      // The Kelvin sign lower-cases to "k"; a dotted capital I to "i" and a combining dot.
      {"k4t4t://launch?reason=o%E2%84%AA", LumaroDeepLinkRequest{{}, {}, "ok"}},
      {"k4t4t://launch?reason=%C4%B0d", nothing},
  };
  for (const auto& [url, expected] : cases) {
    SCOPED_TRACE(url);
    EXPECT_EQ(LumaroDeepLinkRequest::parse(url), expected);
  }
}

TEST(LumaroDeepLinkRequestTest, LogLineNamesAbsentFields) {
  EXPECT_EQ((LumaroDeepLinkRequest{"melra", Status::ready, "setup.done-1"}).logLine(),
            "DEEPLINK LUMARO source=melra status=ready reason=setup.done-1");
  EXPECT_EQ(LumaroDeepLinkRequest{}.logLine(),
            "DEEPLINK LUMARO source=unknown status=none reason=none");
}

}  // namespace
}  // namespace kestrune
