#include "Kestrune/siri_remote/AppleSiriRemoteAdapter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/EnumTable.h"
#include "Foundation/Signal.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Platform/hid_devices/sim/SimHidDeviceLister.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "tests/support/GoldenFile.h"
#include "tests/support/ScopedLogForwarding.h"
#include "tests/support/VirtualTimeline.h"
#include "tests/support/doubles/SequenceRandomSource.h"
#include "tests/support/siri_remote/AppleSiriRemoteAdapterTestPeer.h"

namespace kestrune {
namespace {

using lumaro::platform::HidDevice;
using lumaro::platform::HidDeviceProperties;
using lumaro::platform::HidManager;
using lumaro::platform::HidOpenMode;
using lumaro::platform::HidRunLoop;
using Reason = RemoteHardwareLifecycleCancellationReason;

const RemoteHardwareDeviceIdentity kLivingRoomRemote{"apple_siri_remote", "living-room"};
const RemoteHardwareDeviceIdentity kKitchenRemote{"apple_siri_remote", "kitchen"};
const RemoteHardwareDeviceIdentity kIdleRemote{"apple_siri_remote", "idle"};

std::string uptimeText(lumaro::MonotonicTime time) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", lumaro::uptimeSeconds(time));
  return text;
}

std::string identityText(const RemoteHardwareDeviceIdentity& device) {
  return device.adapterID + "/" + device.instanceID;
}

// A device of the simulated HID layer that also writes down the adapter's calls on it.
class RecordedHidDevice final : public HidDevice {
 public:
  RecordedHidDevice(std::shared_ptr<HidDevice> device, std::string name,
                    std::function<void(const std::string&)> record)
      : device_(std::move(device)), name_(std::move(name)), record_(std::move(record)) {}

  const HidDeviceProperties& properties() const override { return device_->properties(); }
  std::int32_t open(HidOpenMode mode) override { return device_->open(mode); }
  std::int32_t close() override {
    record_(name_ + " closed");
    return device_->close();
  }
  void registerInputReportCallback(std::uint8_t* buffer, std::size_t length,
                                   lumaro::platform::HidReportCallback callback,
                                   void* context) override {
    if (callback == nullptr) {
      record_(name_ + " report callback cleared");
    }
    device_->registerInputReportCallback(buffer, length, callback, context);
  }
  void schedule(const HidRunLoop& loop) override { device_->schedule(loop); }
  void unschedule(const HidRunLoop& loop) override {
    record_(name_ + (loop.isMainQueue() ? " unscheduled from the main queue" : " unscheduled"));
    device_->unschedule(loop);
  }

 private:
  std::shared_ptr<HidDevice> device_;
  std::string name_;
  std::function<void(const std::string&)> record_;
};

// The same for the manager.
class RecordedHidManager final : public HidManager {
 public:
  RecordedHidManager(std::unique_ptr<HidManager> manager,
                     std::function<void(const std::string&)> record)
      : manager_(std::move(manager)), record_(std::move(record)) {}

  void setDeviceMatching(HidDeviceProperties matching) override {
    manager_->setDeviceMatching(std::move(matching));
  }
  void registerDeviceMatchingCallback(lumaro::platform::HidDeviceCallback callback,
                                      void* context) override {
    manager_->registerDeviceMatchingCallback(callback, context);
  }
  void registerDeviceRemovalCallback(lumaro::platform::HidDeviceCallback callback,
                                     void* context) override {
    manager_->registerDeviceRemovalCallback(callback, context);
  }
  void registerInputReportCallback(lumaro::platform::HidReportCallback callback,
                                   void* context) override {
    manager_->registerInputReportCallback(callback, context);
  }
  void schedule(const HidRunLoop& loop) override { manager_->schedule(loop); }
  void unschedule(const HidRunLoop& loop) override {
    record_(loop.isMainQueue() ? "manager unscheduled from the main queue" : "manager unscheduled");
    manager_->unschedule(loop);
  }
  std::int32_t open(HidOpenMode mode) override { return manager_->open(mode); }
  std::int32_t close() override {
    record_("manager closed");
    return manager_->close();
  }

