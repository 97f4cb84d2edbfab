#include "Kestrune/remote_profiles/RemoteDeviceNamePolicy.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kestrune {
namespace {

namespace Policy = RemoteDeviceNamePolicy;
using M = XiaomiRemoteModel;

lumaro::Uuid uuid(int n) {
  lumaro::Uuid::Bytes bytes{};
  bytes[15] = static_cast<std::uint8_t>(n);
  return lumaro::Uuid(bytes);
}

RemoteDeviceProfile profile(int n, M model, std::string customName = "") {
  RemoteDeviceProfile p;
  p.id = uuid(n);
  p.model = model;
  p.customName = std::move(customName);
  return p;
}

std::vector<int> numbers(const std::vector<RemoteDeviceProfile>& profiles) {
  std::vector<int> result;
  for (const auto& p : profiles) {
    result.push_back(p.id.bytes()[15]);
  }
  return result;
}

TEST(RemoteDeviceNamePolicy, NormalizedName) {
  struct Case {
    const char* name;
    const char* normalized;
  };
  const Case cases[] = {
      {"Living\troom\n", "Living room"},
      {"a\n\nb", "a  b"},
      {"a\r\nb", "a  b"},
      {"a\u2028b\u0085c", "a b c"},
      {"  a   b  ", "a   b"},
      {"Cafe\u0301", "Caf\u00e9"},
      {"\t\n ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Policy::normalizedName(c.name), c.normalized);
  }
}

TEST(RemoteDeviceNamePolicy, CustomNameFromSystemName) {
  struct Case {
    const char* why;
    std::optional<std::string> name;
    M model;
    std::optional<std::string> serial;
    std::optional<std::string> custom;
  };
  const Case cases[] = {
      {"absent name", std::nullopt, M::rc001, std::nullopt, std::nullopt},
      {"blank name", "   \n", M::rc001, std::nullopt, std::nullopt},
      {"adopted name in any case", " Xiaomi Bluetooth REMOTE 2\n", M::rc001, std::nullopt, ""},
      {"extra Xiaomi spelling", "小米蓝牙遥控器 2 Pro", M::rc003, std::nullopt, ""},
      {"adopted spelling", "小米蓝牙遥控器2", M::rc003, std::nullopt, ""},
      {"adopted names are factory names of unknown remotes", "MI RC", M::unknown, std::nullopt, ""},
      {"but not of Siri Remotes", "Mi RC", M::appleSiriRemoteA2854, std::nullopt, "Mi RC"},
      {"Siri Remote name", "SIRI Remote", M::appleSiriRemoteA2540, std::nullopt, ""},
      {"A2854 name on an A2540", "Apple Remote Type-C", M::appleSiriRemoteA2540, std::nullopt,
       "Apple Remote Type-C"},
      {"A2854 name", "apple remote TYPE-C", M::appleSiriRemoteA2854, std::nullopt, ""},
      {"A2540 name", "苹果遥控器 Lightning", M::appleSiriRemoteA2540, std::nullopt, ""},
      {"Chromecast name", "Chromecast Remote", M::chromecastVoiceRemote, std::nullopt, ""},
      {"Siri Remote named by its serial", "H8GXK2P1Q4", M::appleSiriRemoteA2854, "H8GXK2P1Q4", ""},
      {"serial differing in case", "h8gxk2p1q4", M::appleSiriRemoteA2854, "H8GXK2P1Q4",
       "h8gxk2p1q4"},
      {"a Xiaomi remote keeps a serial-like name", "H8GXK2P1Q4", M::rc001, "H8GXK2P1Q4",
       "H8GXK2P1Q4"},
      {"own name, normalised", "Den\tremote\n", M::rc001, std::nullopt, "Den remote"},
      {"names are data, not formats", "%s%n <b>", M::rc001, std::nullopt, "%s%n <b>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(Policy::customName(c.name, c.model, c.serial), c.custom);
  }
}

TEST(RemoteDeviceNamePolicy, DisplayNameNumbersSharedNames) {
  const std::vector<RemoteDeviceProfile> profiles = {
      profile(1, M::rc001, "Den"),    profile(2, M::rc001, ""),
      profile(3, M::rc001, " Den\n"), profile(4, M::rc001, ""),
      profile(5, M::rc003, ""),       profile(6, M::appleSiriRemoteA2540, "Solo"),
  };
  struct Case {
    RemoteDeviceProfile profile;
    std::string title;
  };
  const Case cases[] = {
      {profiles[0], "Den 1"},
      {profiles[2], "Den 2"},
      // Unnamed: grouped with every rc001, named or not.
      {profiles[1], "Xiaomi 2"},
      {profiles[3], "Xiaomi 4"},
      {profiles[4], "Xiaomi"},
      {profiles[5], "Solo"},
      // Not in the list: the bare base.
      {profile(9, M::rc001, "Den"), "Den"},
      {profile(9, M::rc001, ""), "Xiaomi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(Policy::displayName(c.profile, profiles, "Xiaomi"), c.title);
  }
}

TEST(RemoteDeviceNamePolicy, CardSortKeys) {
  EXPECT_EQ(Policy::cardSortKey(std::nullopt), "");
  EXPECT_EQ(Policy::cardSortKey(" \n"), "");
  EXPECT_EQ(Policy::cardSortKey("  Ｍｉ\t \tＲＣ  "), "mi rc");
  EXPECT_EQ(Policy::cardSortKey("Émile Zoë"), "emile zoe");
  EXPECT_EQ(Policy::cardSortKey("小米"), "xiao mi");
}

TEST(RemoteDeviceNamePolicy, CardOrder) {
  const std::map<M, std::string> modelNames = {
      {M::rc001, "Xiaomi RC001"},
      {M::rc003, "Xiaomi RC003"},
      {M::appleSiriRemoteA2854, "Siri Remote (USB-C)"},
      {M::appleSiriRemoteA2540, "Siri Remote (Lightning)"},
      {M::chromecastVoiceRemote, "Chromecast Remote"},
      {M::unknown, "Another remote"},
  };
  std::map<int, std::optional<std::string>> systemNames = {
      {1, "zeta"},     {2, "Alpha"},    {3, std::nullopt}, {4, "beta"}, {5, "beta"},
      {6, "Aardvark"}, {7, "Aardvark"}, {8, "Émile"},      {9, "Eric"}};
  const std::vector<RemoteDeviceProfile> profiles = {
      profile(7, M::unknown),
      profile(6, M::chromecastVoiceRemote),
      profile(1, M::rc001),
      profile(5, M::rc001),
      profile(4, M::rc001),
      profile(3, M::rc001),
      profile(2, M::appleSiriRemoteA2540),
      profile(9, M::rc003),
      profile(8, M::rc003),
  };
  const auto sorted = Policy::sortedForCards(
      profiles, [&](const RemoteDeviceProfile& p) { return modelNames.at(p.model); },
      [&](const RemoteDeviceProfile& p) { return systemNames.at(p.id.bytes()[15]); });
  // Xiaomi first (RC001 before RC003 by model name; by system name with the unnamed last; by
  // identifier for equal names; "Émile" sorts as "emile"), then Siri, Chromecast, unknown.
  EXPECT_EQ(numbers(sorted), (std::vector<int>{4, 5, 1, 3, 8, 9, 2, 6, 7}));
}

TEST(RemoteDeviceNamePolicy, CardsWithoutRepeatedSerial) {
  // A and B share a serial; C is a Siri Remote with the same system name (another model, so
  // another key); D has a name that is no serial; E repeats A's serial in lower case.
  const auto a = profile(1, M::rc001), b = profile(2, M::rc001), c = profile(3, M::rc003),
             d = profile(4, M::rc001), e = profile(5, M::rc001);
  std::map<int, std::optional<std::string>> names = {
      {1, "ABCD1234"}, {2, "ABCD1234"}, {3, "ABCD1234"}, {4, "Den"}, {5, "abcd1234"}};
  auto systemName = [&](const RemoteDeviceProfile& p) { return names.at(p.id.bytes()[15]); };
  struct Case {
    const char* why;
    std::vector<RemoteDeviceProfile> profiles;
    std::optional<int> selected;
    std::set<int> connected;
    std::vector<int> cards;
  };
  const Case cases[] = {
      {"B connected takes A's place", {d, a, c, b}, std::nullopt, {2}, {4, 2, 3}},
      {"neither connected keeps A", {a, b}, std::nullopt, {}, {1}},
      {"both connected keeps the first", {a, b}, std::nullopt, {1, 2}, {1}},
      {"a selected A keeps both", {a, b}, 1, {}, {1, 2}},
      {"a selection not in the list changes nothing", {a, b}, 9, {}, {1}},
      {"a lower-case name is no serial", {a, e}, std::nullopt, {5}, {1, 5}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.why);
    const auto selected = t.selected ? std::optional(uuid(*t.selected)) : std::nullopt;
    const auto cards = Policy::cardsWithoutRepeatedSerial(
        t.profiles, selected,
        [&](const RemoteDeviceProfile& p) { return t.connected.contains(p.id.bytes()[15]); },
        systemName);
    EXPECT_EQ(numbers(cards), t.cards);
  }
}

}  // namespace
}  // namespace kestrune
