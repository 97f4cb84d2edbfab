// The keys of the coordinator's per-button gesture timers: every source and button pair is its
// own key, Siri Remote keys tell their adapter and token apart, and both work as map keys.

#include "Kestrune/model/ButtonRecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace kestrune {
namespace {

TEST(MobileButtonGestureKey, EverySourceAndButtonIsItsOwnKey) {
  std::unordered_set<MobileButtonGestureKey> keys;
  std::unordered_set<std::size_t> hashes;
  for (UsageEventSource source : lumaro::allCases<UsageEventSource>()) {
    for (RemoteButton button : lumaro::allCases<RemoteButton>()) {
      const MobileButtonGestureKey key{source, button};
      EXPECT_TRUE(keys.insert(key).second);
      hashes.insert(std::hash<MobileButtonGestureKey>()(key));
      EXPECT_EQ(std::hash<MobileButtonGestureKey>()(key),
                std::hash<MobileButtonGestureKey>()(MobileButtonGestureKey{source, button}));
    }
  }
  EXPECT_EQ(keys.size(), 4U * lumaro::allCases<RemoteButton>().size());
  EXPECT_EQ(hashes.size(), keys.size()) << "the hash collides within the few keys there are";

  std::unordered_map<MobileButtonGestureKey, int> timers;
  timers[{UsageEventSource::nearbyPhone, RemoteButton::ok}] = 1;
  timers[{UsageEventSource::webRemote, RemoteButton::ok}] = 2;
  timers[{UsageEventSource::nearbyPhone, RemoteButton::ok}] = 3;
  EXPECT_EQ(timers.size(), 2U);
  EXPECT_EQ((timers.at({UsageEventSource::nearbyPhone, RemoteButton::ok})), 3);
}

TEST(AppleRemoteButtonGestureKey, DevicePartsAndButtonAllCount) {
  const AppleRemoteButtonGestureKey key{{"adapter", "token"}, RemoteButton::up};
  const AppleRemoteButtonGestureKey cases[] = {
      {{"token", "adapter"}, RemoteButton::up},
      {{"adapter", "other"}, RemoteButton::up},
      {{"other", "token"}, RemoteButton::up},
      {{"adapter", "token"}, RemoteButton::down},
  };
  const std::hash<AppleRemoteButtonGestureKey> hash;
  EXPECT_EQ(key, (AppleRemoteButtonGestureKey{{"adapter", "token"}, RemoteButton::up}));
  EXPECT_EQ(hash(key), hash(AppleRemoteButtonGestureKey{{"adapter", "token"}, RemoteButton::up}));
  for (const auto& other : cases) {
    SCOPED_TRACE(other.device.adapterID + "/" + other.device.instanceToken + "/" +
                 std::string(lumaro::toRaw(other.button)));
    EXPECT_NE(key, other);
    EXPECT_NE(hash(key), hash(other));
  }
  std::unordered_map<AppleRemoteButtonGestureKey, int> repeatCounts{{key, 1}};
  ++repeatCounts[AppleRemoteButtonGestureKey{{"adapter", "token"}, RemoteButton::up}];
  EXPECT_EQ(repeatCounts.at(key), 2);
}

TEST(MobileRemoteButtonObservation, EqualBySourceAndButton) {
  const MobileRemoteButtonObservation seen{UsageEventSource::nearbyPhone, RemoteButton::home};
  EXPECT_EQ(seen,
            (MobileRemoteButtonObservation{UsageEventSource::nearbyPhone, RemoteButton::home}));
  EXPECT_NE(seen, (MobileRemoteButtonObservation{UsageEventSource::webRemote, RemoteButton::home}));
  EXPECT_NE(seen,
            (MobileRemoteButtonObservation{UsageEventSource::nearbyPhone, RemoteButton::back}));
}

}  // namespace
}  // namespace kestrune