 private:
  std::unique_ptr<HidManager> manager_;
  std::function<void(const std::string&)> record_;
};

// One device of a touch session, writing down what the touch module does with it.
struct TouchDeviceRecorder {
  std::string name;
  std::function<void(const std::string&)> record;
};

void recordTouchStop(void* device) {
  auto& recorder = *static_cast<TouchDeviceRecorder*>(device);
  recorder.record(recorder.name + " touch stopped");
}
void recordTouchUnregister(void* device, LRQAppleRemoteTouchFrameFunction) {
  auto& recorder = *static_cast<TouchDeviceRecorder*>(device);
  recorder.record(recorder.name + " touch frames unregistered");
}
void recordTouchRelease(void* device) {
  auto& recorder = *static_cast<TouchDeviceRecorder*>(device);
  recorder.record(recorder.name + " touch released");
}

void ignoreReport(void*, std::int32_t, const std::shared_ptr<HidDevice>&,
                  lumaro::platform::HidReportType, std::uint32_t, const std::uint8_t*,
                  std::ptrdiff_t, std::uint64_t) {}

class AppleSiriRemoteAdapterTest : public ::testing::Test {
 protected:
  AppleSiriRemoteAdapterTest() {
    connections = adapter->onConnection().connect(
        [this](const AppleSiriRemoteAdapter::Connection& connection) {
          timeline.record("connection " + identityText(connection.device) +
                          " fingerprint=" + connection.fingerprint +
                          (connection.isConnected ? " connected" : " disconnected"));
        });
    controls = adapter->onControlEvent().connect([this](const RemoteHardwareControlEvent& event) {
      timeline.record("control " + identityText(event.device) + " " + event.controlID + " " +
                      std::string(lumaro::toRaw(event.phase)) +
                      " sequence=" + std::to_string(event.sequence) +
                      " uptime=" + uptimeText(event.timestampUptime));
    });
    touches = adapter->onTouchEvent().connect([this](const RemoteHardwareTouchEvent& event) {
      timeline.record("touch " + identityText(event.device) + " " +
                      std::string(lumaro::toRaw(event.phase)) +
                      " contacts=" + std::to_string(event.contacts.size()) +
                      " sequence=" + std::to_string(event.sequence) +
                      " uptime=" + uptimeText(event.timestampUptime));
    });
  }

  std::function<void(const std::string&)> recorder() {
    return [this](const std::string& what) { timeline.record(what); };
  }

  // A manager of the simulated layer, opened shared on the main queue as an opening side leaves
  // it.
  void openManager() {
    auto manager = std::make_unique<RecordedHidManager>(hid.createManager(), recorder());
    manager->schedule(HidRunLoop::onMainQueue(main));
    ASSERT_EQ(manager->open(HidOpenMode::shared), lumaro::platform::kHidSuccess);
    peer.setManager(std::move(manager));
  }

  // A remote attached to the simulated layer, opened shared with a report callback of its own on
  // the main queue.
  std::shared_ptr<HidDevice> openRemote(const RemoteHardwareDeviceIdentity& identity,
                                        std::uint64_t touchSourceID) {
    HidDeviceProperties properties;
    properties.properties["SerialNumber"] = identity.instanceID;
    auto device = hid.attachRemote(properties);
    auto recorded = std::make_shared<RecordedHidDevice>(device, identity.instanceID, recorder());
    EXPECT_EQ(recorded->open(HidOpenMode::shared), lumaro::platform::kHidSuccess);
    recorded->schedule(HidRunLoop::onMainQueue(main));
    recorded->registerInputReportCallback(reportBuffer.data(), reportBuffer.size(), ignoreReport,
                                          nullptr);
    peer.addInterface(recorded, identity, "fingerprint-" + identity.instanceID, touchSourceID);
    return device;
  }

