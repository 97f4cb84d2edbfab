#include "Kestrune/remote_profiles/VoiceRemoteCatalog.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrune {
namespace {

using M = XiaomiRemoteModel;
using P = RemotePowerState;

TEST(VoiceRemoteCatalog, Tables) {
  ASSERT_EQ(VoiceRemoteCatalog::entries().size(), 2u);
  EXPECT_EQ(VoiceRemoteCatalog::entries()[0],
            (VoiceRemoteCatalogEntry{M::rc001, "RC001-remote-photo", {"RC001"}}));
  EXPECT_EQ(VoiceRemoteCatalog::entries()[1],
            (VoiceRemoteCatalogEntry{M::rc003, "RC003-remote-photo", {"RC003"}}));
  EXPECT_EQ(VoiceRemoteCatalog::adoptedAdvertisedNames(),
            (std::set<std::string, std::less<>>{
                "mi rc", "xiaomi bluetooth remote 2", "xiaomi bluetooth remote 2 pro",
                "小米蓝牙语音遥控器", "小米蓝牙遥控器2", "小米蓝牙遥控器2 pro", "arn9"}));

  EXPECT_EQ(VoiceRemoteCatalog::photoResource(M::rc001), "RC001-remote-photo");
  EXPECT_EQ(VoiceRemoteCatalog::photoResource(M::rc003), "RC003-remote-photo");
  for (auto model :
       {M::appleSiriRemoteA2854, M::appleSiriRemoteA2540, M::chromecastVoiceRemote, M::unknown}) {
    EXPECT_EQ(VoiceRemoteCatalog::photoResource(model), std::nullopt);
  }
}

TEST(VoiceRemoteCatalog, MatchesModelNumbers) {
  struct Case {
    const char* text;
    std::optional<M> model;
  };
  const Case cases[] = {
      {" rc001\r\n", M::rc001},  {"XMRM-RC003-EU", M::rc003},
      {"rc003/rc001", M::rc001},  // catalogue order decides, not the position in the text
      {"", std::nullopt},        {" \t\n", std::nullopt},
      {"RC002", std::nullopt},   {"RC 001", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto entry = VoiceRemoteCatalog::entry(c.text);
    ASSERT_EQ(entry.has_value(), c.model.has_value());
    if (entry) {
      EXPECT_EQ(entry->model, *c.model);
    }
  }
}

TEST(RemotePowerState, DecodesBatteryLevelStatus) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::optional<P> state;
    const char* why;
  };
  const Case cases[] = {
      {{}, std::nullopt, "empty"},
      {{0x00, 0x01}, std::nullopt, "two bytes"},
      {{0x00, 0x00, 0x00}, P::unknown, "no battery present"},
      {{0x00, 0x21, 0x00}, P::charging, "charging"},
      {{0x00, 0x23, 0x00}, P::charging, "charging beats a connected source"},
      {{0x00, 0x03, 0x00}, P::externalPower, "wired source connected"},
      {{0x00, 0x09, 0x00}, P::externalPower, "wireless source connected"},
      {{0x00, 0x13, 0x00}, P::externalPower, "wired connected beside a reserved wireless value"},
      {{0x00, 0x05, 0x00}, P::unknown, "wired source state 2"},
      {{0x00, 0x19, 0x00}, P::unknown, "wireless source state 3"},
      {{0x00, 0x01, 0x00}, P::onBattery, "on battery"},
      {{0x00, 0x41, 0x00}, P::onBattery, "discharging"},
      {{0x00, 0x61, 0x00}, P::onBattery, "charge state 3"},
      {{0xFF, 0x01, 0xFF}, P::onBattery, "flags and high byte do not count"},
      {{0xFF, 0x20, 0xFF}, P::unknown, "charging without a battery present"},
      {{0x00, 0x01, 0x00, 0x55}, P::onBattery, "trailing bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(decodeBatteryLevelStatus(c.bytes), c.state);
  }
  // A slice of a larger buffer reads from its own first byte.
  const std::vector<std::uint8_t> buffer{0x00, 0x00, 0x21, 0x00};
  EXPECT_EQ(decodeBatteryLevelStatus(std::span(buffer).subspan(1)), P::charging);
}

}  // namespace
}  // namespace kestrune
