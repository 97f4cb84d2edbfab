// The voice frame extractor over record streams: records and L2CAP packets that span calls,
// boundary flags, a stream out of step; and tshark reading the same stream as a .pklg file.

#include "AppleRemoteAudioCore/AppleRemotePklgVoiceExtractor.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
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

// The L2CAP packet of a voice notification on attribute 0x0023: two value bytes, the sequence,
// the Opus length and the Opus packet.
Bytes voicePacket(std::uint16_t sequence, const Bytes& opus) {
  Bytes value = hexBytes("AA BB");
  value.push_back(static_cast<std::uint8_t>(sequence & 0xFF));
  value.push_back(static_cast<std::uint8_t>(sequence >> 8));
  value.push_back(static_cast<std::uint8_t>(opus.size()));
  value.insert(value.end(), opus.begin(), opus.end());
  return test::l2capFrame(test::attHandleValue(0x0023, value));
}

Bytes inbound(std::uint16_t handle, std::uint8_t boundary, std::span<const std::uint8_t> data) {
  return pklgRecord(0x03, aclPacket(handle, boundary, data));
}

AppleRemoteVoiceFrame voiceFrame(std::string handle, std::uint16_t sequence, const Bytes& opus) {
  return {.connectionHandle = std::move(handle),
          .attributeHandle = 0x0023,
          .sequence = sequence,
          .opusPayload = opus};
}

std::vector<AppleRemoteVoiceFrame> ingestAll(AppleRemotePklgVoiceExtractor& extractor,
                                             const std::vector<Bytes>& records) {
  std::vector<AppleRemoteVoiceFrame> frames;
  for (const Bytes& record : records) {
    for (auto& frame : extractor.ingest(record))
      frames.push_back(std::move(frame));
  }
  return frames;
}

