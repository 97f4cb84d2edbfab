// The companion remotes' button vocabulary and session values: the raw-value tables' properties
// and their golden file, the JSON text of a button, and what tells web session states apart.

#include "LumaroMacRemoteCore/RemoteButton.h"

#include <gtest/gtest.h>

#include <string>

#include "Foundation/json/JsonText.h"
#include "LumaroMacRemoteCore/PhoneRemoteInvitation.h"
#include "LumaroMacRemoteCore/WebRemoteConfiguration.h"
#include "LumaroMacRemoteCore/WebRemoteSessionState.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/RawValueTable.h"

namespace lumaro_mac_remote_core {
namespace {

TEST(CompanionRemoteVocabulary, TablesAreSound) {
  lumaro::test::expectSoundRawValueTable<RemoteButton>();
  lumaro::test::expectSoundRawValueTable<RemoteButtonPhase>();
}

TEST(CompanionRemoteVocabulary, CodedRawValuesMatchTheGoldenFile) {
  using lumaro::test::rawValueLines;
  lumaro::test::expectMatchesGoldenFile("tests/LumaroMacRemoteCore/CodedRawValues.golden",
                                        rawValueLines<RemoteButton>("RemoteButton") +
                                            rawValueLines<RemoteButtonPhase>("RemoteButtonPhase"));
}

TEST(CompanionRemoteVocabulary, ButtonsRunFromPowerToTvAndAreNamedByTheirRawValue) {
  const auto buttons = lumaro::allCases<RemoteButton>();
  ASSERT_EQ(buttons.size(), 12U);
  EXPECT_EQ(buttons.front(), RemoteButton::power);
  EXPECT_EQ(buttons.back(), RemoteButton::tv);
  EXPECT_EQ(id(RemoteButton::volumeUp), "volume_up");
}

TEST(CompanionRemoteVocabulary, OnlyTheTwelveRawValuesNameAButton) {
  // Buttons of the application's larger vocabulary are none of this one's.
  for (const char* raw : {"play_pause", "mute", "input", "volumeUp"}) {
    SCOPED_TRACE(raw);
    EXPECT_EQ(lumaro::fromRaw<RemoteButton>(raw), std::nullopt);
    auto decoded = lumaro::json::decodeText<RemoteButton>(lumaro::json::stringLiteral(raw));
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().kind, lumaro::json::DecodeErrorKind::dataCorrupted);
  }
}

TEST(CompanionRemoteVocabulary, ButtonsAreCodedAsTheirRawValues) {
  auto decoded = lumaro::json::decodeText<RemoteButton>("\"volume_up\"");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, RemoteButton::volumeUp);
  EXPECT_EQ(lumaro::json::encodeText(RemoteButton::volumeDown).value(), "\"volume_down\"");
}

TEST(WebRemoteSessionState, IsEnabledWhileSwitchedOnWhateverItsProgress) {
  using S = WebRemoteSessionState;
  const struct {
    const char* name;
    S state;
    bool enabled;
  } cases[] = {
      {"waitingForPhone", S{S::WaitingForPhone{"https://join", "1234", std::nullopt}}, true},
      {"awaitingApproval", S{S::AwaitingApproval{"https://join", "1234", "Phone"}}, true},
      {"connected", S{S::Connected{"Phone"}}, true},
      {"connecting", S{S::Connecting{}}, true},
      {"failed", S{S::Failed{"relay refused"}}, false},
      {"disabled", S{S::Disabled{}}, false},
      {"unavailable", S{S::Unavailable{}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.state.isEnabled(), c.enabled);
  }
  EXPECT_TRUE(S{}.is<S::Disabled>());
}

TEST(WebRemoteSessionState, EqualOnlyWithTheSameCaseAndEveryValueEqual) {
  using S = WebRemoteSessionState;
  const S waiting{S::WaitingForPhone{"https://join", "1234", lumaro::Date{5000}}};
  EXPECT_EQ(waiting, (S{S::WaitingForPhone{"https://join", "1234", lumaro::Date{5000}}}));
  EXPECT_NE(waiting, (S{S::WaitingForPhone{"https://join", "1234", std::nullopt}}));
  EXPECT_NE(waiting, (S{S::WaitingForPhone{"https://join", "1234", lumaro::Date{5001}}}));
  EXPECT_NE(waiting, (S{S::WaitingForPhone{"https://join", "4321", lumaro::Date{5000}}}));
  EXPECT_NE((S{S::Failed{"a"}}), (S{S::Failed{"b"}}));
  EXPECT_NE((S{S::Disabled{}}), (S{S::Unavailable{}}));
}

TEST(CompanionRemoteAddresses, AreAlwaysAbsent) {
  const PhoneRemoteInvitation invitation{"listener",          "invitation", "token",
                                         {"10.0.0.2", "mac"}, 49152,        lumaro::Date{5000}};
  EXPECT_EQ(invitation.url(), std::nullopt);
  EXPECT_EQ(WebRemoteConfiguration::relayURL({{"RELAY_URL", "https://relay"}},
                                             {{"RELAY_URL", "https://relay"}}),
            std::nullopt);
}

}  // namespace
}  // namespace lumaro_mac_remote_core