  // A session of the touch module over the recording function table, with one device per
  // recorder.
  AppleRemoteTouchSessionHandle touchSession(std::vector<TouchDeviceRecorder*> devices) {
    auto* session = static_cast<LRQAppleRemoteTouchSession*>(
        std::calloc(1, sizeof(LRQAppleRemoteTouchSession)));
    for (std::size_t index = 0; index < devices.size(); ++index) {
      session->devices[index] = devices[index];
      session->deviceIdentifiers[index] = 100 + index;
    }
    session->deviceCount = devices.size();
    session->functions = {recordTouchStop, recordTouchUnregister, recordTouchRelease};
    return AppleRemoteTouchSessionHandle(session);
  }

  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    for (const auto& line : timeline.lines) {
      if (line.find(" log ") != std::string::npos) {
        lines.push_back(line.substr(line.find(" log ") + 5));
      }
    }
    return lines;
  }

  lumaro::VirtualClock clock;
  lumaro::VirtualMainQueue main{clock};
  lumaro::test::VirtualTimeline timeline{main};
  lumaro::test::SequenceRandomSource random;
  lumaro::platform::SimHidDeviceLister lister;
  lumaro::platform::SimHidManagerSystem hid{lister};
  std::vector<std::uint8_t> reportBuffer = std::vector<std::uint8_t>(64);
  TouchDeviceRecorder livingRoomTouch{"living-room", recorder()};
  // The adapter's lines, in the timeline with its events; installed before the adapter, whose
  // release writes too.
  lumaro::test::ScopedLogForwarding log{
      [this](std::string line) { timeline.record("log " + line); }};
  std::unique_ptr<AppleSiriRemoteAdapter> adapter =
      std::make_unique<AppleSiriRemoteAdapter>([] { return true; }, nullptr, main, clock, random);
  AppleSiriRemoteAdapterTestPeer peer{*adapter};
  lumaro::Subscription connections;
  lumaro::Subscription controls;
  lumaro::Subscription touches;
};

TEST_F(AppleSiriRemoteAdapterTest, StopCancelsEverythingHeldThenClosesInOneReviewedOrder) {
  openManager();
  const auto livingRoom = openRemote(kLivingRoomRemote, 11);
  const auto kitchen = openRemote(kKitchenRemote, 12);
  peer.addFingerprint(kIdleRemote, "fingerprint-idle");
  peer.holdControls({{kLivingRoomRemote, "select"},
                     {kLivingRoomRemote, "back"},
                     {kLivingRoomRemote, "touch_click"}},
                    41);
  peer.setCoalescedReports(kLivingRoomRemote, AppleSiriRemoteControl::back, 3);
  peer.setTouchState(kLivingRoomRemote, true);
  peer.setTouchState(kKitchenRemote, true);
  peer.setTouchState(kIdleRemote, false);
  peer.setTouchAttribution(kLivingRoomRemote, kKitchenRemote);
  peer.setTouchSession(touchSession({&livingRoomTouch}));
  peer.armPermissionTimer(main.postAfter(std::chrono::seconds(1), [] { FAIL(); }));
  const lumaro::Uuid generation = peer.permissionMonitorGeneration();
  timeline.at(250);

  adapter->stop(Reason::configurationChanged, false);

  lumaro::test::expectMatchesGoldenFile(
      "tests/Kestrune/siri_remote/AppleSiriRemoteAdapterStop.golden", [&] {
        std::string text;
        for (const auto& line : timeline.lines) {
          text += line + "\n";
        }
        return text;
      }());
  for (const auto& device : {livingRoom, kitchen}) {
    EXPECT_EQ(hid.openMode(device), std::nullopt);
    EXPECT_FALSE(hid.hasDeviceReportCallback(device));
  }
  EXPECT_EQ(hid.openManagerCount(), 0u);
  EXPECT_FALSE(peer.hasManager());
  EXPECT_TRUE(peer.isEmptied());
  EXPECT_TRUE(peer.routerState().activeControls.empty());
  EXPECT_FALSE(peer.touchIsRunning());
  EXPECT_TRUE(peer.holdsTouchSession());
  EXPECT_FALSE(peer.permissionTimerPending());
  EXPECT_NE(peer.permissionMonitorGeneration(), generation);
  timeline.at(2000);  // the cancelled permission timer stays silent

  // Stopped, a second stop is quiet and still starts a new permission monitor generation.
  timeline.lines.clear();
  const lumaro::Uuid stoppedGeneration = peer.permissionMonitorGeneration();
  adapter->stop(Reason::configurationChanged, false);
  EXPECT_TRUE(timeline.lines.empty());
  EXPECT_NE(peer.permissionMonitorGeneration(), stoppedGeneration);

  // Released without a manager: nothing more is said, and the session goes (LeakSanitizer
  // reports it otherwise).
  adapter.reset();
  EXPECT_TRUE(timeline.lines.empty());
}

