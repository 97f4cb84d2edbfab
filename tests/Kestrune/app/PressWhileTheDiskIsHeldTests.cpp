// A remote's button never waits for the disk: with the preference files' write held on the
// preferences queue's thread, as a slow or busy disk holds it, an OK click of a Xiaomi remote goes
// from its HID device's reports through the coordinator to the Return key posted at the input
// session, and its usage reaches the file once the disk lets go.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Foundation/dispatch/VirtualWorkQueue.h"
#include "Foundation/json/JsonText.h"
#include "Kestrune/app/Application.h"
#include "Kestrune/app/CoordinatorDependencies.h"
#include "Kestrune/app/Host.h"
#include "Kestrune/hid_monitor/HIDRemoteMonitor.h"
#include "Kestrune/model/BridgeAppModel.h"
#include "Kestrune/model/CoordinatorAssembly.h"
#include "Kestrune/model/button_road/ButtonRoad.h"
#include "Kestrune/remote_buttons/ButtonAction.h"
#include "Kestrune/remote_buttons/RemoteButton.h"
#include "Kestrune/remote_profiles/HIDRemoteFingerprint.h"
#include "Kestrune/settings/AppSettings.h"
#include "Kestrune/settings/AppSettingsKeys.h"
#include "Platform/accessibility/sim/SimAccessibility.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "Platform/defaults/UserDefaults.h"
#include "Platform/defaults/linux/PlistFileDefaultsBackend.h"
#include "Platform/events/InputEvent.h"
#include "Platform/events/sim/SimInputSession.h"
#include "Platform/hid_event_system/sim/SimHidEventSystem.h"
#include "Platform/hid_manager/sim/SimHidManagerSystem.h"
#include "tests/support/HeldFileWriter.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/VirtualWorkQueueSet.h"

