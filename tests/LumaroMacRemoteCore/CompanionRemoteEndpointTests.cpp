// The phone, watch and web endpoints: which slots each operation calls, in which order, and what
// it logs, with every slot filled by a recorder and with none filled.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LumaroMacRemoteCore/PhoneRemoteServer.h"
#include "LumaroMacRemoteCore/WatchBluetoothRemoteServer.h"
#include "LumaroMacRemoteCore/WebRemoteRelayClient.h"

namespace lumaro_mac_remote_core {
namespace {

using EndpointTimeline = std::vector<std::string>;

std::string describe(const WebRemoteSessionState& state) {
  if (state.is<WebRemoteSessionState::Unavailable>()) {
    return "state unavailable";
  }
  if (state.is<WebRemoteSessionState::Disabled>()) {
    return "state disabled";
  }
  return "state other";
}

// Fills the slots that the phone and watch servers share with recorders into `timeline`.
template <class Server>
void recordNearbySlots(Server& server, EndpointTimeline& timeline) {
  server.onApprovalRequested = [&timeline](const std::string&, const std::string&,
                                           const std::optional<std::string>&, BoolCompletion) {
    timeline.push_back("approval requested");
  };
  server.onApprovalCancelled = [&timeline] { timeline.push_back("approval cancelled"); };
  server.isIdentityTrusted = [&timeline](const std::string&) {
    timeline.push_back("identity trusted?");
    return true;
  };
  server.onCommand = [&timeline](RemoteButton, BoolCompletion) { timeline.push_back("command"); };
  server.onButtonEvent = [&timeline](RemoteButton, RemoteButtonPhase, BoolCompletion) {
    timeline.push_back("button event");
  };
  server.onButtonEventsReset = [&timeline] { timeline.push_back("button reset"); };
  server.onVoiceStart = [&timeline](BoolCompletion) { timeline.push_back("voice start"); };
  server.onVoiceStartResult = [&timeline](std::function<void(RemoteVoiceStartResult)>) {
    timeline.push_back("voice start result");
  };
  server.onVoiceStop = [&timeline] { timeline.push_back("voice stop"); };
  server.onAudio = [&timeline](std::vector<std::int16_t>) { timeline.push_back("audio"); };
  server.onConnectionStateChange = [&timeline](bool connected) {
    timeline.push_back(connected ? "connected" : "not connected");
  };
}

lumaro::LineLogger recordLines(EndpointTimeline& timeline) {
  return [&timeline](std::string line) { timeline.push_back(std::move(line)); };
}

TEST(PhoneRemoteServer, ReportsItselfUnavailableAndStopsInOrder) {
  EndpointTimeline timeline;
  PhoneRemoteServer server(recordLines(timeline));
  recordNearbySlots(server, timeline);
  server.onInvitationChange = [&timeline](const std::optional<PhoneRemoteInvitation>& invitation) {
    timeline.push_back(invitation ? "invitation" : "no invitation");
  };

  // Twice each, in any order: the same effects every time.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    server.stop();
    EXPECT_EQ(timeline, (EndpointTimeline{"button reset", "not connected", "no invitation"}));
    timeline.clear();
    server.start();
    EXPECT_EQ(timeline, (EndpointTimeline{"PHONE REMOTE unavailable_public_build", "not connected",
                                          "no invitation"}));
    timeline.clear();
  }
  server.updateButtonTitles({{"ok", "Select"}});
  server.notifyVoiceEnded("drained");
  EXPECT_TRUE(timeline.empty());
}

TEST(WatchBluetoothRemoteServer, ReportsItselfUnavailableAndStopsInOrder) {
  EndpointTimeline timeline;
  WatchBluetoothRemoteServer server(recordLines(timeline));
  recordNearbySlots(server, timeline);

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    server.start();
    EXPECT_EQ(timeline, (EndpointTimeline{"WATCH BLE unavailable_public_build", "not connected"}));
    timeline.clear();
    server.stop();
    EXPECT_EQ(timeline, (EndpointTimeline{"button reset", "not connected"}));
    timeline.clear();
  }
  server.updateButtonTitles({{"ok", "Select"}});
  server.notifyVoiceEnded("drained");
  EXPECT_TRUE(timeline.empty());
}

TEST(WebRemoteRelayClient, StartReportsUnavailableAndStopResetsThenDisables) {
  EndpointTimeline timeline;
  WebRemoteRelayClient client;
  client.onStateChange = [&timeline](const WebRemoteSessionState& state) {
    timeline.push_back(describe(state));
  };
  client.onApprovalRequested = [&timeline](const std::string&, const std::string&, BoolCompletion) {
    timeline.push_back("approval requested");
  };
  client.onApprovalCancelled = [&timeline] { timeline.push_back("approval cancelled"); };
  client.onCommand = [&timeline](RemoteButton, BoolCompletion) { timeline.push_back("command"); };
  client.onButtonEvent = [&timeline](RemoteButton, RemoteButtonPhase, BoolCompletion) {
    timeline.push_back("button event");
  };
  client.onButtonEventsReset = [&timeline] { timeline.push_back("button reset"); };
  client.onVoiceStart = [&timeline](BoolCompletion) { timeline.push_back("voice start"); };
  client.onVoiceStop = [&timeline] { timeline.push_back("voice stop"); };
  client.onAudio = [&timeline](std::vector<std::int16_t>) { timeline.push_back("audio"); };

  const WebRemoteSessionAuthorization authorization{WebRemoteSessionAuthorization::CloudflareV1{
      "wss://relay/session", "session", "creator", "https://join", "1234", lumaro::Date{5000}}};
  client.start(authorization, "Studio Mac", "2.0.0", {{"ok", "Select"}});
  EXPECT_EQ(timeline, (EndpointTimeline{"state unavailable"}));
  timeline.clear();
  client.stop();
  EXPECT_EQ(timeline, (EndpointTimeline{"button reset", "state disabled"}));
  timeline.clear();
  client.updateButtonTitles({{"ok", "Select"}});
  client.notifyVoiceEnded("drained");
  EXPECT_TRUE(timeline.empty());
}

TEST(CompanionRemoteEndpoints, WithoutSlotsOnlyTheServersLog) {
  EndpointTimeline timeline;
  PhoneRemoteServer phone(recordLines(timeline));
  WatchBluetoothRemoteServer watch(recordLines(timeline));
  WebRemoteRelayClient web;
  phone.start();
  phone.stop();
  watch.start();
  watch.stop();
  web.start({}, "Studio Mac", std::nullopt, {});
  web.stop();
  EXPECT_EQ(timeline, (EndpointTimeline{"PHONE REMOTE unavailable_public_build",
                                        "WATCH BLE unavailable_public_build"}));
}

}  // namespace
}  // namespace lumaro_mac_remote_core
