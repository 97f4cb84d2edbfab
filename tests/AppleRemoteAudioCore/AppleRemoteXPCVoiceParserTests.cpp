// The voice parser of the trace service's blobs: framings, reassembly, the voice wrapper, locking
// on a source and following it, the counters; and tshark reading the same records.

#include "AppleRemoteAudioCore/AppleRemoteXPCVoiceParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AppleRemoteAudioCore/AppleRemotePacketLoggerRecord.h"
#include "tests/support/PacketLoggerWriter.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::remoteaudio {
namespace {

using test::aclPacket;
using test::hexBytes;
using test::pklgRecord;
using Statistics = AppleRemoteXPCVoiceParserStatistics;

// The Opus packet of a sequence number, distinct per number.
Bytes opusOf(std::uint16_t sequence) {
  return {0xB8, static_cast<std::uint8_t>(sequence >> 8), static_cast<std::uint8_t>(sequence)};
}

// A voice wrapper of `wrapperBytes` (99 or 100) behind `prefix`, zero-padded.
Bytes wrapperValue(std::uint16_t sequence, const Bytes& opus, const Bytes& prefix = {},
                   std::size_t wrapperBytes = 99) {
  Bytes value = prefix;
  value.insert(value.end(),
               {0x00, 0x00, static_cast<std::uint8_t>(sequence & 0xFF),
                static_cast<std::uint8_t>(sequence >> 8), static_cast<std::uint8_t>(opus.size())});
  value.insert(value.end(), opus.begin(), opus.end());
  value.resize(prefix.size() + wrapperBytes, 0x00);
  return value;
}

// One whole notification in one inbound record.
Bytes valueRecord(std::uint16_t handle, std::uint16_t attribute, const Bytes& value,
                  std::uint8_t opcode = 0x1B) {
  return pklgRecord(
      0x03, aclPacket(handle, 2, test::l2capFrame(test::attHandleValue(attribute, value, opcode))));
}

Bytes voiceRecord(std::uint16_t sequence, std::uint16_t handle = 0x040,
                  std::uint16_t attribute = 0x0023) {
  return valueRecord(handle, attribute, wrapperValue(sequence, opusOf(sequence)));
}

std::vector<Bytes> opusRun(std::initializer_list<std::uint16_t> sequences) {
  std::vector<Bytes> packets;
  for (const std::uint16_t sequence : sequences)
    packets.push_back(opusOf(sequence));
  return packets;
}

TEST(AppleRemoteXPCVoiceParserTests, LocksOnThreeConsecutivePacketsAndFollowsForward) {
  AppleRemoteXPCVoiceParser parser;
  const struct {
    std::uint16_t sequence;
    std::vector<Bytes> released;
  } steps[] = {
      {10, {}},
      {11, {}},
      {12, opusRun({10, 11, 12})},
      {14, opusRun({14})},
      // A repeat unlocks and starts a new run, which locks on its third packet.
      {14, {}},
      {15, {}},
      {16, opusRun({14, 15, 16})},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.sequence);
    EXPECT_EQ(parser.ingestXPCPacket(voiceRecord(step.sequence)), step.released);
  }
  EXPECT_EQ(parser.statistics().streamsLocked, 2);
  EXPECT_EQ(parser.statistics().opusPacketsEmitted, 7);
  EXPECT_EQ(parser.statistics().validVoiceWrappers, 7);
}

TEST(AppleRemoteXPCVoiceParserTests, SequenceNumbersWrap) {
  AppleRemoteXPCVoiceParser parser;
  parser.ingestXPCPacket(voiceRecord(65534));
  parser.ingestXPCPacket(voiceRecord(65535));
  EXPECT_EQ(parser.ingestXPCPacket(voiceRecord(0)), opusRun({65534, 65535, 0}));
  // Ahead by up to 32767 is followed; further is behind.
  EXPECT_EQ(parser.ingestXPCPacket(voiceRecord(32767)), opusRun({32767}));
  EXPECT_TRUE(parser.ingestXPCPacket(voiceRecord(0)).empty());
  EXPECT_EQ(parser.lockedSource(), std::nullopt);

  AppleRemoteXPCVoiceParser atTheTop;
  atTheTop.ingestXPCPacket(voiceRecord(65533));
  atTheTop.ingestXPCPacket(voiceRecord(65534));
  atTheTop.ingestXPCPacket(voiceRecord(65535));
  EXPECT_EQ(atTheTop.ingestXPCPacket(voiceRecord(0)), opusRun({0}));
}

