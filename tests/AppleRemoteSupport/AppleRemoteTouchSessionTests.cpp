// The touch session's frame function over hand-made touch records, and its teardown over a
// function table that records what it was asked to do.

#include "AppleRemoteSupport/AppleRemoteTouchSession.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/TemporaryFolder.h"

namespace {

struct Contact {
  std::int32_t identifier;
  double x;
  double y;
  double size;
  bool touching;
  friend bool operator==(const Contact&, const Contact&) = default;
};

struct Delivery {
  std::vector<Contact> contacts;
  std::uint64_t deviceIdentifier;
  void* userData;
};

std::vector<Delivery> deliveries;

void recordContacts(const LRQAppleRemoteTouchContact* contacts, int32_t count,
                    uint64_t deviceIdentifier, void* userData) {
  Delivery delivery{{}, deviceIdentifier, userData};
  for (int32_t i = 0; i < count; ++i) {
    const auto& c = contacts[i];
    delivery.contacts.push_back(
        {c.identifier, c.normalizedX, c.normalizedY, c.contactSize, c.touching});
  }
  deliveries.push_back(delivery);
}

std::vector<std::string> teardown;
std::string deviceName(void* device) {
  return std::to_string(*static_cast<int*>(device));
}
void stopDevice(void* device) {
  teardown.push_back("stop " + deviceName(device));
}
void unregisterFrame(void* device, LRQAppleRemoteTouchFrameFunction frame) {
  teardown.push_back(std::string(frame == LRQAppleRemoteTouchFrame ? "unregister " : "other ") +
                     deviceName(device));
}
void releaseDevice(void* device) {
  teardown.push_back("release " + deviceName(device));
}

// Touch records as the framework lays them out, 96 bytes each.
class TouchFrame {
 public:
  void add(std::int32_t state, std::int32_t identifier, float x, float y, float size) {
    const std::size_t at = bytes_.size();
    bytes_.resize(at + LRQAppleRemoteTouchRecordSize, 0xEE);
    std::memcpy(&bytes_[at + 20], &state, 4);
    std::memcpy(&bytes_[at + 24], &identifier, 4);
    std::memcpy(&bytes_[at + 32], &x, 4);
    std::memcpy(&bytes_[at + 36], &y, 4);
    std::memcpy(&bytes_[at + 48], &size, 4);
  }
  const void* data() const { return bytes_.data(); }
  std::int32_t count() const {
    return static_cast<std::int32_t>(bytes_.size() / LRQAppleRemoteTouchRecordSize);
  }

 private:
  std::vector<unsigned char> bytes_;
};

class AppleRemoteTouchSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    deliveries.clear();
    teardown.clear();
    session_ = static_cast<LRQAppleRemoteTouchSession*>(
        std::calloc(1, sizeof(LRQAppleRemoteTouchSession)));
    session_->callback = recordContacts;
    session_->userData = &userData_;
    session_->functions = {stopDevice, unregisterFrame, releaseDevice};
    for (std::size_t i = 0; i < 3; ++i) {
      session_->devices[i] = &deviceTags_[i];
      session_->deviceIdentifiers[i] = 1000 + i;
    }
    session_->deviceCount = 3;
  }
  void TearDown() override { LRQAppleRemoteTouchSessionDestroy(session_); }

  int deviceTags_[3] = {0, 1, 2};
  int stranger_ = 9;
  int userData_ = 0;
  LRQAppleRemoteTouchSession* session_ = nullptr;
};

TEST_F(AppleRemoteTouchSessionTest, HandsTheTouchingRecordsWithTheDevicesIdentifier) {
  TouchFrame frame;
  frame.add(3, 7, 0.25F, 0.5F, 1.5F);
  frame.add(1, 8, 0.1F, 0.1F, 1.0F);  // hovering: no contact
  frame.add(4, 9, 0.75F, 1.0F, 0.0F);
  frame.add(5, 10, 0.3F, 0.3F, 1.0F);
  LRQAppleRemoteTouchFrame(&deviceTags_[1], frame.data(), frame.count(), 12.5, 40, session_);
  ASSERT_EQ(deliveries.size(), 1U);
  EXPECT_EQ(deliveries[0].deviceIdentifier, 1001U);
  EXPECT_EQ(deliveries[0].userData, &userData_);
  EXPECT_EQ(deliveries[0].contacts,
            (std::vector<Contact>{{7, 0.25, 0.5, 1.5, true}, {9, 0.75, 1.0, 0.0, false}}));
}

