// One contract for every backend of the hot-key family: a registered combination held down by
// the user (auto-repeating meanwhile, with or without Num Lock) gives its handler one pressed and
// one released event with its id; a combination another application holds is refused with -9878;
// the key reads as held while it is down; a registration once destroyed fires no more. Run
// against the simulated backend and an X11 session on the run's private X server.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/events/linux/EvdevKeyCodes.h"
#include "Platform/hot_keys/linux/X11GlobalHotKeys.h"
#include "Platform/hot_keys/sim/SimGlobalHotKeys.h"
#include "tests/support/PulseAudioTestServer.h"
#include "tests/support/X11TestDisplay.h"
#include "tests/support/x11/X11TestClient.h"

namespace lumaro::platform {
namespace {

constexpr std::uint16_t kKeyK = 40;
constexpr std::uint32_t kCommandShift = HotKeyModifier::command | HotKeyModifier::shift;
constexpr HotKeyID kShortcutID{hotKeyCode("QVHK"), 1};
// A second combination the user presses after the one a test watches: once its events have come,
// everything the first one made has come before them.
constexpr std::uint16_t kKeyJ = 38;
constexpr HotKeyID kWitnessID{hotKeyCode("QVHK"), 2};

std::uint8_t keycodeOf(std::uint16_t virtualKey) {
  return static_cast<std::uint8_t>(*evdev::keyForVirtualKey(virtualKey) + 8);
}

struct SimHotKeysBackend {
  explicit SimHotKeysBackend(MainQueue&) {}
  bool ready(std::string&) { return true; }
  GlobalHotKeys& hotKeys() { return system; }
  // The user holds command, shift and K, the key repeating, then lets go.
  void holdCommandShiftK(bool numLock) {
    static_cast<void>(numLock);
    system.setKeyHeld(kKeyK, true);
    held = system.isKeyHeld(kKeyK);
    system.pressHotKey(kKeyK, kCommandShift);
    system.setKeyHeld(kKeyK, false);
    system.releaseHotKey(kKeyK, kCommandShift);
  }
  void pressCommandShiftJ() {
    system.pressHotKey(kKeyJ, kCommandShift);
    system.releaseHotKey(kKeyJ, kCommandShift);
  }
  void anotherApplicationTakesCommandShiftK() {
    system.failNextRegistration(X11GlobalHotKeys::kHotKeyExistsError);
  }

  SimGlobalHotKeys system;
  bool held = false;
};

struct X11HotKeysBackend {
  explicit X11HotKeysBackend(MainQueue& queue) : queue(queue) {}
  bool ready(std::string& reason) {
    if (!display.available()) {
      reason = display.skipReason();
      return false;
    }
    system = X11GlobalHotKeys::open(queue, display.name());
    user = std::make_unique<test::X11TestClient>(display.name());
    other = std::make_unique<test::X11TestClient>(display.name());
    return system != nullptr && user->connected();
  }
  GlobalHotKeys& hotKeys() { return *system; }
  void holdCommandShiftK(bool numLock) {
    const std::uint8_t numLockKey = keycodeOf(71);
    if (numLock) {
      user->key(numLockKey, true);
      user->key(numLockKey, false);
    }
    const std::uint8_t keys[] = {keycodeOf(55), keycodeOf(56), keycodeOf(kKeyK)};
    for (const auto keycode : keys) {
      user->key(keycode, true);
    }
    held = system->isKeyHeld(kKeyK);
    // Long enough for the server's auto-repeat to start.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
      user->key(*it, false);
    }
    if (numLock) {
      user->key(numLockKey, true);
      user->key(numLockKey, false);
    }
  }
  void pressCommandShiftJ() {
    const std::uint8_t keys[] = {keycodeOf(55), keycodeOf(56), keycodeOf(kKeyJ)};
    for (const auto keycode : keys) {
      user->key(keycode, true);
    }
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) {
      user->key(*it, false);
    }
  }
  void anotherApplicationTakesCommandShiftK() {
    const std::uint16_t mask = static_cast<std::uint16_t>(other->modifierMaskOf(keycodeOf(55)) |
                                                          other->modifierMaskOf(keycodeOf(56)));
    ASSERT_TRUE(other->grabKey(keycodeOf(kKeyK), mask));
  }