TEST(AppleRemoteXPCVoiceParserTests, NinthSourceEvictsTheLeastRecentCandidate) {
  // Eight sources send their first packet; the first then advances, so the second is the
  // candidate created or advanced longest ago when a ninth appears.
  const auto crowded = [] {
    AppleRemoteXPCVoiceParser parser;
    for (std::uint16_t source = 1; source <= 8; ++source)
      parser.ingestXPCPacket(voiceRecord(1, source));
    parser.ingestXPCPacket(voiceRecord(2, 1));
    parser.ingestXPCPacket(voiceRecord(1, 9));
    return parser;
  };
  AppleRemoteXPCVoiceParser advanced = crowded();
  EXPECT_EQ(advanced.ingestXPCPacket(voiceRecord(3, 1)), opusRun({1, 2, 3}));
  AppleRemoteXPCVoiceParser evicted = crowded();
  EXPECT_TRUE(evicted.ingestXPCPacket(voiceRecord(2, 2)).empty());
  EXPECT_TRUE(evicted.ingestXPCPacket(voiceRecord(3, 2)).empty());
  EXPECT_EQ(evicted.ingestXPCPacket(voiceRecord(4, 2)), opusRun({2, 3, 4}));
}

TEST(AppleRemoteXPCVoiceParserTests, LockedSourceAloneIsFollowed) {
  AppleRemoteXPCVoiceParser parser;
  for (const std::uint16_t sequence : {1, 2, 3})
    parser.ingestXPCPacket(voiceRecord(sequence));
  // Another attribute of the same connection is another source.
  EXPECT_TRUE(parser.ingestXPCPacket(voiceRecord(4, 0x040, 0x0027)).empty());
  EXPECT_TRUE(parser.ingestXPCPacket(voiceRecord(5, 0x041)).empty());
  EXPECT_EQ(parser.statistics().validVoiceWrappers, 5);
  EXPECT_EQ(parser.ingestXPCPacket(voiceRecord(4)), opusRun({4}));
  // A value that is no voice packet on the locked source unlocks it.
  EXPECT_TRUE(parser.ingestXPCPacket(valueRecord(0x040, 0x0023, hexBytes("01 02"))).empty());
  EXPECT_EQ(parser.lockedSource(), std::nullopt);
  EXPECT_TRUE(parser.ingestXPCPacket(voiceRecord(5)).empty());
}

struct WrapperCase {
  std::string_view name;
  std::function<Bytes(std::uint16_t sequence)> value;
  bool voice;
};

