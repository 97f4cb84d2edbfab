// Battery and power telemetry of a ready bridge on the simulated remote, on virtual time: what
// notifies is subscribed and never polled, what only reads is polled every 300 s, repeated values
// are reported once, and absent or short values are reported as unknown.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "tests/Kestrune/bluetooth_bridge/XiaomiBridgeFixture.h"

namespace kestrune::test {
namespace {

using lumaro::Bytes;
using lumaro::platform::GattProperty;

class XiaomiBridgeBattery : public XiaomiBridgeTest {
 protected:
  Remote& connect(Remote::Setup setup) {
    setup.identifier = kRemote;
    remote = std::make_unique<Remote>(bluetooth, setup);
    profileBridge(kRemote).start(false);
    at(1);
    EXPECT_TRUE(bridge->state().is<BluetoothBridgeState::Ready>()) << describe(bridge->state());
    return *remote;
  }
  // The battery and power lines and reports, with their times.
  Lines telemetry() const {
    Lines found;
    for (const std::string& entry : timeline.all()) {
      const std::string_view text = std::string_view(entry).substr(entry.find(' ') + 1);
      for (const char* prefix : {"BLE BATTERY", "BLE POWER", "report battery", "report power"}) {
        if (text.starts_with(prefix)) {
          found.push_back(entry);
        }
      }
    }
    return found;
  }

  std::unique_ptr<Remote> remote;
};

TEST_F(XiaomiBridgeBattery, aLevelThatOnlyReadsIsPolledEvery300Seconds) {
  Remote& r = connect({.batteryLevelProperties = GattProperty::read});
  at(301);
  r.peripheral().setValue(*r.handles().batteryLevel, Bytes{60});
  at(601);
  EXPECT_EQ(telemetry(), (Lines{
                             "0.000 report power none",
                             "0.000 BLE BATTERY polling_started interval_ms=300000 level=true "
                             "power=false",
                             "0.000 BLE BATTERY level=85",
                             "0.000 report battery 85",
                             // The same value read again reports nothing.
                             "300.000 BLE BATTERY refresh_requested reason=timer fields=level",
                             "600.000 BLE BATTERY refresh_requested reason=timer fields=level",
                             "600.000 BLE BATTERY level=60",
                             "600.000 report battery 60",
                         }));
}

TEST_F(XiaomiBridgeBattery, confirmedNotificationsStopThePollAndRepeatsAreReportedOnce) {
  Remote& r = connect({.batteryLevelStatus = Bytes{0x00, 0x03, 0x00}});
  r.setBatteryLevel({0xFF});
  r.setBatteryLevel({0xFF});
  r.setBatteryLevelStatus({0x00, 0x03, 0x00});
  r.setBatteryLevelStatus({0x00, 0x43});  // too short to tell
  at(400);
  EXPECT_EQ(telemetry(), (Lines{
                             "0.000 BLE BATTERY polling_started interval_ms=300000 level=true "
                             "power=true",
                             "0.000 BLE BATTERY level=85",
                             "0.000 report battery 85",
                             "0.000 BLE POWER state=external_power",
                             "0.000 report power external_power",
                             "0.000 BLE BATTERY polling_stopped reason=notifications_active",
                             // 0xFF goes on unchanged; the coordinator clamps it.
                             "1.000 BLE BATTERY level=255",
                             "1.000 report battery 255",
                             "1.000 BLE POWER state=unavailable",
                             "1.000 report power none",
                         }));
}

TEST_F(XiaomiBridgeBattery, aFailedSubscriptionFallsBackToPollingAndAResetStopsIt) {
  Remote& r = connect({});
  timeline.clear();
  // A fresh connection whose level subscription fails.
  r.peripheral().failNextSubscription(*r.handles().batteryLevel,
                                      {"CBATTErrorDomain", 3, "Writing is not permitted."});
  r.dropConnection();
  at(2);
  EXPECT_EQ(timeline.texts("BLE BATTERY polling"),
            (Lines{"BLE BATTERY polling_started interval_ms=300000 level=true power=false"}));
  EXPECT_EQ(timeline.texts("BLE BATTERY notification_failed"),
            (Lines{"BLE BATTERY notification_failed uuid=2A19 error_domain=CBATTErrorDomain "
                   "error_code=3"}));
  at(303);
  EXPECT_EQ(timeline.texts("BLE BATTERY refresh_requested"),
            (Lines{"BLE BATTERY refresh_requested reason=timer fields=level"}));
  // The link goes: the pending poll goes with it.
  r.dropConnection();
  at(304);
  EXPECT_EQ(timeline.texts("BLE BATTERY polling_stopped").front(),
            "BLE BATTERY polling_stopped reason=peripheral_reset");
}

TEST_F(XiaomiBridgeBattery, refreshesReadWhatIsAskedFor) {
  connect({.batteryLevelStatus = Bytes{0x00, 0x05, 0x00}});
  timeline.clear();
  // Everything notifies: a polling refresh reads nothing.
  bridge->requestBatteryTelemetryRefresh("wake", true);
  bridge->requestBatteryTelemetryRefresh("foreground", false);
  at(2);
  EXPECT_EQ(telemetry(), (Lines{"1.000 BLE BATTERY refresh_requested reason=foreground "
                                "fields=level,power"}));
}

TEST_F(XiaomiBridgeBattery, aSuspendedBridgeRefreshesNothing) {
  connect({.batteryLevelStatus = Bytes{0x00, 0x05, 0x00}});
  timeline.clear();
  bridge->setSystemSuspended(true, "sleep");
  bridge->requestBatteryTelemetryRefresh("foreground", false);
  at(2);
  EXPECT_EQ(timeline.texts("BLE BATTERY refresh_requested"), Lines{});
}

TEST_F(XiaomiBridgeBattery, errorsReportUnknownValues) {
  remote = std::make_unique<Remote>(
      bluetooth,
      Remote::Setup{.identifier = kRemote, .batteryLevelStatus = Bytes{0x00, 0x03, 0x00}});
  remote->peripheral().failNextRead(*remote->handles().batteryLevel,
                                    {"CBATTErrorDomain", 2, "Reading is not permitted."});
  remote->peripheral().failNextRead(*remote->handles().batteryLevelStatus,
                                    {"CBATTErrorDomain", 2, "Reading is not permitted."});
  profileBridge(kRemote).start(false);
  at(1);
  const Lines lines = telemetry();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "0.000 BLE BATTERY read_failed error_domain=CBATTErrorDomain error_code=2"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "0.000 BLE POWER read_failed error_domain=CBATTErrorDomain error_code=2"),
            lines.end());
  EXPECT_EQ(timeline.texts("report "),
            (Lines{"report battery none", "report power none", "report model rc001"}));
}

}  // namespace
}  // namespace kestrune::test