TEST_F(AppleRemoteTouchSessionTest, CapsAFrameAtSixteenContacts) {
  TouchFrame crowded;
  for (std::int32_t i = 0; i < 20; ++i) {
    crowded.add(4, i, 0.5F, 0.5F, 1.0F);
  }
  TouchFrame untouched;
  untouched.add(1, 1, 0.5F, 0.5F, 1.0F);
  untouched.add(7, 2, 0.5F, 0.5F, 1.0F);
  LRQAppleRemoteTouchFrame(&deviceTags_[0], crowded.data(), crowded.count(), 0, 0, session_);
  LRQAppleRemoteTouchFrame(&stranger_, untouched.data(), untouched.count(), 0, 0, session_);
  ASSERT_EQ(deliveries.size(), 2U);
  ASSERT_EQ(deliveries[0].contacts.size(), 16U);
  for (std::int32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(deliveries[0].contacts[static_cast<std::size_t>(i)].identifier, i);
  }
  EXPECT_TRUE(deliveries[1].contacts.empty()) << "a frame without contacts is reported too";
  EXPECT_EQ(deliveries[1].deviceIdentifier, 0U) << "a device not in the session";
}

TEST_F(AppleRemoteTouchSessionTest, StopDetachesEachDeviceOnceAndKeepsTheSession) {
  LRQAppleRemoteTouchSessionStop(session_);
  EXPECT_EQ(teardown, (std::vector<std::string>{"unregister 0", "stop 0", "release 0",
                                                "unregister 1", "stop 1", "release 1",
                                                "unregister 2", "stop 2", "release 2"}));
  EXPECT_EQ(session_->deviceCount, 0U);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(session_->devices[i], nullptr);
    EXPECT_EQ(session_->deviceIdentifiers[i], 0U);
  }
  EXPECT_EQ(session_->callback, recordContacts);
  teardown.clear();
  LRQAppleRemoteTouchSessionStop(session_);
  EXPECT_TRUE(teardown.empty());
}

TEST_F(AppleRemoteTouchSessionTest, DestroyAfterStopOnlyClosesTheFrameworkAndFrees) {
  // Any shared library stands in for the framework; the check is that it is closed again.
  const std::string library = lumaro::test::pathFromTestEnvironment("LUMARO_TOUCH_FRAMEWORK");
  session_->libraryHandle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(session_->libraryHandle, nullptr) << ::dlerror();
  LRQAppleRemoteTouchSessionStop(session_);
  teardown.clear();
  LRQAppleRemoteTouchSessionDestroy(session_);
  session_ = nullptr;
  EXPECT_TRUE(teardown.empty());
  EXPECT_EQ(::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(AppleRemoteTouchSessionTest, DestroyDetachesRunningDevices) {
  LRQAppleRemoteTouchSessionDestroy(session_);
  session_ = nullptr;
  EXPECT_EQ(teardown.size(), 9U);
}

TEST(AppleRemoteTouchSession, AcceptsNullSessionsAndCallbacks) {
  deliveries.clear();
  LRQAppleRemoteTouchSessionStop(nullptr);
  LRQAppleRemoteTouchSessionDestroy(nullptr);
  LRQAppleRemoteTouchFrame(nullptr, nullptr, 0, 0, 0, nullptr);
  LRQAppleRemoteTouchSession silent{};
  TouchFrame frame;
  frame.add(4, 1, 0.5F, 0.5F, 1.0F);
  LRQAppleRemoteTouchFrame(nullptr, frame.data(), frame.count(), 0, 0, &silent);
  EXPECT_TRUE(deliveries.empty());
}

}  // namespace
