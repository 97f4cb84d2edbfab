// Fuzzes the Chromecast remote's HID report decoding with sequences of reports from a few
// devices whose layouts the input picks and changes: connects, reports of any ID, length and
// bytes, resets and removals. An invalid report leaves what every device holds and its layout as
// they were; a valid one leaves its device holding exactly the snapshot's usages, all on the
// keyboard, button or consumer page, and the newly pressed ones among them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "Kestrune/chromecast_driver/K4T4THIDReportState.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzTarget.h"

namespace {

using kestrune::K4T4THIDDeviceCollection;
using kestrune::K4T4THIDLayout;

const std::array<std::string, 3> hidFuzzDevices = {"first", "second", "third"};
constexpr std::array<K4T4THIDLayout, 3> hidFuzzLayouts = {
    K4T4THIDLayout::jieli, K4T4THIDLayout::googleA0, K4T4THIDLayout::automatic};

void hidFuzzCheck(bool condition) {
  if (!condition)
    std::abort();
}

// Every device's layout and held usages.
auto hidFuzzHoldings(const K4T4THIDDeviceCollection& devices) {
  std::array<std::pair<std::optional<K4T4THIDLayout>, std::optional<kestrune::K4T4THIDUsageSet>>, 3>
      holdings;
  for (std::size_t i = 0; i < hidFuzzDevices.size(); ++i)
    holdings[i] = {devices.layout(hidFuzzDevices[i]), devices.pressed(hidFuzzDevices[i])};
  return holdings;
}

}  // namespace

LUMARO_FUZZ_TARGET(k4t4t_hid_report_sequence)(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::FuzzBytes bytes(data, size);
  K4T4THIDDeviceCollection devices;
  while (!bytes.done()) {
    const std::uint8_t step = bytes.next();
    const std::string& device = hidFuzzDevices[(step >> 2) % hidFuzzDevices.size()];
    switch (step & 0x03) {
      case 0:
        devices.connect(device, hidFuzzLayouts[(step >> 4) % hidFuzzLayouts.size()]);
        break;
      case 1:
        if (step & 0x80)
          devices.remove(device);
        else
          devices.reset(device);
        break;
      default: {
        const std::uint32_t reportID = bytes.next() % 4;
        const auto report = bytes.take(bytes.next() % 12);
        const auto before = hidFuzzHoldings(devices);
        const auto snapshot = devices.consume(device, reportID, report);
        if (!snapshot) {
          hidFuzzCheck(hidFuzzHoldings(devices) == before);
          break;
        }
        hidFuzzCheck(devices.pressed(device) == snapshot->pressed);
        hidFuzzCheck(std::includes(snapshot->pressed.begin(), snapshot->pressed.end(),
                                   snapshot->newlyPressed.begin(), snapshot->newlyPressed.end()));
        for (const kestrune::K4T4THIDUsage& usage : snapshot->pressed)
          hidFuzzCheck(usage.page == 7 || usage.page == 9 || usage.page == 12);
        const auto candidate = kestrune::K4T4THIDReport::learningCandidate(snapshot->pressed);
        hidFuzzCheck(candidate.has_value() == !snapshot->pressed.empty());
        break;
      }
    }
    const auto aggregate = devices.aggregatePressed();
    for (const std::string& id : hidFuzzDevices) {
      if (const auto held = devices.pressed(id))
        hidFuzzCheck(std::includes(aggregate.begin(), aggregate.end(), held->begin(), held->end()));
    }
  }
  return 0;
}
