// The phone, watch and web endpoints: which listener calls each operation makes, in which order,
// and what it logs.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Log.h"

#include "LumaroMacRemoteCore/PhoneRemoteServer.h"
#include "LumaroMacRemoteCore/WatchBluetoothRemoteServer.h"
#include "LumaroMacRemoteCore/WebRemoteRelayClient.h"
#include "tests/support/LogIntoTimeline.h"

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

// Records every call of the phone, watch and web listeners into `timeline`.
class EndpointRecorder final : public PhoneRemoteListener, public WebRemoteRelayListener {
 public:
  explicit EndpointRecorder(EndpointTimeline& timeline) : timeline_(timeline) {}

  bool isIdentityTrusted(const std::string&) override {
    timeline_.push_back("identity trusted?");
    return true;
  }
  void approvalRequested(const std::string&, const std::string&, const std::optional<std::string>&,
                         BoolCompletion) override {
    timeline_.push_back("approval requested");
  }
  void approvalRequested(const std::string&, const std::string&, BoolCompletion) override {
    timeline_.push_back("approval requested");
  }
  void approvalCancelled() override { timeline_.push_back("approval cancelled"); }
  void command(RemoteButton, BoolCompletion) override { timeline_.push_back("command"); }
  void buttonEvent(RemoteButton, RemoteButtonPhase, BoolCompletion) override {
    timeline_.push_back("button event");
  }
  void buttonEventsReset() override { timeline_.push_back("button reset"); }
  void voiceStartRequested(VoiceStartResultCompletion) override {
    timeline_.push_back("voice start result");
  }
  void voiceStartRequested(BoolCompletion) override { timeline_.push_back("voice start"); }
  void voiceStopped() override { timeline_.push_back("voice stop"); }
  void audioReceived(std::vector<std::int16_t>) override { timeline_.push_back("audio"); }
  void connectionStateChanged(bool connected) override {
    timeline_.push_back(connected ? "connected" : "not connected");
  }
  void invitationChanged(const std::optional<PhoneRemoteInvitation>& invitation) override {
    timeline_.push_back(invitation ? "invitation" : "no invitation");
  }
  void stateChanged(const WebRemoteSessionState& state) override {
    timeline_.push_back(describe(state));
  }

 private:
  EndpointTimeline& timeline_;
};

class CompanionRemoteEndpointTest : public ::testing::Test {
 protected:
  EndpointTimeline timeline;
  EndpointRecorder recorder{timeline};
  lumaro::test::LogIntoTimeline log{timeline};
};

TEST_F(CompanionRemoteEndpointTest, ThePhoneServerReportsItselfUnavailableAndStopsInOrder) {
  PhoneRemoteServer server(recorder);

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

TEST_F(CompanionRemoteEndpointTest, TheWatchServerReportsItselfUnavailableAndStopsInOrder) {
  WatchBluetoothRemoteServer server(recorder);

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

TEST_F(CompanionRemoteEndpointTest, TheWebClientStartReportsUnavailableAndStopResetsThenDisables) {
  WebRemoteRelayClient client(recorder);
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

TEST_F(CompanionRemoteEndpointTest, OnlyTheNearbyServersLogAndOnlyWhenStarting) {
  PhoneRemoteServer phone(recorder);
  WatchBluetoothRemoteServer watch(recorder);
  WebRemoteRelayClient web(recorder);
  lumaro::ScopedLogCapture log;
  phone.start();
  phone.stop();
  watch.start();
  watch.stop();
  web.start({}, "Studio Mac", std::nullopt, {});
  web.stop();
  EXPECT_EQ(log.lines(), (EndpointTimeline{"PHONE REMOTE unavailable_public_build",
                                           "WATCH BLE unavailable_public_build"}));
}

}  // namespace
}  // namespace lumaro_mac_remote_core
