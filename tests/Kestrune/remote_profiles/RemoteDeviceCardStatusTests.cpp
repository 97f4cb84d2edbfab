#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

using CardStatus = RemoteDeviceCardStatus;
using C = RemoteDeviceCardStatusColor;
using R = RemoteFunctionReadiness;
using Display = RemoteDeviceCardStatusDisplay;
using lumaro::Date;

TEST(RemoteDeviceCardStatus, Vocabulary) {
  struct Case {
    CardStatus status;
    const char* raw;
    bool failure;
    C color;
  };
  const Case cases[] = {
      {CardStatus::connected, "connected", false, C::green},
      {CardStatus::disconnected, "disconnected", false, C::secondary},
      {CardStatus::checking, "checking", false, C::orange},
      {CardStatus::confirming, "confirming", false, C::orange},
      {CardStatus::buttonsFailed, "buttons_failed", true, C::red},
      {CardStatus::voiceFailed, "voice_failed", true, C::red},
      {CardStatus::deviceFailed, "device_failed", true, C::red},
      {CardStatus::connecting, "connecting", false, C::orange},
      {CardStatus::notFound, "not_found", true, C::red},
      {CardStatus::paused, "paused", false, C::secondary},
      {CardStatus::cancelled, "cancelled", false, C::secondary},
  };
  ASSERT_EQ(lumaro::allCases<CardStatus>().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(lumaro::allCases<CardStatus>()[i], c.status);
    EXPECT_EQ(lumaro::fromRaw<CardStatus>(c.raw), c.status);
    EXPECT_EQ(isFailure(c.status), c.failure);
    EXPECT_EQ(color(c.status), c.color);
    EXPECT_EQ(localizationKey(c.status), std::string("remote.card.status.") + c.raw);
  }
  EXPECT_EQ(lumaro::fromRaw<CardStatus>("buttonsFailed"), std::nullopt);
  EXPECT_EQ(lumaro::fromRaw<CardStatus>("Connected"), std::nullopt);
}

TEST(RemoteFunctionReadiness, FromButtonStatusKeys) {
  struct Case {
    std::optional<std::string_view> key;
    R readiness;
  };
  const Case cases[] = {
      {std::nullopt, R::unknown},
      {"button_mapping.error.device_open_failed", R::failed},
      {"button_mapping.permission.input_monitoring", R::failed},
      {"button_mapping.status.connected", R::ready},
      {"button_mapping.status.connected_fallback", R::ready},
      {"button_mapping.status.system_managed", R::ready},
      {"button_mapping.status.connected_system_actions_may_remain", R::failed},
      {"button_mapping.status.connected_later", R::checking},
      {"button_mapping.status.searching", R::checking},
      {"button_mapping.error", R::checking},
      {"", R::checking},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.value_or("(absent)"));
    EXPECT_EQ(buttonsReadiness(c.key), c.readiness);
  }
}

TEST(RemoteDeviceCardStatus, CombinationForConnectedRemotes) {
  struct Case {
    R buttons;
    R voice;
    CardStatus status;
  };
  const Case cases[] = {
      {R::failed, R::failed, CardStatus::deviceFailed},
      {R::failed, R::checking, CardStatus::buttonsFailed},
      {R::ready, R::failed, CardStatus::voiceFailed},
      {R::unknown, R::failed, CardStatus::voiceFailed},
      {R::checking, R::unknown, CardStatus::checking},
      {R::ready, R::checking, CardStatus::checking},
      {R::unknown, R::ready, CardStatus::confirming},
      {R::ready, R::unknown, CardStatus::confirming},
      {R::ready, R::ready, CardStatus::connected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.buttons) << "/" << static_cast<int>(c.voice));
    RemoteCardStatusInputs inputs{.screenshotStatus = std::nullopt,
                                  .isConnected = true,
                                  .buttons = c.buttons,
                                  .voice = c.voice,
                                  .history = true,
                                  .model = XiaomiRemoteModel::rc001,
                                  .recoveryStatus = RemoteConnectionRecoveryStatus::paused};
    EXPECT_EQ(remoteCardStatus(inputs), c.status);
    inputs.screenshotStatus = CardStatus::cancelled;
    EXPECT_EQ(remoteCardStatus(inputs), CardStatus::cancelled);
  }
}

TEST(RemoteDeviceCardStatus, CombinationForDisconnectedRemotes) {
  using RS = RemoteConnectionRecoveryStatus;
  using M = XiaomiRemoteModel;
  struct Case {
    bool history;
    M model;
    std::optional<RS> recovery;
    CardStatus status;
  };
  const Case cases[] = {
      {true, M::rc001, RS::recovering, CardStatus::connecting},
      {true, M::rc003, RS::paused, CardStatus::paused},
      {true, M::unknown, RS::cancelled, CardStatus::cancelled},
      {true, M::rc001, RS::notFound, CardStatus::notFound},
      {true, M::rc001, RS::waiting, CardStatus::disconnected},
      {true, M::rc001, RS::ready, CardStatus::disconnected},
      {true, M::rc001, std::nullopt, CardStatus::disconnected},
      {false, M::rc001, RS::recovering, CardStatus::disconnected},
      {true, M::appleSiriRemoteA2854, RS::notFound, CardStatus::disconnected},
      {true, M::chromecastVoiceRemote, RS::recovering, CardStatus::disconnected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.history << " " << lumaro::toRaw(c.model) << " "
                                    << (c.recovery ? lumaro::toRaw(*c.recovery) : "none"));
    // Readiness does not count for a remote that is not connected.
    const RemoteCardStatusInputs inputs{.screenshotStatus = std::nullopt,
                                        .isConnected = false,
                                        .buttons = R::failed,
                                        .voice = R::failed,
                                        .history = c.history,
                                        .model = c.model,
                                        .recoveryStatus = c.recovery};
    EXPECT_EQ(remoteCardStatus(inputs), c.status);
  }
}

