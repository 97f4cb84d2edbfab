#pragma once

// What the Chromecast remote's HID devices hold: per device and report ID the usages of the last
// valid report, and from them the usages held now and those newly pressed by a report. Values
// owned by the HID monitor; main queue only.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "Kestrune/chromecast_driver/K4T4THIDReport.h"

namespace kestrune {

// One device's reports: a device may use several report IDs at once (keyboard report 1 and
// consumer report 2), each with its own held set.
struct K4T4THIDReportState {
  struct Snapshot {
    // Everything the device holds after the report, over all its report IDs.
    K4T4THIDUsageSet pressed;
    // The usages of the report that the previous report with its ID did not hold.
    K4T4THIDUsageSet newlyPressed;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
  };

  // By effective report ID.
  std::map<std::uint32_t, K4T4THIDUsageSet> reports;

  // Takes one report; an invalid one gives no snapshot and changes nothing.
  std::optional<Snapshot> consume(K4T4THIDLayout layout, std::uint32_t reportID,
                                  std::span<const std::uint8_t> data);

  friend bool operator==(const K4T4THIDReportState&, const K4T4THIDReportState&) = default;
};

// The remote's HID devices by identifier, each with its layout and what it holds.
class K4T4THIDDeviceCollection {
 public:
  // Adds an unknown device with a fresh state. A known device keeps its state when the layout
  // is its own or `automatic` (a recognised layout is never downgraded); another layout gives it
  // a fresh state under that layout.
  void connect(const std::string& id, K4T4THIDLayout layout);
  // Consumes a report into the device's state with the device's layout and keeps the result;
  // no snapshot, and nothing changed, for an invalid report or an unknown device.
  std::optional<K4T4THIDReportState::Snapshot> consume(const std::string& id,
                                                       std::uint32_t reportID,
                                                       std::span<const std::uint8_t> data);
  // The device holds nothing and keeps its layout.
  void reset(const std::string& id);
  void remove(const std::string& id);
  void removeAll();

  // The union of what every device holds.
  K4T4THIDUsageSet aggregatePressed() const;
  std::optional<K4T4THIDLayout> layout(const std::string& id) const;
  std::optional<K4T4THIDUsageSet> pressed(const std::string& id) const;
  bool empty() const { return devices_.empty(); }
  std::size_t size() const { return devices_.size(); }

 private:
  struct DeviceState {
    K4T4THIDLayout layout = K4T4THIDLayout::automatic;
    K4T4THIDReportState reports;
    K4T4THIDUsageSet pressed;
  };

  std::map<std::string, DeviceState> devices_;
};

}  // namespace kestrune