TEST(AppleRemoteXPCVoiceParserTests, VoiceWrapperPlacements) {
  const Bytes fa = hexBytes("FA");
  const Bytes a1fa = hexBytes("A1 FA");
  const WrapperCase cases[] = {
      {"99 bytes", [](auto s) { return wrapperValue(s, opusOf(s)); }, true},
      {"100 bytes", [](auto s) { return wrapperValue(s, opusOf(s), {}, 100); }, true},
      {"behind FA", [&](auto s) { return wrapperValue(s, opusOf(s), fa); }, true},
      {"101 bytes behind FA", [&](auto s) { return wrapperValue(s, opusOf(s), fa, 100); }, true},
      {"behind A1 FA", [&](auto s) { return wrapperValue(s, opusOf(s), a1fa); }, true},
      {"102 bytes behind A1 FA", [&](auto s) { return wrapperValue(s, opusOf(s), a1fa, 100); },
       true},
      {"behind another byte", [](auto s) { return wrapperValue(s, opusOf(s), {0xFB}); }, false},
      {"98 bytes", [](auto s) { return wrapperValue(s, opusOf(s), {}, 98); }, false},
      {"103 bytes", [&](auto s) { return wrapperValue(s, opusOf(s), a1fa, 101); }, false},
      {"TOC 0xBB",
       [](auto s) {
         Bytes opus = opusOf(s);
         opus[0] = 0xBB;
         return wrapperValue(s, opus);
       },
       true},
      {"TOC 0xBC",
       [](auto s) {
         Bytes opus = opusOf(s);
         opus[0] = 0xBC;
         return wrapperValue(s, opus);
       },
       false},
      {"Opus length 0", [](auto s) { return wrapperValue(s, {}); }, false},
      {"Opus longer than the value", [](auto s) { return wrapperValue(s, Bytes(100, 0xB8)); },
       false},
      {"one non-zero pad byte",
       [](auto s) {
         Bytes value = wrapperValue(s, opusOf(s));
         value.back() = 0x01;
         return value;
       },
       false},
  };
  for (const WrapperCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppleRemoteXPCVoiceParser parser;
    std::vector<Bytes> released;
    for (const std::uint16_t sequence : {1, 2, 3})
      released = parser.ingestXPCPacket(valueRecord(0x040, 0x0023, c.value(sequence)));
    EXPECT_EQ(parser.statistics().completedATTValues, 3);
    EXPECT_EQ(parser.statistics().validVoiceWrappers, c.voice ? 3 : 0);
    EXPECT_EQ(released.size(), c.voice ? 3u : 0u);
  }

  // A 100-byte value beginning with FA is read at offset 0 first.
  AppleRemoteXPCVoiceParser parser;
  std::vector<Bytes> released;
  for (const std::uint16_t sequence : {1, 2, 3}) {
    Bytes value = wrapperValue(sequence, opusOf(sequence), {}, 100);
    value[0] = 0xFA;
    released = parser.ingestXPCPacket(valueRecord(0x040, 0x0023, value));
  }
  EXPECT_EQ(released, opusRun({1, 2, 3}));
}

struct FramingCase {
  std::string_view name;
  Bytes blob;
  Statistics counted;
};

TEST(AppleRemoteXPCVoiceParserTests, BlobFramings) {
  const Bytes notification =
      aclPacket(0x040, 2, test::l2capFrame(test::attHandleValue(0x0023, hexBytes("01"))));
  const Bytes indication =
      aclPacket(0x040, 0, test::l2capFrame(test::attHandleValue(0x0023, hexBytes("01"), 0x1D)));
  const Bytes writeRequest =
      aclPacket(0x040, 0, test::l2capFrame(test::attHandleValue(0x0023, hexBytes("01"), 0x12)));
  const Bytes continuation =
      aclPacket(0x040, 1, test::l2capFrame(test::attHandleValue(0x0023, hexBytes("01"))));
  const Bytes timestamp = hexBytes("0102030405060708 03");
  const Statistics normalized{.xpcBlobsSeen = 1,
                              .normalizedRawACLPackets = 1,
                              .packetLoggerRecordsSeen = 1,
                              .inboundACLPacketsSeen = 1,
                              .completedATTValues = 1};
  const Statistics ignored{.xpcBlobsSeen = 1, .ignoredXPCBlobs = 1};
  const FramingCase cases[] = {
      {"record",
       pklgRecord(0x03, notification),
       {.xpcBlobsSeen = 1,
        .packetLoggerRecordsSeen = 1,
        .inboundACLPacketsSeen = 1,
        .completedATTValues = 1}},
      {"note record",
       pklgRecord(0xFC, bytesOf("note")),
       {.xpcBlobsSeen = 1, .packetLoggerRecordsSeen = 1}},
      {"type 03 and any ACL packet",
       test::joined({hexBytes("03"), continuation}),
       {.xpcBlobsSeen = 1,
        .normalizedRawACLPackets = 1,
        .packetLoggerRecordsSeen = 1,
        .inboundACLPacketsSeen = 1}},
      {"timestamp and type 03", test::joined({timestamp, notification}), normalized},
      {"type 02 and a notification", test::joined({hexBytes("02"), notification}), normalized},
      {"type 02 and an indication", test::joined({hexBytes("02"), indication}), normalized},
      {"type 02 and a write request", test::joined({hexBytes("02"), writeRequest}), ignored},
      {"bare notification", notification, normalized},
      {"bare continuation", continuation, ignored},
      {"bare write request", writeRequest, ignored},
      {"empty", {}, ignored},
  };
  for (const FramingCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppleRemoteXPCVoiceParser parser;
    EXPECT_TRUE(parser.ingestXPCPacket(c.blob).empty());
    EXPECT_EQ(parser.statistics(), c.counted);
  }
}