  MainQueue& queue;
  test::X11TestDisplay display;
  std::unique_ptr<X11GlobalHotKeys> system;
  std::unique_ptr<test::X11TestClient> user;
  std::unique_ptr<test::X11TestClient> other;
  bool held = false;
};

template <typename Backend>
class GlobalHotKeysContractTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!backend_.ready(reason)) {
      if (!reason.empty()) {
        if (test::X11TestDisplay::underContinuousIntegration()) {
          FAIL() << reason;
        }
        GTEST_SKIP() << reason;
      }
      FAIL() << "the backend did not start";
    }
  }

  // Registers the combination settle() presses after the watched one.
  void registerWitness() {
    auto registered = backend_.hotKeys().registerHotKey(kKeyJ, kCommandShift, kWitnessID);
    ASSERT_TRUE(registered.has_value()) << registered.error();
    witness_ = std::move(*registered);
  }

  // The kinds of the events the handler took, once the main queue ran what came: the user presses
  // the witness combination, and when its press and release have come, so has all before them.
  std::vector<std::uint32_t> settle() {
    const int before = witnessed_;
    backend_.pressCommandShiftJ();
    EXPECT_TRUE(test::PulseAudioTestServer::eventually(
        [&] {
          queue_.runDue();
          return witnessed_ >= before + 2;
        },
        std::chrono::seconds(3)))
        << "the witness combination never came";
    return kinds_;
  }

  std::unique_ptr<HotKeyHandlerInstallation> installHandler() {
    auto installed = backend_.hotKeys().installApplicationHandler(
        {{kEventClassKeyboard, kEventHotKeyPressed}, {kEventClassKeyboard, kEventHotKeyReleased}},
        [this](const HotKeyEvent& event) {
          if (event.hotKeyID == kWitnessID) {
            ++witnessed_;
            return kHotKeyNoError;
          }
          if (event.hotKeyID != kShortcutID) {
            return kEventNotHandledError;
          }
          kinds_.push_back(event.type.kind);
          return kHotKeyNoError;
        });
    return installed ? std::move(*installed) : nullptr;
  }

  VirtualMainQueue queue_;
  Backend backend_{queue_};
  std::vector<std::uint32_t> kinds_;
  int witnessed_ = 0;
  std::unique_ptr<HotKeyRegistration> witness_;
};

using HotKeysBackends = testing::Types<SimHotKeysBackend, X11HotKeysBackend>;
TYPED_TEST_SUITE(GlobalHotKeysContractTest, HotKeysBackends);

TYPED_TEST(GlobalHotKeysContractTest, aHeldCombinationFiresOnceEachWayWithOrWithoutNumLock) {
  auto handler = this->installHandler();
  ASSERT_NE(handler, nullptr);
  auto registration = this->backend_.hotKeys().registerHotKey(kKeyK, kCommandShift, kShortcutID);
  ASSERT_TRUE(registration.has_value()) << registration.error();
  this->registerWitness();
  for (const bool numLock : {false, true}) {
    SCOPED_TRACE(numLock ? "Num Lock on" : "Num Lock off");
    this->kinds_.clear();
    this->backend_.holdCommandShiftK(numLock);
    EXPECT_TRUE(this->backend_.held);
    EXPECT_EQ(this->settle(),
              (std::vector<std::uint32_t>{kEventHotKeyPressed, kEventHotKeyReleased}));
    EXPECT_FALSE(this->backend_.hotKeys().isKeyHeld(kKeyK));
  }
  // Unregistered, the combination reaches no handler.
  registration->reset();
  this->kinds_.clear();
  this->backend_.holdCommandShiftK(false);
  EXPECT_EQ(this->settle(), std::vector<std::uint32_t>{});
}

TYPED_TEST(GlobalHotKeysContractTest, aCombinationAnotherApplicationHoldsIsRefused) {
  this->backend_.anotherApplicationTakesCommandShiftK();
  const auto registration =
      this->backend_.hotKeys().registerHotKey(kKeyK, kCommandShift, kShortcutID);
  ASSERT_FALSE(registration.has_value());
  EXPECT_EQ(registration.error(), X11GlobalHotKeys::kHotKeyExistsError);
}

}  // namespace
}  // namespace lumaro::platform
