// How the bridges judge the remotes they see (the candidate rule on the simulated host), and the
// discovery bridge's windows: the 5 s spacing, the end-of-window sweep of the remotes the system
// has connected, and the message each window ends with.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "tests/Kestrune/bluetooth_bridge/XiaomiBridgeFixture.h"

namespace kestrune::test {
namespace {

const lumaro::Uuid kOther = remoteIdentifier(2);

// One advertiser in range of the discovery bridge, and what the bridge makes of it.
struct CandidateCase {
  const char* name;
  std::optional<std::string> advertisedName;
  bool advertisesVoiceService;
  bool known;
  std::string outcome;

  friend void PrintTo(const CandidateCase& row, std::ostream* out) { *out << row.name; }
};

class DiscoveryCandidate : public XiaomiBridgeTest,
                           public ::testing::WithParamInterface<CandidateCase> {};

TEST_P(DiscoveryCandidate, isJudgedByTheCandidateRule) {
  const CandidateCase& row = GetParam();
  Remote remote(bluetooth, {.identifier = kRemote,
                            .name = row.advertisedName,
                            .advertisedName = row.advertisedName,
                            .advertisesVoiceService = row.advertisesVoiceService});
  if (row.known) {
    known.insert(kRemote);
  }
  discoveryBridge().start(false);
  at(19);
  // A second window sees the same advertiser again: a rejection is not logged twice and a
  // rejected peripheral is not judged again.
  at(25);
  bridge->refreshDiscovery(true);
  at(30);

  Lines outcomes;
  for (const std::string& line : timeline.texts()) {
    if (line.starts_with("BLE REJECTED") || line.starts_with("BLE ADOPT IGNORED") ||
        line.starts_with("note handed_over")) {
      outcomes.push_back(line);
    }
  }
  const bool adopted = row.outcome == "handed_over";
  const bool ignored = row.outcome.starts_with("BLE ADOPT IGNORED");
  Lines expected{adopted ? "note handed_over " + kRemote.uuidString() : row.outcome};
  if (adopted || ignored) {
    expected.push_back(expected.front());  // judged afresh in every window
  }
  EXPECT_EQ(outcomes, expected) << timeline.text();
  // The discovery bridge hands candidates over and connects nothing itself.
  EXPECT_EQ(remote.peripheral().centralLinkCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    XiaomiBridge, DiscoveryCandidate,
    ::testing::Values(
        CandidateCase{"knownIdentifier", "Living room", true, true, "handed_over"},
        CandidateCase{"adoptedNameWithSpacesAndCase", "  Mi rC \n", false, false, "handed_over"},
        CandidateCase{"hyphenatedNameWithVoiceService", "MI-RC", true, false,
                      "BLE REJECTED reason=unrecognized_name source=scan"},
        CandidateCase{"hyphenatedNameWithoutVoiceService", "MI-RC", false, false,
                      "BLE ADOPT IGNORED source=scan reason=no_voice_service"},
        CandidateCase{"unnamedVoiceAdvertiser", "  ", true, false,
                      "BLE REJECTED reason=unnamed source=scan"},
        CandidateCase{"foreignProductEvenWhenKnown", "Chromecast_Remote", true, true,
                      "BLE REJECTED reason=foreign_product source=scan"},
        CandidateCase{"knownIdentifierWithoutAName", std::nullopt, false, true, "handed_over"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XiaomiRemoteNames, foreignProductsAreRecognisedHoweverTheyAreSpelled) {
  for (const char* name : {"Chromecast-Remote", "CHROMECAST_remote", "Remote  G10", " g10 ",
                           "Chromecast 遥控器", "RemoteG10"}) {
    EXPECT_TRUE(ForeignVoiceRemoteProduct::isForeign(std::string(name))) << name;
  }
  for (const std::optional<std::string>& name :
       {std::optional<std::string>(), std::optional<std::string>("MI RC"),
        std::optional<std::string>("Chromecast Remote 2"), std::optional<std::string>(" _-")}) {
    EXPECT_FALSE(ForeignVoiceRemoteProduct::isForeign(name)) << name.value_or("(none)");
  }
  EXPECT_EQ(ForeignVoiceRemoteProduct::normalized(std::string(" Remote__G10-")), "remote g10");
  EXPECT_EQ(XiaomiVoiceRemoteNameMatcher::recognizedName(std::string("\t小米蓝牙遥控器2 PRO ")),
            "小米蓝牙遥控器2 pro");
  EXPECT_EQ(XiaomiVoiceRemoteNameMatcher::recognizedName(std::string("MI_RC")), std::nullopt);
}

// A profile bridge takes only its target: a foreign name is turned away even there, and other
// remotes it hears are left alone without being rejected.
TEST_F(XiaomiBridgeTest, aProfileBridgeTakesOnlyItsTargetAndNeverAForeignProduct) {
  Remote foreign(
      bluetooth,
      {.identifier = kRemote, .name = "Chromecast Remote", .advertisedName = "Chromecast Remote"});
  Remote other(bluetooth, {.identifier = kOther});
  profileBridge(kRemote).start(false);
  at(19);

  EXPECT_EQ(timeline.texts("BLE DISCOVERY operation_id=#2 generation=1 source=target_identifier"),
            (Lines{"BLE DISCOVERY operation_id=#2 generation=1 source=target_identifier "
                   "result=found",
                   "BLE DISCOVERY operation_id=#2 generation=1 source=target_identifier "
                   "result=not_adopted"}));
  EXPECT_EQ(timeline.texts("BLE REJECTED"),
            Lines{"BLE REJECTED reason=foreign_product source=target_identifier"});
  EXPECT_EQ(timeline.texts("BLE ADOPT IGNORED"),
            Lines{"BLE ADOPT IGNORED source=scan reason=identifier_mismatch"});
  EXPECT_EQ(timeline.texts("state ").back(), "state scanning");
  EXPECT_EQ(foreign.peripheral().centralLinkCount(), 0u);
  EXPECT_EQ(other.peripheral().centralLinkCount(), 0u);
}

TEST_F(XiaomiBridgeTest, aDiscoveryWindowEndsWithWaitingNotFoundOrCancelled) {
  discoveryBridge().start(false);
  EXPECT_EQ(bridge->discoveryWindowStartedAt(), start);
  at(21);
  EXPECT_EQ(timeline.matching("BLE DISCOVERY_WINDOW"),
            (Lines{"0.000 BLE DISCOVERY_WINDOW phase=started result=searching window_ms=20000",
                   "20.000 BLE DISCOVERY_WINDOW phase=completed result=waiting"}));
  EXPECT_EQ(timeline.texts("state "),
            (Lines{"state scanning", "state failed connection.history.status.waiting"}));
  // The window bounds the scan: no scan time-out, no reconnect, and the scan is off after it.
  EXPECT_EQ(timeline.matching("BLE SCAN TIMEOUT"), Lines{});
  EXPECT_EQ(timeline.matching("BLE RECONNECT"), Lines{});
  EXPECT_EQ(bluetooth.scanningCentralCount(), 0u);
  EXPECT_EQ(bridge->discoveryWindowStartedAt(), std::nullopt);

  // Windows are 5 s apart at the soonest; a manual one that finds nothing ends as not found.
  timeline.clear();
  at(24.9);
  bridge->refreshDiscovery(true);
  EXPECT_EQ(bridge->discoveryWindowStartedAt(), std::nullopt);
  at(25);
  bridge->refreshDiscovery(true);
  ASSERT_NE(bridge->discoveryWindowStartedAt(), std::nullopt);
  bridge->refreshDiscovery(false);  // one window at a time
  at(46);
  EXPECT_EQ(timeline.texts("BLE DISCOVERY_WINDOW"),
            (Lines{"BLE DISCOVERY_WINDOW phase=started result=searching window_ms=20000",
                   "BLE DISCOVERY_WINDOW phase=completed result=waiting"}));
  EXPECT_EQ(timeline.states().back(), "45.000 state failed connection.history.status.not_found");

  // Sleep ends an open window as cancelled, and no window opens until the system wakes.
  timeline.clear();
  at(50);
  bridge->reconnectNow(true);  // opens an automatic window
  at(55);
  bridge->setSystemSuspended(true, "sleep");
  bridge->refreshDiscovery(true);
  at(100);
  EXPECT_EQ(timeline.texts("BLE DISCOVERY_WINDOW"),
            (Lines{"BLE DISCOVERY_WINDOW phase=started result=searching window_ms=20000",
                   "BLE DISCOVERY_WINDOW phase=completed result=cancelled"}));
  EXPECT_EQ(timeline.states().back(), "55.000 state failed connection.history.status.cancelled");

  // On waking the deferred search runs again as an automatic window.
  timeline.clear();
  bridge->setSystemSuspended(false, "wake");
  bridge->resumeConnectionCycleIfNeeded("wake");
  EXPECT_EQ(timeline.texts(),
            (Lines{"BLE SYSTEM_SUSPENSION phase=completed result=resumed reason=wake "
                   "connection_cycle_needed=true",
                   "BLE SYSTEM_SUSPENSION phase=recovering result=requested reason=wake "
                   "lifecycle=stopped",
                   "BLE DISCOVERY_WINDOW phase=started result=searching window_ms=20000"}));
  at(121);
  EXPECT_EQ(timeline.states().back(), "120.000 state failed connection.history.status.waiting");
}

// A remote the system connects while the window is open does not advertise: the sweep at the
// window's end finds it among the system's connected remotes and hands it over.
TEST_F(XiaomiBridgeTest, theEndOfWindowSweepHandsOverARemoteTheSystemConnectedMeanwhile) {
  excluded.insert(kOther);
  Remote excludedRemote(bluetooth, {.identifier = kOther, .linkedToSystem = true});
  discoveryBridge().start(true);
  at(5);
  Remote remote(bluetooth, {.identifier = kRemote, .linkedToSystem = true});
  at(19.9);
  EXPECT_EQ(handedOver, std::vector<lumaro::Uuid>{});
  at(20);
  EXPECT_EQ(handedOver, std::vector<lumaro::Uuid>{kRemote});
  EXPECT_EQ(timeline.matching("note handed_over"),
            Lines{"20.000 note handed_over " + kRemote.uuidString()});
  // The excluded remote was filtered at the start and skipped silently by the sweep.
  EXPECT_EQ(timeline.texts("BLE CANDIDATES FILTERED"),
            (Lines{"BLE CANDIDATES FILTERED operation_id=#1 generation=1 total=1 usable=0"}));
  EXPECT_EQ(timeline.states().back(), "20.000 state failed connection.history.status.not_found");

  // Excluded meanwhile (its profile bridge took it), it is not handed over again.
  excluded.insert(kRemote);
  at(25);
  bridge->refreshDiscovery(false);
  at(46);
  EXPECT_EQ(handedOver, std::vector<lumaro::Uuid>{kRemote});
}

// Without a candidate handler the discovery bridge connects what it adopts itself.
TEST_F(XiaomiBridgeTest, aDiscoveryBridgeWithoutAHandlerConnectsTheRemote) {
  Remote remote(bluetooth, {.identifier = kRemote});
  bridge = std::make_unique<XiaomiBluetoothBridge>(
      services(), timeline, XiaomiBluetoothBridge::Configuration{}, recovery);
  bridge->start(false);
  at(1);
  EXPECT_EQ(timeline.texts("BLE CONNECTING"), Lines{"BLE CONNECTING operation_id=#1 source=scan"});
  EXPECT_EQ(timeline.texts("state ").back(), "state ready MI RC");
  EXPECT_EQ(recovery.status(), RemoteConnectionRecoveryStatus::waiting);
}

}  // namespace
}  // namespace kestrune::test
