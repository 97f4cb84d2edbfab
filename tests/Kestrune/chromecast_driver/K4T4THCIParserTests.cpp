// The HCI trace parser: binding the remote's connection inside the identity window, button
// notifications as control edges, reassembly, disconnection and conflict; and tshark reading
// the same records as a .pklg file.

#include "Kestrune/chromecast_driver/K4T4THCIParser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Kestrune/chromecast_driver/K4T4THIDMonitor.h"
#include "tests/support/PacketLoggerWriter.h"
#include "tests/support/TemporaryFolder.h"

namespace kestrune {
namespace {

using lumaro::Bytes;
using lumaro::test::aclPacket;
using lumaro::test::hexBytes;
using lumaro::test::pklgRecord;
using Edge = K4T4THCIParser::Edge;
using Edges = std::vector<Edge>;
using C = ChromecastRemoteControl;
using P = ChromecastRemoteControlPhase;

const Bytes remoteSerial = lumaro::bytesOf("G0ABC12345");

lumaro::MonotonicTime at(std::int64_t milliseconds) {
  return lumaro::uptimeAt(lumaro::fromMilliseconds(milliseconds));
}

// The Read Request the Mac sends on 0x040 and the remote's Read Response with its serial.
const Bytes readRequestOn040 =
    hexBytes("00000014 0000000000000000 02 40 00 07 00 03 00 04 00 0A 2A 00");
const Bytes serialResponseOn040 = lumaro::test::joined(
    {hexBytes("0000001C 0000000000000000 03 40 20 0F 00 0B 00 04 00 0B"), remoteSerial});

Bytes readRequest(std::uint16_t handle) {
  return pklgRecord(0x02, aclPacket(handle, 0, hexBytes("03 00 04 00 0A 2A 00")));
}

Bytes received(std::uint16_t handle, const Bytes& pdu, std::uint8_t boundary = 2) {
  return pklgRecord(0x03, aclPacket(handle, boundary, lumaro::test::l2capFrame(pdu)));
}

Bytes serialResponse(std::uint16_t handle, const Bytes& serial = remoteSerial) {
  return received(handle, lumaro::test::joined({hexBytes("0B"), serial}));
}

Bytes button(std::uint16_t usage, std::uint16_t handle = 0x040, std::uint8_t opcode = 0x1B) {
  return received(handle, {opcode, 0x2B, 0x00, static_cast<std::uint8_t>(usage & 0xFF),
                           static_cast<std::uint8_t>(usage >> 8)});
}

Bytes disconnection(std::uint16_t handle, std::uint8_t status = 0x00) {
  return pklgRecord(0x01, Bytes{0x05, 0x04, status, static_cast<std::uint8_t>(handle & 0xFF),
                                static_cast<std::uint8_t>(handle >> 8), 0x13});
}

// A parser bound to 0x040 by the exchange of a window opened at 100 s.
K4T4THCIParser boundParser() {
  K4T4THCIParser parser;
  parser.identify(remoteSerial);
  parser.beginIdentityWindow(at(100'000));
  parser.consume(readRequestOn040, at(100'500));
  parser.consume(serialResponseOn040, at(100'600));
  return parser;
}

struct Step {
  const char* name;
  Bytes record;
  std::int64_t milliseconds;
  Edges edges;
};

void runSteps(K4T4THCIParser& parser, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    EXPECT_EQ(parser.consume(step.record, at(step.milliseconds)), step.edges);
  }
}

TEST(K4T4THCIParserTests, BindsInTheWindowAndTurnsNotificationsIntoEdges) {
  K4T4THCIParser parser;
  EXPECT_TRUE(parser.consume(readRequestOn040, at(100'500)).empty());
  parser.identify(remoteSerial);
  parser.beginIdentityWindow(at(100'000));
  runSteps(parser, {
                       {"read request", readRequestOn040, 100'500, {}},
                       {"read response", serialResponseOn040, 100'600, {}},
                   });
  EXPECT_EQ(parser.handle(), 0x040);
  EXPECT_TRUE(parser.readRequests().empty());
  // Buttons are read long after the window closed.
  runSteps(parser,
           {
               {"up", button(0x42), 200'000, {{C::up, P::began}}},
               {"up again", button(0x42), 200'010, {}},
               {"down", button(0x43), 200'020, {{C::up, P::ended}, {C::down, P::began}}},
               {"another attribute", received(0x040, hexBytes("1B 2C 00 00 00")), 200'030, {}},
               {"another connection", button(0x44, 0x041), 200'040, {}},
               {"disconnection", disconnection(0x040), 200'050, {{C::down, P::cancelled}}},
               {"after disconnection", button(0x42), 200'060, {}},
           });
  EXPECT_EQ(parser.expectedSerial(), std::nullopt);

  // Identified again, indications count as notifications; usage 0 ends the press.
  K4T4THCIParser again = boundParser();
  runSteps(again, {
                      {"home", button(0x223, 0x040, 0x1D), 200'000, {{C::home, P::began}}},
                      {"released", button(0x0000), 200'010, {{C::home, P::ended}}},
                      {"released again", button(0x0000), 200'020, {}},
                  });
}

TEST(K4T4THCIParserTests, IdentityTrafficCountsOnlyInsideTheWindow) {
  {
    SCOPED_TRACE("response after the deadline");
    K4T4THCIParser parser;
    parser.identify(remoteSerial);
    parser.beginIdentityWindow(at(100'000));
    parser.consume(readRequestOn040, at(100'500));
    EXPECT_TRUE(parser.consume(serialResponseOn040, at(104'500)).empty());
    EXPECT_EQ(parser.handle(), std::nullopt);
    EXPECT_EQ(parser.readRequests(), std::set<std::uint16_t>{0x040});
  }
  {
    SCOPED_TRACE("response at the deadline");
    K4T4THCIParser parser;
    parser.identify(remoteSerial);
    parser.beginIdentityWindow(at(100'000));
    parser.consume(readRequestOn040, at(100'500));
    parser.consume(serialResponseOn040, at(104'000));
    EXPECT_EQ(parser.handle(), 0x040);
  }
  const struct {
    const char* name;
    std::vector<Bytes> records;
  } unbound[] = {
      {"no read request", {serialResponseOn040}},
      {"request before the window", {}},
      {"another serial", {readRequestOn040, serialResponse(0x040, lumaro::bytesOf("G0ABC12346"))}},
      {"error response first",
       {readRequestOn040, received(0x040, hexBytes("01 0A 2A 00 02")), serialResponseOn040}},
      {"request on another handle", {readRequest(0x041), serialResponseOn040}},
      {"request as a continuation",
       {pklgRecord(0x02, aclPacket(0x040, 1, hexBytes("03 00 04 00 0A 2A 00"))),
        serialResponseOn040}},
      {"request of another length",
       {pklgRecord(0x02, aclPacket(0x040, 0, hexBytes("04 00 04 00 0A 2A 00 00"))),
        serialResponseOn040}},
      {"requesting connection disconnected",
       {readRequestOn040, disconnection(0x040), serialResponseOn040}},
  };
  for (const auto& c : unbound) {
    SCOPED_TRACE(c.name);
    K4T4THCIParser parser;
    parser.identify(remoteSerial);
    parser.consume(readRequestOn040, at(99'000));
    parser.beginIdentityWindow(at(100'000));
    for (const Bytes& record : c.records)
      EXPECT_TRUE(parser.consume(record, at(100'500)).empty());
    parser.consume(serialResponseOn040, at(100'600));
    EXPECT_EQ(parser.handle(), std::nullopt);
  }
}

TEST(K4T4THCIParserTests, CollectsAtMostEightReadingHandles) {
  K4T4THCIParser parser;
  parser.identify(remoteSerial);
  parser.beginIdentityWindow(at(100'000));
  for (std::uint16_t handle = 0x041; handle <= 0x049; ++handle)
    parser.consume(readRequest(handle), at(100'100));
  EXPECT_EQ(parser.readRequests().size(), 8u);
  EXPECT_FALSE(parser.readRequests().contains(0x049));
  parser.consume(serialResponse(0x049), at(100'200));
  EXPECT_EQ(parser.handle(), std::nullopt);
  parser.consume(serialResponse(0x048), at(100'200));
  EXPECT_EQ(parser.handle(), 0x048);
}

TEST(K4T4THCIParserTests, RejectsMalformedRecords) {
  const Bytes up = button(0x42);
  Bytes longer = up;
  longer[3] += 1;
  Bytes shorter = up;
  shorter[3] -= 1;
  Bytes aclMismatch = up;
  aclMismatch[15] += 1;
  const Bytes oversized = pklgRecord(0x03, Bytes(65'553 - 13, 0x00));
  const struct {
    const char* name;
    Bytes record;
  } cases[] = {
      {"12 bytes", Bytes(up.begin(), up.begin() + 12)},
      {"length one over", longer},
      {"length one under", shorter},
      {"ACL data length off", aclMismatch},
      {"65,553 bytes", oversized},
      {"record of another type", pklgRecord(0x04, Bytes(up.begin() + 13, up.end()))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    K4T4THCIParser parser = boundParser();
    EXPECT_TRUE(parser.consume(c.record, at(200'000)).empty());
    EXPECT_EQ(parser.consume(up, at(200'010)), (Edges{{C::up, P::began}}));
  }
}

TEST(K4T4THCIParserTests, ReassemblesNotificationFragments) {
  const Bytes frame = lumaro::test::l2capFrame(hexBytes("1B 2B 00 42 00"));
  const auto start = pklgRecord(0x03, aclPacket(0x040, 2, std::span(frame).first(7)));
  const auto rest = pklgRecord(0x03, aclPacket(0x040, 1, std::span(frame).subspan(7)));
  const auto overrun = pklgRecord(
      0x03,
      aclPacket(0x040, 1, lumaro::test::joined({std::span(frame).subspan(7), hexBytes("00")})));
  K4T4THCIParser parser = boundParser();
  runSteps(parser, {
                       {"start", start, 200'000, {}},
                       {"continuation", rest, 200'010, {{C::up, P::began}}},
                       {"continuation without start", rest, 200'020, {}},
                       {"start again", start, 200'030, {}},
                       {"overrun", overrun, 200'040, {}},
                       {"continuation after overrun", rest, 200'050, {}},
                       {"start on another channel",
                        pklgRecord(0x03, aclPacket(0x040, 2,
                                                   lumaro::test::l2capFrame(
                                                       hexBytes("1B 2B 00 00 00"), 0x0005))),
                        200'060,
                        {}},
                       {"start announcing 129 bytes",
                        pklgRecord(0x03, aclPacket(0x040, 2, hexBytes("81 00 04 00 1B 2B 00"))),
                        200'070,
                        {}},
                       {"continuation after refused starts", rest, 200'080, {}},
                       {"released", button(0), 200'090, {{C::up, P::ended}}},
                   });
}

TEST(K4T4THCIParserTests, CancelsOnWhatIsNoPress) {
  const struct {
    const char* name;
    std::optional<std::uint16_t> held;
    Bytes record;
    Edges edges;
  } cases[] = {
      {"unmapped usage while select is held", 0x41, button(0xCD), {{C::select, P::cancelled}}},
      {"unmapped usage while nothing is held", std::nullopt, button(0xCD), {}},
      {"4-byte notification",
       0xE2,
       received(0x040, hexBytes("1B 2B 00 42")),
       {{C::mute, P::cancelled}}},
      {"6-byte notification",
       0xE2,
       received(0x040, hexBytes("1B 2B 00 42 00 00")),
       {{C::mute, P::cancelled}}},
      {"6-byte notification while nothing is held",
       std::nullopt,
       received(0x040, hexBytes("1B 2B 00 42 00 00")),
       {}},
      {"another attribute", 0xE2, received(0x040, hexBytes("1B 2C 00")), {}},
      {"keyboard-page usage", 0xE2, button(0x52), {{C::mute, P::cancelled}}},
      {"disconnection failed", 0xE2, disconnection(0x040, 0x08), {}},
      {"another connection disconnected", 0xE2, disconnection(0x041), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    K4T4THCIParser parser = boundParser();
    if (c.held) {
      ASSERT_EQ(parser.consume(button(*c.held), at(200'000)).size(), 1u);
    }
    EXPECT_EQ(parser.consume(c.record, at(200'010)), c.edges);
    EXPECT_EQ(parser.pressed().has_value(), c.held.has_value() && c.edges.empty());
  }
}

TEST(K4T4THCIParserTests, SerialOnASecondConnectionBlocksUntilIdentify) {
  K4T4THCIParser parser;
  parser.identify(remoteSerial);
  parser.beginIdentityWindow(at(100'000));
  parser.consume(readRequest(0x040), at(100'100));
  parser.consume(readRequest(0x041), at(100'100));
  parser.consume(serialResponse(0x040), at(100'200));
  EXPECT_EQ(parser.consume(button(0x223), at(100'300)), (Edges{{C::home, P::began}}));
  EXPECT_EQ(parser.consume(serialResponse(0x041), at(100'400)), (Edges{{C::home, P::cancelled}}));
  EXPECT_TRUE(parser.identityConflict());
  EXPECT_EQ(parser.handle(), std::nullopt);
  EXPECT_TRUE(parser.consume(button(0x42), at(100'500)).empty());
  parser.beginIdentityWindow(at(100'600));
  parser.consume(readRequest(0x040), at(100'700));
  parser.consume(serialResponse(0x040), at(100'800));
  EXPECT_EQ(parser.handle(), std::nullopt);

  // The same serial again starts afresh, since the conflict dropped it.
  parser.identify(remoteSerial);
  EXPECT_FALSE(parser.identityConflict());
  parser.beginIdentityWindow(at(101'000));
  parser.consume(readRequest(0x041), at(101'100));
  parser.consume(serialResponse(0x041), at(101'200));
  EXPECT_EQ(parser.handle(), 0x041);
}

TEST(K4T4THCIParserTests, IdentifyTakesSerialsOfEightToSixtyFourBytes) {
  for (const std::size_t size : {7u, 65u}) {
    SCOPED_TRACE(size);
    K4T4THCIParser parser = boundParser();
    parser.identify(Bytes(size, 'A'));
    EXPECT_EQ(parser.expectedSerial(), remoteSerial);
    EXPECT_EQ(parser.handle(), 0x040);
  }
  K4T4THCIParser same = boundParser();
  same.identify(remoteSerial);
  EXPECT_EQ(same.handle(), 0x040);
  // A bound parser opens no new window.
  same.consume(readRequest(0x041), at(100'700));
  same.beginIdentityWindow(at(200'000));
  same.consume(readRequest(0x042), at(200'100));
  EXPECT_EQ(same.readRequests(), std::set<std::uint16_t>{0x041});

  K4T4THCIParser other = boundParser();
  other.identify(Bytes(64, 'A'));
  EXPECT_EQ(other.handle(), std::nullopt);
  EXPECT_EQ(other.expectedSerial(), Bytes(64, 'A'));
}

// tshark reads the records of a session as a .pklg file: the handle it sees bound, the
// reassembled notifications and the disconnected handle are those the parser acts on.
TEST(K4T4THCIParserTests, TsharkReadsTheSameExchange) {
  ASSERT_TRUE(lumaro::test::tsharkAvailable()) << "tshark is needed (scripts/packages.txt)";
  const Bytes frame = lumaro::test::l2capFrame(hexBytes("1B 2B 00 43 00"));
  const std::vector<Bytes> records = {
      readRequestOn040,
      readRequest(0x041),
      received(0x041, hexBytes("01 0A 2A 00 02")),
      serialResponseOn040,
      button(0x42),
      pklgRecord(0x03, aclPacket(0x040, 2, std::span(frame).first(7))),
      pklgRecord(0x03, aclPacket(0x040, 1, std::span(frame).subspan(7))),
      button(0x00, 0x040, 0x1D),
      disconnection(0x040),
  };
  lumaro::test::TemporaryFolder folder;
  lumaro::test::writePklg(folder / "session.pklg", records);
  const auto rows = lumaro::test::tsharkFields(
      folder / "session.pklg",
      {"bthci_acl.chandle", "bthci_acl.pb_flag", "btl2cap.cid", "btatt.opcode", "btatt.handle",
       "btatt.value", "bthci_evt.code", "bthci_evt.connection_handle"});
  ASSERT_EQ(rows.size(), records.size());
  for (const auto& row : rows)
    ASSERT_EQ(row.size(), 8u);

  K4T4THCIParser parser;
  parser.identify(remoteSerial);
  parser.beginIdentityWindow(at(100'000));
  std::vector<Edges> edges;
  std::vector<std::optional<std::uint16_t>> bound;
  for (const Bytes& record : records) {
    edges.push_back(parser.consume(record, at(100'500)));
    bound.push_back(parser.handle());
  }
  const auto handleText = [](std::uint16_t handle) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", handle);
    return std::string(text);
  };
  // The requests and the responses: the connections, flags, channel and opcodes tshark reads.
  EXPECT_EQ((std::vector<std::string>{rows[0][0], rows[0][1], rows[0][2], rows[0][3]}),
            (std::vector<std::string>{"0x0040", "0", "0x0004", "0x0a"}));
  EXPECT_EQ((std::vector<std::string>{rows[1][0], rows[1][3]}),
            (std::vector<std::string>{"0x0041", "0x0a"}));
  EXPECT_EQ((std::vector<std::string>{rows[2][0], rows[2][1], rows[2][3]}),
            (std::vector<std::string>{"0x0041", "2", "0x01"}));
  EXPECT_EQ((std::vector<std::string>{rows[3][0], rows[3][1], rows[3][3]}),
            (std::vector<std::string>{"0x0040", "2", "0x0b"}));
  ASSERT_TRUE(bound[3]);
  EXPECT_EQ(rows[3][0], handleText(*bound[3]));
  EXPECT_EQ(bound[2], std::nullopt);
  // Each complete notification or indication tshark reassembles on attribute 0x002B carries the
  // usage of the control whose edge the parser gives.
  const struct {
    std::size_t row;
    std::string opcode;
    Edges edges;
  } notifications[] = {
      {4, "0x1b", {{C::up, P::began}}},
      {6, "0x1b", {{C::up, P::ended}, {C::down, P::began}}},
      {7, "0x1d", {{C::down, P::ended}}},
  };
  for (const auto& n : notifications) {
    SCOPED_TRACE(n.row);
    const auto& row = rows[n.row];
    EXPECT_EQ(row[0], "0x0040");
    EXPECT_EQ(row[2], "0x0004");
    EXPECT_EQ(row[3], n.opcode);
    EXPECT_EQ(row[4], "0x002b");
    const auto value = lumaro::fromHex(row[5]);
    ASSERT_TRUE(value && value->size() == 2);
    const std::uint16_t usage = static_cast<std::uint16_t>((*value)[0] | ((*value)[1] << 8));
    EXPECT_EQ(edges[n.row], n.edges);
    EXPECT_EQ(usage == 0 ? std::nullopt : K4T4THIDMonitor::control(12, usage),
              std::optional(n.edges.back().control).and_then([&](C c) {
                return n.edges.back().phase == P::began ? std::optional(c) : std::nullopt;
              }));
  }
  EXPECT_EQ(rows[5][1], "2");
  EXPECT_TRUE(edges[5].empty());
  EXPECT_EQ(rows[6][1], "1");
  // The Disconnection Complete names the bound connection.
  EXPECT_EQ(rows[8][6], "0x05");
  EXPECT_EQ(rows[8][7], handleText(*bound[7]));
  EXPECT_EQ(parser.expectedSerial(), std::nullopt);
}

}  // namespace
}  // namespace kestrune
