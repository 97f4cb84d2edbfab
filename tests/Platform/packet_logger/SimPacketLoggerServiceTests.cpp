// The simulated trace service: its demand for authorization, its check of a handed-over
// authorization against the rights database, and its records.

#include "Platform/packet_logger/sim/SimPacketLoggerService.h"

#include <gtest/gtest.h>

#include <fstream>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Platform/authorization/sim/SimAuthorizationRights.h"
#include "tests/support/TemporaryFolder.h"

namespace lumaro::platform {
namespace {

struct ServiceHarness {
  VirtualClock clock;
  VirtualWorkQueue queue{clock};
  SimAuthorizationRights rights;
  SimPacketLoggerService service{rights};
  std::unique_ptr<PacketLoggerConnection> connection = service.connect(queue);
  std::vector<PacketLoggerObject> events;
  std::vector<PacketLoggerObject> replies;

  ServiceHarness() {
    connection->setEventHandler([this](PacketLoggerObject object) { events.push_back(object); });
    connection->activate();
  }
  void send(PacketLoggerDictionary message) {
    connection->send(std::move(message),
                     [this](PacketLoggerObject object) { replies.push_back(object); });
    queue.runDue();
  }
  // A reference that holds the trace right, in its external form.
  Bytes authorizedForm(bool holdsRight = true) {
    rights.placeRight(std::string(kPacketLoggerRightName), {{"class", "allow"}});
    auto reference = *rights.create().reference;
    if (holdsRight) {
      rights.copyRights(reference, {{std::string(kPacketLoggerRightName), 0}},
                        kAuthorizationFlagExtendRights);
    }
    auto form = rights.makeExternalForm(reference).bytes;
    return Bytes(form.begin(), form.end());
  }
};

void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

PacketLoggerObject requiresAuth(bool required) {
  return PacketLoggerDictionary{{"RequiresAuth", required}};
}

TEST(SimPacketLoggerServiceTest, DemandsAuthorizationAndAcceptsOnlyAHeldRight) {
  ServiceHarness harness;
  harness.send({});
  EXPECT_EQ(harness.replies, std::vector<PacketLoggerObject>{PacketLoggerDictionary{}});
  EXPECT_EQ(harness.events, std::vector<PacketLoggerObject>{requiresAuth(true)});

  struct Case {
    const char* name;
    PacketLoggerDictionary message;
  };
  Bytes unheld = harness.authorizedForm(false);
  Bytes shortForm = harness.authorizedForm();
  shortForm.pop_back();
  const Case refused[] = {
      {"a reference without the right", {{"Authentication", unheld}}},
      {"31 bytes", {{"Authentication", shortForm}}},
      {"another key beside it", {{"Authentication", harness.authorizedForm()}, {"x", true}}},
      {"not data", {{"Authentication", true}}},
  };
  for (const Case& message : refused) {
    SCOPED_TRACE(message.name);
    harness.events.clear();
    harness.send(message.message);
    EXPECT_EQ(harness.events, std::vector<PacketLoggerObject>{requiresAuth(true)});
    EXPECT_EQ(harness.service.acceptedAuthorizations(), 0);
  }

  harness.events.clear();
  harness.send({{"Authentication", harness.authorizedForm()}});
  EXPECT_EQ(harness.service.acceptedAuthorizations(), 1);
  EXPECT_EQ(harness.events, std::vector<PacketLoggerObject>{requiresAuth(false)});
  EXPECT_EQ(harness.service.receivedMessages().size(), 6u);
}

TEST(SimPacketLoggerServiceTest, DeliversNothingAfterCancel) {
  ServiceHarness harness;
  harness.service.sendPacket({1, 2, 3});
  harness.connection->cancel();
  harness.service.sendError(PacketLoggerError::invalid);
  harness.queue.runDue();
  EXPECT_TRUE(harness.events.empty());
  EXPECT_TRUE(harness.service.lastConnectionCancelled());
}

TEST(SimPacketLoggerServiceTest, LoadsWholeRecordsOnly) {
  test::TemporaryFolder folder;
  SimAuthorizationRights rights;
  SimPacketLoggerService service{rights};
  const Bytes record{0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0xFC};
  Bytes two = record;
  two.insert(two.end(), record.begin(), record.end());
  writeBytes(folder / "whole.pklg", two);
  EXPECT_TRUE(service.loadRecords(folder / "whole.pklg"));
  two.pop_back();
  writeBytes(folder / "cut.pklg", two);
  EXPECT_FALSE(service.loadRecords(folder / "cut.pklg"));
  EXPECT_FALSE(service.loadRecords(folder / "missing.pklg"));
}

}  // namespace
}  // namespace lumaro::platform
