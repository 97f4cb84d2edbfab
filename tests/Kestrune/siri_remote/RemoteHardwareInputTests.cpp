// The hardware input vocabulary's coded forms, and the router's cancel path: key order, one
// timestamp, consecutive sequences, and the marks of swallowed releases.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Foundation/Time.h"
#include "Foundation/json/JsonText.h"
#include "Kestrune/siri_remote/RemoteHardwareControlLifecycleRouter.h"
#include "Kestrune/siri_remote/RemoteHardwareInput.h"
#include "tests/support/RawValueTable.h"

namespace kestrune {
namespace {

using lumaro::json::decodeText;
using lumaro::json::encodeText;
using Router = RemoteHardwareControlLifecycleRouter;
using Reason = RemoteHardwareLifecycleCancellationReason;

TEST(RemoteHardwareInput, EnumerationsCodeAsTheirRawValues) {
  lumaro::test::expectSoundRawValueTable<RemoteHardwareControlPhase>();
  lumaro::test::expectSoundRawValueTable<RemoteHardwareLifecycleCancellationReason>();
  lumaro::test::expectSoundRawValueTable<RemoteHardwareTouchPhase>();
  EXPECT_EQ(encodeText(Reason::applicationSuspended).value(), "\"application_suspended\"");
  EXPECT_EQ(decodeText<Reason>("\"device_disconnected\"").value(), Reason::deviceDisconnected);
  EXPECT_FALSE(decodeText<Reason>("\"deviceDisconnected\""));
}

TEST(RemoteHardwareInput, TouchContactWritesItsSizeOnlyWhenPresent) {
  const RemoteHardwareTouchContact sizeless{3, 0.25, 0.5, std::nullopt};
  const auto text = encodeText(sizeless);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, R"({"identifier":3,"normalizedX":0.25,"normalizedY":0.5})");
  EXPECT_EQ(decodeText<RemoteHardwareTouchContact>(*text).value(), sizeless);

  const RemoteHardwareTouchContact sized{3, 0.25, 0.5, 0.0};
  EXPECT_NE(sized, sizeless);
  EXPECT_EQ(decodeText<RemoteHardwareTouchContact>(encodeText(sized).value()).value(), sized);
  EXPECT_FALSE(decodeText<RemoteHardwareTouchContact>(R"({"identifier":3,"normalizedX":0.25})"));
}

TEST(RemoteHardwareInput, DeviceIdentityNeedsBothKeys) {
  const RemoteHardwareDeviceIdentity device{"hid", "42"};
  EXPECT_EQ(encodeText(device).value(), R"({"adapterID":"hid","instanceID":"42"})");
  EXPECT_EQ(decodeText<RemoteHardwareDeviceIdentity>(encodeText(device).value()).value(), device);
  EXPECT_FALSE(decodeText<RemoteHardwareDeviceIdentity>(R"({"adapterID":"hid"})"));
}

const RemoteHardwareDeviceIdentity laterAdapter{"siri-b", "1"};
const RemoteHardwareDeviceIdentity earlierAdapter{"siri-a", "9"};

Router routerWithActive(std::uint64_t lastSequence) {
  Router::State state;
  state.activeControls = {{laterAdapter, "select"}, {laterAdapter, "back"}, {earlierAdapter, "up"}};
  state.nextSequence = lastSequence;
  return Router(std::move(state));
}

TEST(RemoteHardwareControlLifecycleRouter, CancelsInKeyOrderWithConsecutiveSequences) {
  Router router = routerWithActive(41);
  const auto at = lumaro::uptimeAt(lumaro::Duration(std::chrono::milliseconds(2500)));
  const auto events = router.cancelAll(Reason::adapterStopped, at, false);

  const auto cancelled = [&](const RemoteHardwareDeviceIdentity& device, std::string control,
                             std::uint64_t sequence) {
    return RemoteHardwareControlEvent{
        device, std::move(control), RemoteHardwareControlPhase::cancelled,
        at,     sequence,           Reason::adapterStopped};
  };
  EXPECT_EQ(events, (std::vector<RemoteHardwareControlEvent>{
                        cancelled(earlierAdapter, "up", 42), cancelled(laterAdapter, "back", 43),
                        cancelled(laterAdapter, "select", 44)}));
  EXPECT_TRUE(router.state().activeControls.empty());
  EXPECT_TRUE(router.cancelAll(Reason::adapterStopped, at, false).empty());
  EXPECT_EQ(router.state().nextSequence, 44U);
}

TEST(RemoteHardwareControlLifecycleRouter, OrdersKeysByTheirBytes) {
  Router::State state;
  // "Z" sorts before "a", and "é" (0xC3 0xA9) after "z".
  state.activeControls = {{{"x", "1"}, "\xC3\xA9"}, {{"x", "1"}, "z"}, {{"x", "1"}, "Z"}};
  Router router(std::move(state));
  const auto events = router.cancelAll(Reason::superseded, lumaro::MonotonicTime(), false);
  ASSERT_EQ(events.size(), 3U);
  EXPECT_EQ(events[0].controlID, "Z");
  EXPECT_EQ(events[1].controlID, "z");
  EXPECT_EQ(events[2].controlID, "\xC3\xA9");
}

TEST(RemoteHardwareControlLifecycleRouter, EmptyRouterLeavesItsCounter) {
  Router::State state;
  state.nextSequence = 7;
  state.suppressedReleases = {{laterAdapter, "back"}};
  Router router(std::move(state));
  EXPECT_TRUE(router.cancelAll(Reason::configurationChanged, {}, false).empty());
  EXPECT_EQ(router.state().nextSequence, 7U);
  EXPECT_TRUE(router.state().suppressedReleases.empty())
      << "a non-suppressing cancel drops marks even with nothing active";
}

TEST(RemoteHardwareControlLifecycleRouter, SuppressingCancelMarksAndANonSuppressingOneClears) {
  Router router = routerWithActive(0);
  EXPECT_EQ(router.cancelAll(Reason::permissionRevoked, {}, true).size(), 3U);
  EXPECT_EQ(router.state().suppressedReleases,
            (std::set<Router::Control>{
                {laterAdapter, "select"}, {laterAdapter, "back"}, {earlierAdapter, "up"}}));
  EXPECT_TRUE(router.cancelAll(Reason::permissionRevoked, {}, true).empty());
  EXPECT_EQ(router.state().suppressedReleases.size(), 3U) << "marks stay through a second cancel";
  EXPECT_TRUE(router.cancelAll(Reason::permissionRevoked, {}, false).empty());
  EXPECT_TRUE(router.state().suppressedReleases.empty());
}

}  // namespace
}  // namespace kestrune