struct InterruptionCase {
  std::string_view name;
  std::optional<Bytes> between;
  bool completes;
};

TEST(AppleRemoteXPCVoiceParserTests, ReassemblyAndWhatDropsIt) {
  const Bytes value = wrapperValue(1, opusOf(1));
  const Bytes frame = test::l2capFrame(test::attHandleValue(0x0023, value));
  const auto start = pklgRecord(0x03, aclPacket(0x040, 2, std::span(frame).first(30)));
  const auto rest = pklgRecord(0x03, aclPacket(0x040, 1, std::span(frame).subspan(30)));
  Bytes mismatched = aclPacket(0x040, 1, hexBytes("00 00"));
  mismatched[2] = 3;
  Bytes otherMismatched = mismatched;
  otherMismatched[0] = 0x41;
  Bytes tooLong = test::l2capFrame(hexBytes("1B 23 00"));
  tooLong[0] = 0x01;
  tooLong[1] = 0x02;  // 513
  Bytes overfull = test::l2capFrame(hexBytes("1B 23 00 01"));
  overfull[0] = 3;
  const InterruptionCase cases[] = {
      {"nothing", std::nullopt, true},
      {"mismatched data length", pklgRecord(0x03, mismatched), false},
      {"mismatched data length on another handle", pklgRecord(0x03, otherMismatched), true},
      {"start on channel 5",
       pklgRecord(0x03, aclPacket(0x040, 2, test::l2capFrame(hexBytes("1B 23 00"), 0x0005))),
       false},
      {"start announcing 513 bytes", pklgRecord(0x03, aclPacket(0x040, 2, tooLong)), false},
      {"start of three bytes", pklgRecord(0x03, aclPacket(0x040, 2, hexBytes("03 00 04"))), true},
      {"start longer than it announces", pklgRecord(0x03, aclPacket(0x040, 2, overfull)), true},
  };
  for (const InterruptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    AppleRemoteXPCVoiceParser parser;
    parser.ingestXPCPacket(start);
    if (c.between)
      parser.ingestXPCPacket(*c.between);
    parser.ingestXPCPacket(rest);
    EXPECT_EQ(parser.statistics().completedATTValues, c.completes ? 1 : 0);
  }

  // A continuation that overruns drops the whole packet.
  AppleRemoteXPCVoiceParser overrun;
  overrun.ingestXPCPacket(start);
  overrun.ingestXPCPacket(
      pklgRecord(0x03, aclPacket(0x040, 1, test::joined({std::span(frame).subspan(30), value}))));
  overrun.ingestXPCPacket(rest);
  EXPECT_EQ(overrun.statistics().completedATTValues, 0);
}