// One observation: what it shows and when to look again.
struct Expected {
  Display display;
  std::optional<double> refreshAfter;
};

void expectObservation(RemoteCardStatusSettlingPolicy& policy, CardStatus status, double at,
                       const Expected& expected) {
  SCOPED_TRACE(testing::Message() << lumaro::toRaw(status) << " at " << at);
  const auto observed = policy.observe(status, Date{at});
  EXPECT_EQ(observed.display, expected.display);
  ASSERT_EQ(observed.refreshAfter.has_value(), expected.refreshAfter.has_value());
  if (observed.refreshAfter) {
    EXPECT_GT(*observed.refreshAfter, 0);
    EXPECT_NEAR(*observed.refreshAfter, *expected.refreshAfter, 1e-9);
  }
}

const Display kVerifying{CardStatus::connected, true};

TEST(RemoteCardStatusSettlingPolicy, ACheckShowsAfterPointEightSeconds) {
  RemoteCardStatusSettlingPolicy policy;
  expectObservation(policy, CardStatus::disconnected, -3,
                    {{CardStatus::disconnected, false}, std::nullopt});
  expectObservation(policy, CardStatus::checking, 0, {kVerifying, 0.8});
  expectObservation(policy, CardStatus::checking, 0.5, {kVerifying, 0.3});
  // The window is open only while now is before its end: at the end the check is shown.
  expectObservation(policy, CardStatus::checking, 0.8,
                    {{CardStatus::checking, false}, std::nullopt});
  EXPECT_EQ(policy.transientStartedAt, Date{0});
}

TEST(RemoteCardStatusSettlingPolicy, ConnectedAndFailedCardsHoldDuringTheWindow) {
  for (CardStatus shown : {CardStatus::connected, CardStatus::voiceFailed, CardStatus::notFound}) {
    SCOPED_TRACE(lumaro::toRaw(shown));
    RemoteCardStatusSettlingPolicy policy;
    policy.observe(shown, Date{-1});
    expectObservation(policy, CardStatus::checking, 0, {{shown, false}, 0.8});
    EXPECT_EQ(policy.display, (Display{shown, false}));
    expectObservation(policy, CardStatus::confirming, 0.75, {{shown, false}, 0.05});
    expectObservation(policy, CardStatus::confirming, 0.8,
                      {{CardStatus::confirming, false}, std::nullopt});
  }
  // Connected coming back within the window: nothing visible changes, and the run ends.
  RemoteCardStatusSettlingPolicy policy;
  policy.observe(CardStatus::connected, Date{-1});
  expectObservation(policy, CardStatus::checking, 0, {{CardStatus::connected, false}, 0.8});
  expectObservation(policy, CardStatus::connected, 0.4,
                    {{CardStatus::connected, false}, std::nullopt});
  EXPECT_EQ(policy.transientStartedAt, std::nullopt);
}

TEST(RemoteCardStatusSettlingPolicy, OneWindowPerRun) {
  RemoteCardStatusSettlingPolicy policy;
  // A first observation with nothing shown yet verifies.
  expectObservation(policy, CardStatus::checking, 0, {kVerifying, 0.8});
  // Confirming half a second later does not restart the window.
  expectObservation(policy, CardStatus::confirming, 0.5, {kVerifying, 0.3});
  expectObservation(policy, CardStatus::confirming, 0.8,
                    {{CardStatus::confirming, false}, std::nullopt});
  // The run goes on: a later check of it is shown at once.
  expectObservation(policy, CardStatus::checking, 5, {{CardStatus::checking, false}, std::nullopt});
  // A failure is shown at once and ends the run; a new check then holds it.
  expectObservation(policy, CardStatus::buttonsFailed, 6,
                    {{CardStatus::buttonsFailed, false}, std::nullopt});
  EXPECT_EQ(policy.transientStartedAt, std::nullopt);
  expectObservation(policy, CardStatus::checking, 10, {{CardStatus::buttonsFailed, false}, 0.8});
  EXPECT_EQ(policy.transientStartedAt, Date{10});
}

TEST(RemoteCardStatusSettlingPolicy, OtherShownStatusesVerify) {
  for (CardStatus shown : {CardStatus::disconnected, CardStatus::connecting, CardStatus::paused,
                           CardStatus::cancelled}) {
    SCOPED_TRACE(lumaro::toRaw(shown));
    RemoteCardStatusSettlingPolicy policy;
    policy.observe(shown, Date{-1});
    expectObservation(policy, CardStatus::confirming, 0, {kVerifying, 0.8});
    EXPECT_EQ(policy.display, kVerifying);
  }
}

}  // namespace
}  // namespace kestrune