TEST_F(AppleSiriRemoteAdapterTest, WithoutAManagerReportsEveryFingerprintButWritesNoStopLine) {
  peer.addFingerprint(kLivingRoomRemote, "fingerprint-living-room");
  peer.addFingerprint(kKitchenRemote, "fingerprint-kitchen");
  peer.setTouchState(kLivingRoomRemote, false);

  adapter->stop(Reason::permissionRevoked, false);

  EXPECT_EQ(timeline.lines,
            (std::vector<std::string>{
                "0 connection apple_siri_remote/kitchen fingerprint=fingerprint-kitchen "
                "disconnected",
                "0 connection apple_siri_remote/living-room fingerprint=fingerprint-living-room "
                "disconnected"}));
  EXPECT_TRUE(peer.isEmptied());
}

TEST_F(AppleSiriRemoteAdapterTest, HandsSuppressionToTheRouterAndALaterStopWithoutItDropsIt) {
  peer.holdControls({{kLivingRoomRemote, "siri"}}, 0);

  adapter->stop(Reason::applicationSuspended, true);
  EXPECT_EQ(peer.routerState().suppressedReleases,
            (std::set<RemoteHardwareControlLifecycleRouter::Control>{{kLivingRoomRemote, "siri"}}));
  EXPECT_EQ(logLines(), (std::vector<std::string>{
                            "APPLE REMOTE CONTROL phase=cancelled control=siri "
                            "reason=application_suspended sequence=1 coalesced_events=0"}));

  adapter->stop(Reason::applicationSuspended, false);
  EXPECT_TRUE(peer.routerState().suppressedReleases.empty());
}

TEST_F(AppleSiriRemoteAdapterTest, ReleaseStopsAsAdapterStoppedThenDestroysTheTouchSession) {
  openManager();
  openRemote(kLivingRoomRemote, 11);
  peer.setTouchSession(touchSession({&livingRoomTouch}));

  adapter.reset();

  EXPECT_EQ(timeline.lines,
            (std::vector<std::string>{
                "0 living-room touch frames unregistered", "0 living-room touch stopped",
                "0 living-room touch released", "0 living-room report callback cleared",
                "0 living-room unscheduled from the main queue", "0 living-room closed",
                "0 connection apple_siri_remote/living-room fingerprint=fingerprint-living-room "
                "disconnected",
                "0 manager unscheduled from the main queue", "0 manager closed",
                "0 log APPLE REMOTE STOP reason=adapter_stopped"}));
}

TEST_F(AppleSiriRemoteAdapterTest, ACallbackThatStopsAgainLeavesOneStopLine) {
  openManager();
  openRemote(kLivingRoomRemote, 11);
  openRemote(kKitchenRemote, 12);
  int reports = 0;
  const lumaro::Subscription stopping =
      adapter->onConnection().connect([&](const AppleSiriRemoteAdapter::Connection&) {
        if (++reports == 1) {
          adapter->stop(Reason::superseded, false);
        }
      });

  adapter->stop(Reason::deviceDisconnected, false);

  // The inner stop reports both devices again before the outer one reports its second.
  EXPECT_EQ(reports, 4);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"APPLE REMOTE STOP reason=superseded"}));
  EXPECT_TRUE(peer.isEmptied());
}

}  // namespace
}  // namespace kestrune
