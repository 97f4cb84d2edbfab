// The trace client's connection, messages, stream gate, traffic budget and teardown, against
// the simulated trace service on virtual time.

#include "AppleRemotePacketLogger/AppleRemotePacketLoggerClient.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "AppleRemoteAudioCore/AppleRemotePacketLoggerRecord.h"
#include "tests/AppleRemotePacketLogger/PacketLoggerClientHarness.h"
#include "tests/support/PacketLoggerWriter.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::packetlogger::test {
namespace {

using platform::PacketLoggerDictionary;
using platform::PacketLoggerError;
using platform::SimPacketLoggerService;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

Bytes packetOfSize(std::size_t size) {
  return Bytes(size, 0x02);
}

// Each packet is delivered before the next is sent, as a live stream arrives.
void sendPackets(PacketLoggerClientHarness& harness, int count, std::size_t size) {
  for (int index = 0; index < count; ++index) {
    harness.service.sendPacket(packetOfSize(size));
    harness.settle();
  }
}

TEST(AppleRemotePacketLoggerClientTest, SealsOnTheFirstPacketAfterTheHandOverThenDelivers) {
  PacketLoggerClientHarness harness;
  harness.service.setAcceptance(SimPacketLoggerService::Acceptance::silent);
  harness.holdSeals = true;
  harness.make();
  harness.client->start();
  harness.settle();
  EXPECT_THAT(harness.events, ElementsAre("connecting", "requiresAuthorization"));

  harness.client->requestAuthorization();
  harness.settle();
  EXPECT_THAT(harness.progress, ElementsAre("requesting", "granted", "submitted"));
  EXPECT_EQ(harness.service.acceptedAuthorizations(), 1);
  // The handshake, then the external form alone under its key.
  auto received = harness.service.receivedMessages();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_TRUE(received[0].empty());
  ASSERT_EQ(received[1].size(), 1u);
  const Bytes* form = std::get_if<Bytes>(&received[1].at("Authentication"));
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->size(), 32u);

  // The first packet after the hand-over asks for the seal and is dropped, as is every packet
  // while the seal is outstanding; the seal opens the stream.
  harness.service.sendPacket(packetOfSize(10));
  harness.service.sendPacket(packetOfSize(11));
  harness.settle();
  EXPECT_EQ(harness.sealRequests, 1);
  EXPECT_THAT(harness.packets, IsEmpty());
  harness.heldSeal(true);
  harness.settle();
  harness.service.sendPacket(packetOfSize(12));
  harness.settle();

  EXPECT_THAT(harness.progress, ElementsAre("requesting", "granted", "submitted", "sealed"));
  EXPECT_THAT(harness.events,
              ElementsAre("connecting", "requiresAuthorization", "authorizing", "authorized"));
  EXPECT_THAT(harness.packets, ElementsAre(packetOfSize(12)));
}

TEST(AppleRemotePacketLoggerClientTest, StreamsATraceFileOnceTheServiceSaysNoMoreIsRequired) {
  lumaro::test::TemporaryFolder folder;
  const std::vector<Bytes> records{
      lumaro::test::pklgRecord(remoteaudio::kRecordTypeHCIEvent, lumaro::test::hexBytes("0e 04")),
      lumaro::test::pklgRecord(remoteaudio::kRecordTypeACLReceived,
                               lumaro::test::aclPacket(0x40, 2, lumaro::test::hexBytes("01 02")))};
  lumaro::test::writePklg(folder / "trace.pklg", records);
  PacketLoggerClientHarness harness;
  ASSERT_TRUE(harness.service.loadRecords(folder / "trace.pklg"));

  harness.makeStreaming();
  harness.service.streamRecords();
  harness.settle();
  EXPECT_THAT(harness.packets, ElementsAre(records[0], records[1]));
  EXPECT_THAT(harness.events, IsEmpty());
}