std::string lowerCase(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

const Bytes shortOpus = hexBytes("B8 11 22 33");

TEST(AppleRemotePklgVoiceExtractorTests, RecordSplitOverCallsYieldsOnTheLastByte) {
  const Bytes stream = test::joined(
      {pklgRecord(0xFC, bytesOf("note")), inbound(0xABC, 2, voicePacket(7, shortOpus))});
  AppleRemotePklgVoiceExtractor extractor;
  for (std::size_t i = 0; i + 1 < stream.size(); ++i)
    EXPECT_TRUE(extractor.ingest(std::span(stream).subspan(i, 1)).empty()) << "byte " << i;
  EXPECT_EQ(extractor.ingest(std::span(stream).last(1)),
            std::vector{voiceFrame("0x0ABC", 7, shortOpus)});
  EXPECT_EQ(extractor.recordsScanned(), 2u);
}

TEST(AppleRemotePklgVoiceExtractorTests, FragmentsJoinPerHandle) {
  const Bytes packet = voicePacket(9, shortOpus);
  const auto head = std::span(packet).first(6);
  const auto tail = std::span(packet).subspan(6);
  const Bytes otherStart = voicePacket(3, hexBytes("B8 00"));

  AppleRemotePklgVoiceExtractor joined;
  EXPECT_EQ(
      ingestAll(joined, {inbound(0x040, 2, head), inbound(0x041, 2, std::span(otherStart).first(5)),
                         inbound(0x040, 1, tail)}),
      std::vector{voiceFrame("0x0040", 9, shortOpus)});

  // A second start replaces the first: the continuation then completes the second with bytes
  // that make no voice packet.
  AppleRemotePklgVoiceExtractor replaced;
  EXPECT_TRUE(ingestAll(replaced,
                        {inbound(0x040, 2, head), inbound(0x040, 0, std::span(otherStart).first(5)),
                         inbound(0x040, 1, tail)})
                  .empty());

  // Without an assembly a continuation starts nothing; flag 3 is dropped; a one-byte start
  // discards the assembly.
  const struct {
    const char* name;
    std::vector<Bytes> records;
  } dropped[] = {
      {"continuation alone", {inbound(0x040, 1, packet)}},
      {"flag 3", {inbound(0x040, 3, packet)}},
      {"one-byte start",
       {inbound(0x040, 2, head), inbound(0x040, 0, hexBytes("0B")), inbound(0x040, 1, tail)}},
      {"record of another type", {pklgRecord(0x02, aclPacket(0x040, 2, packet))}},
  };
  for (const auto& c : dropped) {
    SCOPED_TRACE(c.name);
    AppleRemotePklgVoiceExtractor extractor;
    EXPECT_TRUE(ingestAll(extractor, c.records).empty());
    EXPECT_EQ(extractor.recordsScanned(), c.records.size());
  }
}

TEST(AppleRemotePklgVoiceExtractorTests, DataLengthIsCutToWhatIsThere) {
  const Bytes packet = voicePacket(4, shortOpus);
  Bytes claimsMore = aclPacket(0x040, 2, packet);
  claimsMore[2] = static_cast<std::uint8_t>(packet.size() + 20);
  Bytes claimsLess = aclPacket(0x040, 2, test::joined({packet, hexBytes("EE EE")}));
  claimsLess[2] = static_cast<std::uint8_t>(packet.size());
  for (const Bytes& acl : {claimsMore, claimsLess}) {
    AppleRemotePklgVoiceExtractor extractor;
    EXPECT_EQ(extractor.ingest(pklgRecord(0x03, acl)),
              std::vector{voiceFrame("0x0040", 4, shortOpus)});
  }
}

// A length field below 9 or above 1 MiB cannot start a record: the stream is out of step. The
// buffer and the assemblies are dropped, so the stream goes on with the next bytes instead of
// holding everything behind the bad record forever.
TEST(AppleRemotePklgVoiceExtractorTests, BadLengthFieldEmptiesTheBufferAndAssemblies) {
  const Bytes packet = voicePacket(5, shortOpus);
  for (const std::uint32_t badLength : {0u, 8u, 1'048'577u, 0xFFFF'FFFFu}) {
    SCOPED_TRACE(badLength);
    Bytes bad = pklgRecord(0x03, hexBytes("00"));
    for (int i = 0; i < 4; ++i)
      bad[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(badLength >> (24 - 8 * i));
    AppleRemotePklgVoiceExtractor extractor;
    EXPECT_TRUE(extractor.ingest(inbound(0x040, 2, std::span(packet).first(6))).empty());
    // Frames before the bad field come out; the record after it in the same call is dropped.
    EXPECT_EQ(
        extractor.ingest(test::joined({inbound(0x041, 2, packet), bad, inbound(0x042, 2, packet)})),
        std::vector{voiceFrame("0x0041", 5, shortOpus)});
    EXPECT_TRUE(extractor.ingest(inbound(0x040, 1, std::span(packet).subspan(6))).empty());
    EXPECT_EQ(extractor.ingest(inbound(0x043, 2, packet)),
              std::vector{voiceFrame("0x0043", 5, shortOpus)});
    EXPECT_EQ(extractor.recordsScanned(), 4u);
  }
  // The largest length still waited for.
  Bytes largest = hexBytes("00 10 00 00");
  AppleRemotePklgVoiceExtractor waiting;
  EXPECT_TRUE(waiting.ingest(largest).empty());
  EXPECT_TRUE(waiting.ingest(Bytes(1'048'576, 0x00)).empty());
  EXPECT_EQ(waiting.recordsScanned(), 1u);
}

// tshark reads the stream as a .pklg file: the handles, boundary flags and the reassembled
// notifications it finds are those of the frames the extractor gives.
TEST(AppleRemotePklgVoiceExtractorTests, TsharkReadsTheSameNotifications) {
  ASSERT_TRUE(test::tsharkAvailable()) << "tshark is needed (scripts/packages.txt)";
  const Bytes first = voicePacket(0x0102, hexBytes("B8 01 02 03 04 05"));
  const Bytes second = voicePacket(0x0103, hexBytes("B8 0A 0B"));
  const std::vector<Bytes> records = {
      inbound(0x040, 2, first),
      inbound(0x0AB, 2, std::span(second).first(9)),
      inbound(0x0AB, 1, std::span(second).subspan(9)),
  };
  test::TemporaryFolder folder;
  test::writePklg(folder / "voice.pklg", records);

  AppleRemotePklgVoiceExtractor extractor;
  const auto frames = ingestAll(extractor, records);
  ASSERT_EQ(frames.size(), 2u);

  const auto rows = test::tsharkFields(folder / "voice.pklg",
                                       {"bthci_acl.chandle", "bthci_acl.pb_flag", "btl2cap.cid",
                                        "btatt.opcode", "btatt.handle", "btatt.value"});
  ASSERT_EQ(rows.size(), records.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    const auto header = readACLHeader(std::span(records[i]).subspan(kRecordPayloadOffset));
    ASSERT_EQ(rows[i].size(), 6u);
    EXPECT_EQ(lowerCase(rows[i][0]), lowerCase(connectionHandleText(header->handle)));
    EXPECT_EQ(rows[i][1], std::to_string(header->boundary));
  }
  const std::vector<std::size_t> completing = {0, 2};
  for (std::size_t k = 0; k < completing.size(); ++k) {
    const auto& row = rows[completing[k]];
    SCOPED_TRACE(completing[k]);
    EXPECT_EQ(lowerCase(row[0]), lowerCase(frames[k].connectionHandle));
    EXPECT_EQ(row[2], "0x0004");
    EXPECT_EQ(row[3], "0x1b");
    EXPECT_EQ(row[4], "0x0023");
    const auto value = fromHex(row[5]);
    ASSERT_TRUE(value && value->size() >= 5);
    EXPECT_EQ((*value)[2] | ((*value)[3] << 8), frames[k].sequence);
    EXPECT_EQ(Bytes(value->begin() + 5, value->end()), frames[k].opusPayload);
  }
}

}  // namespace
}  // namespace lumaro::remoteaudio
