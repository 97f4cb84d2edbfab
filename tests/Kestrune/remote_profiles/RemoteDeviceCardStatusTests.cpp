#include "Kestrune/remote_profiles/RemoteDeviceCardStatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

using S = RemoteDeviceCardStatus;
using C = RemoteDeviceCardStatusColor;
using R = RemoteFunctionReadiness;
using Display = RemoteDeviceCardStatusDisplay;
using lumaro::Date;

TEST(RemoteDeviceCardStatus, Vocabulary) {
  struct Case {
    S status;
    const char* raw;
    bool failure;
    C color;
  };
  const Case cases[] = {
      {S::connected, "connected", false, C::green},
      {S::disconnected, "disconnected", false, C::secondary},
      {S::checking, "checking", false, C::orange},
      {S::confirming, "confirming", false, C::orange},
      {S::buttonsFailed, "buttons_failed", true, C::red},
      {S::voiceFailed, "voice_failed", true, C::red},
      {S::deviceFailed, "device_failed", true, C::red},
      {S::connecting, "connecting", false, C::orange},
      {S::notFound, "not_found", true, C::red},
      {S::paused, "paused", false, C::secondary},
      {S::cancelled, "cancelled", false, C::secondary},
  };
  ASSERT_EQ(lumaro::allCases<S>().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.raw);
    EXPECT_EQ(lumaro::allCases<S>()[i], c.status);
    EXPECT_EQ(lumaro::fromRaw<S>(c.raw), c.status);
    EXPECT_EQ(isFailure(c.status), c.failure);
    EXPECT_EQ(color(c.status), c.color);
    EXPECT_EQ(localizationKey(c.status), std::string("remote.card.status.") + c.raw);
  }
  EXPECT_EQ(lumaro::fromRaw<S>("buttonsFailed"), std::nullopt);
  EXPECT_EQ(lumaro::fromRaw<S>("Connected"), std::nullopt);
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
    S status;
  };
  const Case cases[] = {
      {R::failed, R::failed, S::deviceFailed}, {R::failed, R::checking, S::buttonsFailed},
      {R::ready, R::failed, S::voiceFailed},   {R::unknown, R::failed, S::voiceFailed},
      {R::checking, R::unknown, S::checking},  {R::ready, R::checking, S::checking},
      {R::unknown, R::ready, S::confirming},   {R::ready, R::unknown, S::confirming},
      {R::ready, R::ready, S::connected},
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
    inputs.screenshotStatus = S::cancelled;
    EXPECT_EQ(remoteCardStatus(inputs), S::cancelled);
  }
}

TEST(RemoteDeviceCardStatus, CombinationForDisconnectedRemotes) {
  using RS = RemoteConnectionRecoveryStatus;
  using M = XiaomiRemoteModel;
  struct Case {
    bool history;
    M model;
    std::optional<RS> recovery;
    S status;
  };
  const Case cases[] = {
      {true, M::rc001, RS::recovering, S::connecting},
      {true, M::rc003, RS::paused, S::paused},
      {true, M::unknown, RS::cancelled, S::cancelled},
      {true, M::rc001, RS::notFound, S::notFound},
      {true, M::rc001, RS::waiting, S::disconnected},
      {true, M::rc001, RS::ready, S::disconnected},
      {true, M::rc001, std::nullopt, S::disconnected},
      {false, M::rc001, RS::recovering, S::disconnected},
      {true, M::appleSiriRemoteA2854, RS::notFound, S::disconnected},
      {true, M::chromecastVoiceRemote, RS::recovering, S::disconnected},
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

void expectObservation(RemoteCardStatusSettlingPolicy& policy, S status, double at,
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

const Display kVerifying{S::connected, true};

TEST(RemoteCardStatusSettlingPolicy, ACheckShowsAfterPointEightSeconds) {
  RemoteCardStatusSettlingPolicy policy;
  expectObservation(policy, S::disconnected, -3, {{S::disconnected, false}, std::nullopt});
  expectObservation(policy, S::checking, 0, {kVerifying, 0.8});
  expectObservation(policy, S::checking, 0.5, {kVerifying, 0.3});
  // The window is open only while now is before its end: at the end the check is shown.
  expectObservation(policy, S::checking, 0.8, {{S::checking, false}, std::nullopt});
  EXPECT_EQ(policy.transientStartedAt, Date{0});
}

TEST(RemoteCardStatusSettlingPolicy, ConnectedAndFailedCardsHoldDuringTheWindow) {
  for (S shown : {S::connected, S::voiceFailed, S::notFound}) {
    SCOPED_TRACE(lumaro::toRaw(shown));
    RemoteCardStatusSettlingPolicy policy;
    policy.observe(shown, Date{-1});
    expectObservation(policy, S::checking, 0, {{shown, false}, 0.8});
    EXPECT_EQ(policy.display, (Display{shown, false}));
    expectObservation(policy, S::confirming, 0.75, {{shown, false}, 0.05});
    expectObservation(policy, S::confirming, 0.8, {{S::confirming, false}, std::nullopt});
  }
  // Connected coming back within the window: nothing visible changes, and the run ends.
  RemoteCardStatusSettlingPolicy policy;
  policy.observe(S::connected, Date{-1});
  expectObservation(policy, S::checking, 0, {{S::connected, false}, 0.8});
  expectObservation(policy, S::connected, 0.4, {{S::connected, false}, std::nullopt});
  EXPECT_EQ(policy.transientStartedAt, std::nullopt);
}

TEST(RemoteCardStatusSettlingPolicy, OneWindowPerRun) {
  RemoteCardStatusSettlingPolicy policy;
  // A first observation with nothing shown yet verifies.
  expectObservation(policy, S::checking, 0, {kVerifying, 0.8});
  // Confirming half a second later does not restart the window.
  expectObservation(policy, S::confirming, 0.5, {kVerifying, 0.3});
  expectObservation(policy, S::confirming, 0.8, {{S::confirming, false}, std::nullopt});
  // The run goes on: a later check of it is shown at once.
  expectObservation(policy, S::checking, 5, {{S::checking, false}, std::nullopt});
  // A failure is shown at once and ends the run; a new check then holds it.
  expectObservation(policy, S::buttonsFailed, 6, {{S::buttonsFailed, false}, std::nullopt});
  EXPECT_EQ(policy.transientStartedAt, std::nullopt);
  expectObservation(policy, S::checking, 10, {{S::buttonsFailed, false}, 0.8});
  EXPECT_EQ(policy.transientStartedAt, Date{10});
}

TEST(RemoteCardStatusSettlingPolicy, OtherShownStatusesVerify) {
  for (S shown : {S::disconnected, S::connecting, S::paused, S::cancelled}) {
    SCOPED_TRACE(lumaro::toRaw(shown));
    RemoteCardStatusSettlingPolicy policy;
    policy.observe(shown, Date{-1});
    expectObservation(policy, S::confirming, 0, {kVerifying, 0.8});
    EXPECT_EQ(policy.display, kVerifying);
  }
}

}  // namespace
}  // namespace kestrune
