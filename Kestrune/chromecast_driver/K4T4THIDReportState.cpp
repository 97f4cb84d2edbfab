#include "Kestrune/chromecast_driver/K4T4THIDReportState.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace kestrune {

std::optional<K4T4THIDReportState::Snapshot> K4T4THIDReportState::consume(
    K4T4THIDLayout layout, std::uint32_t reportID, std::span<const std::uint8_t> data) {
  std::optional<K4T4THIDUsageSet> held = K4T4THIDReport::usages(layout, reportID, data);
  if (!held)
    return std::nullopt;
  K4T4THIDUsageSet& stored = reports[K4T4THIDReport::effectiveReportID(layout, reportID, data)];
  Snapshot snapshot;
  std::set_difference(held->begin(), held->end(), stored.begin(), stored.end(),
                      std::inserter(snapshot.newlyPressed, snapshot.newlyPressed.end()));
  stored = std::move(*held);
  for (const auto& [id, usages] : reports)
    snapshot.pressed.insert(usages.begin(), usages.end());
  return snapshot;
}

void K4T4THIDDeviceCollection::connect(const std::string& id, K4T4THIDLayout layout) {
  const auto known = devices_.find(id);
  if (known != devices_.end() &&
      (known->second.layout == layout || layout == K4T4THIDLayout::automatic))
    return;
  devices_.insert_or_assign(id, DeviceState{layout, {}, {}});
}

std::optional<K4T4THIDReportState::Snapshot> K4T4THIDDeviceCollection::consume(
    const std::string& id, std::uint32_t reportID, std::span<const std::uint8_t> data) {
  const auto device = devices_.find(id);
  if (device == devices_.end())
    return std::nullopt;
  auto snapshot = device->second.reports.consume(device->second.layout, reportID, data);
  if (snapshot)
    device->second.pressed = snapshot->pressed;
  return snapshot;
}

void K4T4THIDDeviceCollection::reset(const std::string& id) {
  if (const auto device = devices_.find(id); device != devices_.end())
    device->second = DeviceState{device->second.layout, {}, {}};
}

void K4T4THIDDeviceCollection::remove(const std::string& id) {
  devices_.erase(id);
}

void K4T4THIDDeviceCollection::removeAll() {
  devices_.clear();
}

K4T4THIDUsageSet K4T4THIDDeviceCollection::aggregatePressed() const {
  K4T4THIDUsageSet held;
  for (const auto& [id, device] : devices_)
    held.insert(device.pressed.begin(), device.pressed.end());
  return held;
}

std::optional<K4T4THIDLayout> K4T4THIDDeviceCollection::layout(const std::string& id) const {
  const auto device = devices_.find(id);
  if (device == devices_.end())
    return std::nullopt;
  return device->second.layout;
}

std::optional<K4T4THIDUsageSet> K4T4THIDDeviceCollection::pressed(const std::string& id) const {
  const auto device = devices_.find(id);
  if (device == devices_.end())
    return std::nullopt;
  return device->second.pressed;
}

}  // namespace kestrune