TEST(AppleRemotePacketLoggerClientTest, AcceptsTwentyThousandPacketsInAWindowAndNoMore) {
  PacketLoggerClientHarness harness;
  harness.makeStreaming();
  sendPackets(harness, 20'000, 1);
  EXPECT_EQ(harness.packets.size(), 20'000u);
  EXPECT_THAT(harness.events, IsEmpty());

  harness.service.sendPacket(packetOfSize(1));
  harness.settle();
  EXPECT_EQ(harness.packets.size(), 20'000u);
  EXPECT_THAT(harness.events, ElementsAre("failed traffic_limit_exceeded"));
  EXPECT_TRUE(harness.service.lastConnectionCancelled());
}

TEST(AppleRemotePacketLoggerClientTest, AcceptsExactlyEightMebibytesInAWindow) {
  PacketLoggerClientHarness harness;
  harness.makeStreaming();
  sendPackets(harness, 128, 65'536);
  EXPECT_EQ(harness.packets.size(), 128u);
  EXPECT_THAT(harness.events, IsEmpty());

  harness.service.sendPacket(packetOfSize(1));
  harness.settle();
  EXPECT_EQ(harness.packets.size(), 128u);
  EXPECT_THAT(harness.events, ElementsAre("failed traffic_limit_exceeded"));
}

TEST(AppleRemotePacketLoggerClientTest, APauseOfOneSecondOpensANewWindow) {
  struct Case {
    Duration pause;
    bool accepted;
  };
  for (const Case& pause :
       {Case{std::chrono::seconds(1), true}, Case{std::chrono::nanoseconds(999'999'999), false}}) {
    SCOPED_TRACE(pause.pause.count());
    PacketLoggerClientHarness harness;
    harness.makeStreaming();
    sendPackets(harness, 20'000, 1);
    harness.advance(pause.pause);
    harness.service.sendPacket(packetOfSize(1));
    harness.settle();
    EXPECT_EQ(harness.packets.size(), pause.accepted ? 20'001u : 20'000u);
    EXPECT_EQ(harness.events.empty(), pause.accepted);
  }
}

TEST(AppleRemotePacketLoggerClientTest, PacketSizesOutsideOneTo65552BytesAreMalformed) {
  struct Case {
    std::size_t size;
    bool accepted;
  };
  for (const Case& packet : {Case{65'552, true}, Case{65'553, false}, Case{0, false}}) {
    SCOPED_TRACE(packet.size);
    PacketLoggerClientHarness harness;
    harness.makeStreaming();
    harness.service.sendPacket(packetOfSize(packet.size));
    harness.settle();
    EXPECT_EQ(harness.packets.size(), packet.accepted ? 1u : 0u);
    if (packet.accepted) {
      EXPECT_THAT(harness.events, IsEmpty());
    } else {
      EXPECT_THAT(harness.events, ElementsAre("failed malformed_packet"));
    }
  }
}

// What the service sends unasked while the client waits for authorization, and the one event
// the client answers it with.
TEST(AppleRemotePacketLoggerClientTest, EndsTheStreamOnMessagesOfTheWrongShape) {
  struct Case {
    const char* name;
    std::function<void(SimPacketLoggerService&)> send;
    const char* event;
  };
  const Case cases[] = {
      {"both keys",
       [](SimPacketLoggerService& service) {
         service.sendDictionary({{"RequiresAuth", true}, {"packet", packetOfSize(4)}});
       },
       "failed malformed_message_count_2_requires_true_packet_true"},
      {"empty dictionary", [](SimPacketLoggerService& service) { service.sendDictionary({}); },
       "failed malformed_message_count_0_requires_false_packet_false"},
      {"RequiresAuth as a number",
       [](SimPacketLoggerService& service) {
         service.sendDictionary({{"RequiresAuth", platform::PacketLoggerOtherValue{}}});
       },
       "failed malformed_message_count_1_requires_true_packet_false"},
      {"another kind of object", [](SimPacketLoggerService& service) { service.sendOtherObject(); },
       "failed malformed_message_count_-1_requires_false_packet_false"},
      {"packet that is no data",
       [](SimPacketLoggerService& service) {
         service.sendDictionary({{"packet", true}});
       },
       "failed malformed_packet"},
      {"another key alone",
       [](SimPacketLoggerService& service) {
         service.sendDictionary({{"note", true}});
       },
       "failed malformed_packet"},
      {"interrupted",
       [](SimPacketLoggerService& service) { service.sendError(PacketLoggerError::interrupted); },
       "failed connection_interrupted"},
      {"invalid",
       [](SimPacketLoggerService& service) { service.sendError(PacketLoggerError::invalid); },
       "failed connection_invalid"},
  };
  for (const Case& message : cases) {
    SCOPED_TRACE(message.name);
    PacketLoggerClientHarness harness;
    harness.make();
    harness.client->start();
    harness.settle();
    message.send(harness.service);
    harness.settle();
    // A failure emits only `failed`; a later stop still says `stopped`.
    EXPECT_THAT(harness.events, ElementsAre("connecting", "requiresAuthorization", message.event));
    EXPECT_TRUE(harness.service.lastConnectionCancelled());
    harness.client->stop();
    harness.settle();
    EXPECT_EQ(harness.events.back(), "stopped");
  }
}

TEST(AppleRemotePacketLoggerClientTest, IgnoresAnErrorAsAReplyButNotOnTheEventHandler) {
  PacketLoggerClientHarness harness;
  harness.service.replyWithErrorToNextMessage(PacketLoggerError::interrupted);
  harness.make();
  harness.client->start();
  harness.settle();
  EXPECT_THAT(harness.events, ElementsAre("connecting"));

  harness.service.sendError(PacketLoggerError::interrupted);
  harness.settle();
  EXPECT_THAT(harness.events, ElementsAre("connecting", "failed connection_interrupted"));
}

TEST(AppleRemotePacketLoggerClientTest, TimesOutWhileStillConnecting) {
  struct Case {
    bool preparedRule;
    Duration timeout;
  };
  for (const Case& setting :
       {Case{true, std::chrono::seconds(20)}, Case{false, std::chrono::seconds(5)}}) {
    SCOPED_TRACE(setting.preparedRule);
    PacketLoggerClientHarness harness;
    harness.service.setGreeting(SimPacketLoggerService::Greeting::silent);
    harness.make({.requiresPreparedAuthorizationRule = setting.preparedRule});
    harness.client->start();
    harness.advance(setting.timeout - std::chrono::milliseconds(1));
    EXPECT_THAT(harness.events, ElementsAre("connecting"));
    harness.advance(std::chrono::milliseconds(1));
    EXPECT_THAT(harness.events, ElementsAre("connecting", "failed connection_timed_out"));
  }
}

TEST(AppleRemotePacketLoggerClientTest, TheProfileRequiredNoteEndsTheStreamUndelivered) {
  PacketLoggerClientHarness harness;
  harness.makeStreaming();
  harness.service.sendProfileRequiredNote();
  harness.service.sendPacket(packetOfSize(3));
  harness.settle();
  EXPECT_THAT(harness.events, ElementsAre("profileRequired"));
  EXPECT_THAT(harness.packets, IsEmpty());
  EXPECT_TRUE(harness.service.lastConnectionCancelled());
  EXPECT_EQ(harness.rights.liveReferenceCount(), 0u);
}

TEST(AppleRemotePacketLoggerClientTest, StartsOnceAndStopsEveryTime) {
  PacketLoggerClientHarness harness;
  harness.make();
  harness.client->stop();
  harness.settle();
  EXPECT_THAT(harness.events, ElementsAre("stopped"));

  harness.client->start();
  harness.client->start();
  harness.settle();
  EXPECT_EQ(harness.service.connectionCount(), 1);
  EXPECT_THAT(harness.events, ElementsAre("stopped", "connecting", "requiresAuthorization"));

  harness.client->stop();
  harness.client->stop();
  harness.settle();
  EXPECT_THAT(harness.events,
              ElementsAre("stopped", "connecting", "requiresAuthorization", "stopped", "stopped"));
  // A stopped client's leftovers do nothing, its time-out included.
  harness.service.sendError(PacketLoggerError::invalid);
  harness.advance(std::chrono::seconds(30));
  EXPECT_EQ(harness.events.size(), 5u);

  // And it starts again.
  harness.client->start();
  harness.settle();
  EXPECT_EQ(harness.service.connectionCount(), 2);
  EXPECT_EQ(harness.events.back(), "requiresAuthorization");
}

TEST(AppleRemotePacketLoggerClientTest, PacketsBeforeAuthorizationAreDroppedOrRefused) {
  {
    SCOPED_TRACE("prepared rule: a packet while connecting asks for authorization");
    PacketLoggerClientHarness harness;
    harness.service.setGreeting(SimPacketLoggerService::Greeting::silent);
    harness.make();
    harness.client->start();
    harness.settle();
    harness.service.sendPacket(packetOfSize(4));
    harness.service.sendPacket(packetOfSize(4));
    harness.settle();
    EXPECT_THAT(harness.events, ElementsAre("connecting", "requiresAuthorization"));
    EXPECT_THAT(harness.packets, IsEmpty());
  }
  {
    SCOPED_TRACE("no prepared rule: dropped while connecting, refused while waiting");
    PacketLoggerClientHarness harness;
    harness.service.setGreeting(SimPacketLoggerService::Greeting::silent);
    harness.make({.requiresPreparedAuthorizationRule = false});
    harness.client->start();
    harness.settle();
    harness.service.sendPacket(packetOfSize(4));
    harness.settle();
    EXPECT_THAT(harness.events, ElementsAre("connecting"));
    harness.service.sendRequiresAuthorization(true);
    harness.service.sendPacket(packetOfSize(4));
    harness.settle();
    EXPECT_THAT(harness.events,
                ElementsAre("connecting", "requiresAuthorization",
                            "failed malformed_message_count_1_requires_false_packet_true"));
    EXPECT_THAT(harness.packets, IsEmpty());
  }
  {
    SCOPED_TRACE("a packet as proof of authorization");
    PacketLoggerClientHarness harness;
    harness.service.setGreeting(SimPacketLoggerService::Greeting::silent);
    harness.make({.allowsPacketAsAuthorization = true,
                  .requiresPreparedAuthorizationRule = false,
                  .sealsAfterServerAcceptance = false});
    harness.client->start();
    harness.settle();
    harness.service.sendPacket(packetOfSize(4));
    harness.settle();
    EXPECT_THAT(harness.events, ElementsAre("connecting", "authorized"));
    EXPECT_THAT(harness.packets, ElementsAre(packetOfSize(4)));
  }
}

TEST(AppleRemotePacketLoggerClientTest, ReleasingTheClientStopsItSilentlyOnTheStateQueue) {
  PacketLoggerClientHarness harness;
  harness.makeStreaming();
  EXPECT_EQ(harness.rights.liveReferenceCount(), 1u);
  harness.client.reset();
  // Nothing ran on the releasing thread.
  EXPECT_FALSE(harness.service.lastConnectionCancelled());
  harness.settle();
  EXPECT_TRUE(harness.service.lastConnectionCancelled());
  EXPECT_EQ(harness.rights.liveReferenceCount(), 0u);
  EXPECT_THAT(harness.events, IsEmpty());
}

}  // namespace
}  // namespace lumaro::packetlogger::test
