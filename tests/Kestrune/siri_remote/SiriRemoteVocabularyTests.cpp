// The Siri Remote identity as a map key, and its declared capabilities as a plain set of bits.

#include <gtest/gtest.h>

#include <functional>
#include <unordered_map>

#include "Kestrune/siri_remote/SiriRemoteDeclaredCapabilities.h"
#include "Kestrune/siri_remote/SiriRemoteDeviceIdentity.h"

namespace kestrune {
namespace {

TEST(SiriRemoteDeviceIdentity, KeysByBothStringsInOrder) {
  const SiriRemoteDeviceIdentity remote{"hid", "token-1"};
  const SiriRemoteDeviceIdentity swapped{"token-1", "hid"};
  const SiriRemoteDeviceIdentity otherToken{"hid", "token-2"};
  const std::hash<SiriRemoteDeviceIdentity> hash;
  EXPECT_EQ(remote, (SiriRemoteDeviceIdentity{"hid", "token-1"}));
  EXPECT_EQ(hash(remote), hash(SiriRemoteDeviceIdentity{"hid", "token-1"}));
  EXPECT_NE(remote, swapped);
  EXPECT_NE(hash(remote), hash(swapped));
  EXPECT_NE(remote, otherToken);
  EXPECT_LT(remote, otherToken);
  std::unordered_map<SiriRemoteDeviceIdentity, int> profiles{{remote, 1}, {swapped, 2}};
  profiles[SiriRemoteDeviceIdentity{"hid", "token-1"}] = 3;
  EXPECT_EQ(profiles.size(), 2U);
  EXPECT_EQ(profiles.at(remote), 3);
}

TEST(SiriRemoteDeclaredCapabilities, EmptyUntilABitIsDeclared) {
  using C = SiriRemoteDeclaredCapabilities;
  EXPECT_TRUE(C().isEmpty());
  const C declared(6);
  EXPECT_FALSE(declared.isEmpty());
  EXPECT_TRUE(declared.contains(C(2)));
  EXPECT_FALSE(C(1).contains(C(2)));
}

}  // namespace
}  // namespace kestrune
