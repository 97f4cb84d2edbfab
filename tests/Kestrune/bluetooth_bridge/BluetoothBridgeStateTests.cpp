// The bridge's vocabulary: the status text of each published state, the printed phases, and the
// cool-down of the cached target.

#include <gtest/gtest.h>

#include "Kestrune/bluetooth_bridge/BluetoothBridgeState.h"

namespace kestrune {
namespace {

using S = BluetoothBridgeState;
using Kind = BluetoothLifecyclePhase::Kind;
using Lookup = BluetoothReconnectPolicy::CachedTargetLookup;

// The uptime `seconds` after the clock's origin.
lumaro::MonotonicTime atSecond(double seconds) {
  return lumaro::uptimeAt(lumaro::fromSeconds(seconds));
}

TEST(BluetoothBridgeState, EachStateHasItsStatusTextAndDescription) {
  const LocalizedMessage off{"bluetooth.status.off", {}};
  const LocalizedMessage failed{"connection.error.voice_channel_subscription_failed", {"Busy"}};
  struct Row {
    S state;
    std::string key;
    std::string description;
  };
  for (const Row& row : {
           Row{S::BluetoothUnavailable{off}, "bluetooth.status.off",
               "bluetoothUnavailable bluetooth.status.off"},
           Row{S::Ready{"MI RC"}, "connection.status.connected_to_device", "ready MI RC"},
           Row{S::Failed{failed}, failed.key,
               "failed connection.error.voice_channel_subscription_failed Busy"},
           Row{S::Stopped{}, "common.status.stopped", "stopped"},
           Row{S::Scanning{}, "connection.status.searching", "scanning"},
           Row{S::Connecting{}, "connection.status.connecting", "connecting"},
           Row{S::Discovering{}, "connection.status.initializing_voice", "discovering"},
           Row{S::Reconnecting{}, "connection.status.reconnecting", "reconnecting"},
       }) {
    EXPECT_EQ(row.state.message().key, row.key);
    EXPECT_EQ(describe(row.state), row.description);
  }
  EXPECT_EQ(S(S::Failed{failed}).message(), failed);
  EXPECT_EQ(S{}, S::Stopped{});
  EXPECT_NE(S(S::Ready{"MI RC"}), S(S::Ready{"MI RC 2"}));
}

TEST(BluetoothLifecyclePhase, PrintsItsCaseAndGeneration) {
  EXPECT_EQ(describe(BluetoothLifecyclePhase::of(Kind::ready, 12)), "ready(12)");
  EXPECT_EQ(describe(BluetoothLifecyclePhase::of(Kind::awaitingCapabilities, 3)),
            "awaitingCapabilities(3)");
  EXPECT_EQ(describe(BluetoothLifecyclePhase::of(Kind::stopped, 7)), "stopped");
  EXPECT_EQ(BluetoothLifecyclePhase::of(Kind::stopped, 7), BluetoothLifecyclePhase::stopped());
  EXPECT_TRUE(BluetoothLifecyclePhase::of(Kind::ready, 2).is(Kind::ready, 2));
  EXPECT_FALSE(BluetoothLifecyclePhase::of(Kind::ready, 2).is(Kind::ready, 1));
  EXPECT_FALSE(BluetoothLifecyclePhase::stopped().belongsTo(0));
}

TEST(BluetoothReconnectPolicy, AFailureThroughTheCachedTargetCoolsItDownWithAProbeAMinute) {
  BluetoothReconnectPolicy policy;
  policy.recordFailure(false, atSecond(5));
  EXPECT_EQ(policy.lookUpCachedTarget(atSecond(6)), Lookup::allowed);

  policy.recordFailure(true, atSecond(10));
  EXPECT_EQ(policy.consecutiveFailureCount, 2);
  EXPECT_EQ(policy.lookUpCachedTarget(atSecond(11)), Lookup::coolingDown);
  EXPECT_EQ(policy.lookUpCachedTarget(atSecond(69.9)), Lookup::coolingDown);
  EXPECT_EQ(policy.lookUpCachedTarget(atSecond(70)), Lookup::probe);
  EXPECT_EQ(policy.lookUpCachedTarget(atSecond(70.5)), Lookup::coolingDown);
  EXPECT_EQ(policy.lookUpCachedTarget(atSecond(129.9)), Lookup::coolingDown);
  EXPECT_EQ(policy.lookUpCachedTarget(atSecond(135)), Lookup::probe);
  EXPECT_EQ(policy.nextCachedTargetProbeAt, atSecond(195));
}

}  // namespace
}  // namespace kestrune
