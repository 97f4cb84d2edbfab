// The record checks, the ACL header reader and the voice frame reader of dump lines and packets.

#include "AppleRemoteAudioCore/AppleRemotePacketLoggerRecord.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "AppleRemoteAudioCore/AppleRemoteVoiceFrame.h"
#include "tests/support/PacketLoggerWriter.h"

namespace lumaro::remoteaudio {
namespace {

using test::hexBytes;

TEST(AppleRemotePacketLoggerRecordTests, ValidRecordIsExactlyOneRecord) {
  const Bytes empty = test::pklgRecord(0x03, {});
  EXPECT_TRUE(AppleRemotePacketLoggerRecord::isValid(empty));
  Bytes trailing = empty;
  trailing.push_back(0x00);
  EXPECT_FALSE(AppleRemotePacketLoggerRecord::isValid(trailing));
  EXPECT_FALSE(AppleRemotePacketLoggerRecord::isValid(std::span(empty).first(12)));
  Bytes shortLength = test::pklgRecord(0x03, hexBytes("00"));
  shortLength[3] = 8;
  EXPECT_FALSE(AppleRemotePacketLoggerRecord::isValid(shortLength));
  // A length field that wraps when four is added must not pass for a short record.
  const Bytes huge = hexBytes("FF FF FF FF 0000000000000000 03");
  EXPECT_FALSE(AppleRemotePacketLoggerRecord::isValid(huge));
}

TEST(AppleRemotePacketLoggerRecordTests, ProfileRequiredNote) {
  const Bytes text = bytesOf("Bluetooth Profile Required");
  const Bytes oneNul = test::joined({text, hexBytes("00")});
  const Bytes twoNuls = test::joined({text, hexBytes("0000")});
  EXPECT_TRUE(AppleRemotePacketLoggerRecord::isProfileRequired(test::pklgRecord(0xFC, text)));
  EXPECT_TRUE(AppleRemotePacketLoggerRecord::isProfileRequired(test::pklgRecord(0xFC, oneNul)));
  EXPECT_FALSE(AppleRemotePacketLoggerRecord::isProfileRequired(test::pklgRecord(0xFC, twoNuls)));
  EXPECT_TRUE(AppleRemotePacketLoggerRecord::isProfileRequired(text));
  EXPECT_TRUE(AppleRemotePacketLoggerRecord::isProfileRequired(oneNul));
  EXPECT_FALSE(AppleRemotePacketLoggerRecord::isProfileRequired(bytesOf("Bluetooth Profile")));
  // The text in a record of another type is not the note.
  EXPECT_FALSE(AppleRemotePacketLoggerRecord::isProfileRequired(test::pklgRecord(0x03, text)));
}

TEST(AppleRemotePacketLoggerRecordTests, ACLHeaderAndMadeRecords) {
  EXPECT_EQ(readACLHeader(hexBytes("BC 2A 07 00")),
            (ACLHeader{.handle = 0xABC, .boundary = 2, .dataLength = 7}));
  // The top two bits belong to no field.
  EXPECT_EQ(readACLHeader(hexBytes("40 D0 00 01")),
            (ACLHeader{.handle = 0x040, .boundary = 1, .dataLength = 256}));
  EXPECT_EQ(readACLHeader(hexBytes("40 00 00")), std::nullopt);
  EXPECT_EQ(packetLoggerRecord(0x03, hexBytes("40 20 00 00")),
            hexBytes("0000000D 0000000000000000 03 40200000"));
  EXPECT_EQ(recordLength(hexBytes("01 02 03")), std::nullopt);
  EXPECT_EQ(recordLength(hexBytes("01 02 03 04 05")), 0x01020304u);
}

struct DumpLineCase {
  std::string_view name;
  std::string line;
  std::optional<std::string_view> handle;
};

// The notification bytes of every line: ACL header, L2CAP length, channel 4, opcode 0x1B,
// attribute 0x0023, two value bytes, sequence 5, Opus length 3, B8 01 02, and a trailing byte.
constexpr std::string_view dumpPacket = "0B 00 04 00 1B 23 00 AA BB 05 00 03 B8 01 02 FF";

TEST(AppleRemoteVoiceFrameParserTests, DumpLines) {
  const std::string packet(dumpPacket);
  const DumpLineCase cases[] = {
      {"leading fields", "12:00:00.100 hci 0x0040 RECV " + packet, "0x0040"},
      {"bare", "0x0040 RECV " + packet, "0x0040"},
      {"lower-case bytes, tabs",
       std::string("0x0040\tRECV\t0b 00 04 00 1b 23 00 aa bb 05 00 03 b8 01 02"), "0x0040"},
      {"handle digits unchecked", "0xGHIJ RECV " + packet, "0xGHIJ"},
      {"five-character handle", "0x040 RECV " + packet, std::nullopt},
      {"handle without 0x", "000040 RECV " + packet, std::nullopt},
      {"RECV first", "RECV 0x0040 RECV " + packet, std::nullopt},
      {"RECV last", std::string("0x0040 RECV"), std::nullopt},
      {"no RECV", "0x0040 SEND " + packet, std::nullopt},
      {"lower-case recv", "0x0040 recv " + packet, std::nullopt},
      {"three-character trailing token", "0x0040 RECV " + packet + " ABC", std::nullopt},
      {"non-hexadecimal byte", "0x0040 RECV " + packet + " GG", std::nullopt},
  };
  for (const DumpLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto frame = AppleRemoteVoiceFrameParser::parse(std::string_view(c.line));
    if (!c.handle) {
      EXPECT_EQ(frame, std::nullopt);
      continue;
    }
    EXPECT_EQ(frame, (AppleRemoteVoiceFrame{.connectionHandle = std::string(*c.handle),
                                            .attributeHandle = 0x0023,
                                            .sequence = 5,
                                            .opusPayload = hexBytes("B8 01 02")}));
  }
}

struct VoiceBytesCase {
  std::string_view name;
  std::string_view bytes;
  bool frame;
};

TEST(AppleRemoteVoiceFrameParserTests, VoiceNotificationBytes) {
  const VoiceBytesCase cases[] = {
      {"whole", "04 00 1B 23 00 AA BB 05 00 02 B8 01", true},
      {"behind an ACL header", "40 20 0B 00 07 00 04 00 1B 23 00 AA BB 05 00 02 B8 01", true},
      {"three bytes", "04 00 1B", false},
      {"no marker", "04 00 1D 23 00 AA BB 05 00 02 B8 01", false},
      {"Opus length 1", "04 00 1B 23 00 AA BB 05 00 01 B8", false},
      {"TOC 0xB9", "04 00 1B 23 00 AA BB 05 00 02 B9 01", false},
      {"Opus packet cut", "04 00 1B 23 00 AA BB 05 00 03 B8 01", false},
      {"no Opus length", "04 00 1B 23 00 AA BB 05 00", false},
      {"first marker fails, second would pass",
       "04 00 1B 23 00 AA BB 05 00 02 B9 01 04 00 1B 23 00 AA BB 05 00 02 B8 01", false},
  };
  for (const VoiceBytesCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AppleRemoteVoiceFrameParser::parse(hexBytes(c.bytes), "0x0040").has_value(), c.frame);
  }
}

}  // namespace
}  // namespace lumaro::remoteaudio