TEST(AppleRemoteXPCVoiceParserTests, RecordLengthBoundsFlushTheInflightPackets) {
  const Bytes frame = test::l2capFrame(test::attHandleValue(0x0030, hexBytes("01 02 03 04")));
  const auto start = pklgRecord(0x03, aclPacket(0x040, 2, std::span(frame).first(6)));
  const auto rest = pklgRecord(0x03, aclPacket(0x040, 1, std::span(frame).subspan(6)));
  for (const auto& [payloadBytes, kept] :
       {std::pair{std::size_t{1'048'567}, true}, std::pair{std::size_t{1'048'568}, false}}) {
    SCOPED_TRACE(payloadBytes);
    AppleRemoteXPCVoiceParser parser;
    for (const std::uint16_t sequence : {1, 2, 3})
      parser.ingestXPCPacket(voiceRecord(sequence));
    parser.ingestXPCPacket(start);
    // A whole record of 1 MiB after its length field is the largest that is read.
    parser.ingestXPCPacket(pklgRecord(0xFC, Bytes(payloadBytes, 0x00)));
    parser.ingestXPCPacket(rest);
    EXPECT_EQ(parser.statistics().completedATTValues, kept ? 4 : 3);
    EXPECT_EQ(parser.statistics().packetLoggerRecordsSeen, kept ? 6 : 5);
    // The lock outlives the flush.
    EXPECT_EQ(parser.ingestXPCPacket(voiceRecord(4)), opusRun({4}));
  }
}

TEST(AppleRemoteXPCVoiceParserTests, ResetReturnsToAFreshParser) {
  AppleRemoteXPCVoiceParser parser;
  for (const std::uint16_t sequence : {1, 2, 3})
    parser.ingestXPCPacket(voiceRecord(sequence));
  parser.ingestXPCPacket(hexBytes("FF"));
  parser.ingestXPCPacket(test::joined({hexBytes("03"), aclPacket(0x040, 2, hexBytes("0900"))}));
  ASSERT_NE(parser.statistics(), Statistics{});
  parser.reset();
  EXPECT_EQ(parser.statistics(), Statistics{});
  EXPECT_EQ(parser.lockedSource(), std::nullopt);
  // No candidate survives: two more packets do not lock.
  EXPECT_TRUE(parser.ingestXPCPacket(voiceRecord(4)).empty());
  EXPECT_TRUE(parser.ingestXPCPacket(voiceRecord(5)).empty());
}

// tshark reads the records as a .pklg file: the notifications and indications it reassembles
// carry the sequence numbers and Opus packets the parser releases.
TEST(AppleRemoteXPCVoiceParserTests, TsharkReadsTheSameVoicePackets) {
  ASSERT_TRUE(test::tsharkAvailable()) << "tshark is needed (scripts/packages.txt)";
  std::vector<Bytes> records;
  for (const std::uint16_t sequence : {40, 41, 42}) {
    const Bytes frame = test::l2capFrame(test::attHandleValue(
        0x002B, wrapperValue(sequence, opusOf(sequence), hexBytes("A1 FA")), 0x1D));
    records.push_back(pklgRecord(0x03, aclPacket(0x040, 2, std::span(frame).first(27))));
    records.push_back(pklgRecord(0x03, aclPacket(0x040, 1, std::span(frame).subspan(27))));
  }
  test::TemporaryFolder folder;
  test::writePklg(folder / "indications.pklg", records);
  AppleRemoteXPCVoiceParser parser;
  std::vector<Bytes> released;
  for (const Bytes& record : records) {
    for (Bytes& packet : parser.ingestXPCPacket(record))
      released.push_back(std::move(packet));
  }
  const auto rows =
      test::tsharkFields(folder / "indications.pklg",
                         {"bthci_acl.pb_flag", "btatt.opcode", "btatt.handle", "btatt.value"});
  ASSERT_EQ(rows.size(), records.size());
  std::vector<Bytes> read;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(rows[i].size(), 4u);
    EXPECT_EQ(rows[i][0], i % 2 == 0 ? "2" : "1");
    if (i % 2 == 0)
      continue;
    EXPECT_EQ(rows[i][1], "0x1d");
    EXPECT_EQ(rows[i][2], "0x002b");
    const auto value = fromHex(rows[i][3]);
    ASSERT_TRUE(value && value->size() > 7);
    EXPECT_EQ(Bytes(value->begin(), value->begin() + 2), hexBytes("A1 FA"));
    read.emplace_back(value->begin() + 7, value->begin() + 7 + (*value)[6]);
  }
  EXPECT_EQ(released, read);
}

}  // namespace
}  // namespace lumaro::remoteaudio