namespace kestrune {
namespace {

using lumaro::platform::EventType;
using lumaro::platform::InputEvent;

constexpr std::uint16_t kOkUsage = 0x28;  // keyboard page: Return
constexpr std::int64_t kReturnKeyCode = 36;

lumaro::platform::HidDeviceProperties xiaomiRemote() {
  lumaro::platform::HidDeviceProperties device;
  device.properties.emplace("VendorID", std::int64_t{0x2717});
  device.properties.emplace("ProductID", std::int64_t{0x32B8});
  device.properties.emplace("SerialNumber", std::string("XM-HELD-DISK"));
  device.properties.emplace("Product", std::string("Xiaomi Bluetooth Remote 2"));
  device.properties.emplace("Transport", std::string("Bluetooth Low Energy"));
  device.properties.emplace("LocationID", std::int64_t{0x1000});
  return device;
}

TEST(PressWhileTheDiskIsHeldTest, AnOkClickPostsItsKeyWhileThePreferencesWriteIsHeld) {
  lumaro::test::TemporaryFolder folder;
  lumaro::VirtualMainQueue queue;
  lumaro::test::VirtualWorkQueueSet workQueues(queue.virtualClock());
  // The preferences queue is the test's own: its thread is the one the held write runs on.
  lumaro::VirtualWorkQueue preferenceQueue(queue.virtualClock());
  const lumaro::WorkQueueFactory factory =
      [&](std::string_view label) -> std::unique_ptr<lumaro::WorkQueue> {
    if (label != "preferences") {
      return workQueues.factory()(label);
    }
    struct Handle final : lumaro::WorkQueue {
      explicit Handle(lumaro::VirtualWorkQueue& queue) : queue(queue) {}
      void post(std::function<void()> work) override { queue.post(std::move(work)); }
      lumaro::WorkItem postAfter(lumaro::Duration delay, std::function<void()> work) override {
        return queue.postAfter(delay, std::move(work));
      }
      lumaro::WorkItem scheduleRepeating(lumaro::Duration delay, lumaro::Duration interval,
                                         std::function<void()> work) override {
        return queue.scheduleRepeating(delay, interval, std::move(work));
      }
      void sync(const std::function<void()>& work) override { queue.sync(work); }
      bool syncFor(lumaro::Duration timeout, std::function<void()> work) override {
        return queue.syncFor(timeout, std::move(work));
      }
      bool isCurrent() const override { return queue.isCurrent(); }
      lumaro::VirtualWorkQueue& queue;
    };
    return std::make_unique<Handle>(preferenceQueue);
  };
  const auto run = [&](lumaro::Duration duration) {
    const lumaro::MonotonicTime end = queue.clock().uptime() + duration;
    while (queue.clock().uptime() < end) {
      lumaro::VirtualWorkQueue::settle(queue, workQueues.queues());
      queue.advance(std::min(lumaro::fromMilliseconds(5), end - queue.clock().uptime()));
    }
    lumaro::VirtualWorkQueue::settle(queue, workQueues.queues());
  };

  lumaro::platform::ProcessEnvironment process;
  process.arguments = {"/opt/k4t4t/Kestrune"};
  process.variables.emplace("LUMARO_DIAGNOSTIC_PUBLIC_KEY_BASE64", "");
  std::unique_ptr<Host> host = makeSimHost(folder.path(), queue.clock(), process, {});
  const std::filesystem::path preferences = *host->paths.preferences;
  auto heldWriter = std::make_unique<lumaro::test::HeldFileWriter>(preferences);
  lumaro::test::HeldFileWriter& disk = *heldWriter;
  host->fileWriter = std::move(heldWriter);
  attachMainQueue(*host, queue, nullptr, nullptr, factory);
  static_cast<lumaro::platform::SimAccessibility&>(*host->accessibility).setTrusted(true);
  auto& hid = static_cast<lumaro::platform::SimHidManagerSystem&>(*host->hidManagers);
  hid.setListenAccess(true);
  static_cast<lumaro::platform::SimHidEventSystem&>(*host->hidEventSystem)
      .addKeyboardService(0x1001, 0x2717, 0x32B8, 0x3A000001);
  const lumaro::platform::HidDeviceProperties device = xiaomiRemote();
  (void)hid.attachRemote(device);
  Application application(std::move(host), lumaro::threadWorkQueues(), [] {});

  const lumaro::Uuid identifier = *lumaro::Uuid::parse("5A1E0000-0000-4000-8000-0000000000D4");
  lumaro::platform::SimXiaomiVoiceRemote remote(
      static_cast<lumaro::platform::SimBluetoothLowEnergy&>(*application.host().bluetooth),
      {.identifier = identifier, .modelNumber = "RC003"});
  AppSettings& settings = application.settings();
  settings.preferences().customMappingEnabled = true;
  const std::optional<std::string> fingerprint = hidRemoteFingerprint(device);
  ASSERT_TRUE(fingerprint.has_value());
  const lumaro::Uuid profile = settings.profiles().registerBluetoothRemote(identifier);
  settings.profiles().bindHIDFingerprint(*fingerprint, profile);
  settings.profiles().selectRemoteProfile(profile);
  // A double click bound: the single click is performed as its window closes.
  settings.profiles().setAction(ButtonAction::commandCopy, RemoteButton::ok,
                                ButtonTrigger::doubleClick);
  auto assembly = std::make_unique<CoordinatorAssembly>(
      bridgeAppModelDependencies(application, workQueues.factory(), "held-disk-boot"));
  ButtonRoad& buttonRoad = assembly->roles().buttonRoad;
  auto model = std::make_unique<BridgeAppModel>(std::move(assembly));
  model->startIfNeeded();
  model->connectBluetoothIdentifier(identifier, false);
  run(lumaro::fromSeconds(2));
  ASSERT_TRUE(application.standardDefaults().synchronize().has_value());
  HIDRemoteMonitor* monitor = buttonRoad.hidMonitor(*fingerprint);
  ASSERT_NE(monitor, nullptr);
  auto& session = static_cast<lumaro::platform::SimInputSession&>(*application.host().inputEvents);
  int returnKeyUps = 0;
  session.whenPosted([&returnKeyUps](const InputEvent& event) {
    if (event.keyCode() == kReturnKeyCode && event.type == EventType::keyUp) {
      ++returnKeyUps;
    }
  });

  // A change whose write the disk then holds on the preferences queue's thread.
  disk.hold();
  application.standardDefaults().set("heldChange", true);
  queue.advance(lumaro::platform::PlistFileDefaultsBackend::kCoalescingDelay);
  std::thread preferencesThread([&preferenceQueue] { preferenceQueue.runDue(); });
  ASSERT_TRUE(disk.waitUntilHeld(std::chrono::seconds(10)));

  const std::uint64_t pressesBefore = settings.usage().totalButtonPressCount.get();
  const auto stamp = [&queue] {
    return static_cast<std::uint64_t>(lumaro::sinceOrigin(queue.clock().uptime()).count());
  };
  monitor->process({kOkUsage}, stamp());
  queue.runDue();
  queue.advance(lumaro::fromMilliseconds(80));
  monitor->process({}, stamp());
  queue.runDue();
  queue.advance(lumaro::fromMilliseconds(300));
  EXPECT_EQ(returnKeyUps, 1);
  EXPECT_EQ(settings.usage().totalButtonPressCount.get(), pressesBefore + 1);
  EXPECT_EQ(disk.writesWaiting(), 1);  // the write is still held: nothing waited for it

  disk.release();
  preferencesThread.join();
  ASSERT_TRUE(application.standardDefaults().synchronize().has_value());
  lumaro::AtomicFileWriter reading;
  lumaro::platform::PlistFileDefaultsBackend onDisk(preferences, reading);
  lumaro::platform::UserDefaults stored(onDisk, application.standardDefaults().domainName());
  EXPECT_EQ(stored.boolean("heldChange"), true);
  EXPECT_EQ(stored.integer(settings_key::totalButtonPressCount),
            static_cast<std::int64_t>(pressesBefore + 1));
  // The day statistics, which wait behind the press in memory, are stored by the durable point.
  const std::optional<lumaro::Bytes> days = stored.data(settings_key::dailyStatistics);
  ASSERT_TRUE(days.has_value());
  const auto decoded = lumaro::json::decodeText<std::map<std::string, DailyUsageStatistics>>(
      lumaro::stringOf(*days));
  ASSERT_TRUE(decoded.has_value());
  std::uint64_t storedPresses = 0;
  for (const auto& [day, bucket] : *decoded) {
    storedPresses += bucket.buttonPressCount;
  }
  EXPECT_EQ(storedPresses, pressesBefore + 1);

  session.whenPosted({});
  model.reset();
  run(lumaro::fromSeconds(1));
}

}  // namespace
}  // namespace kestrune
