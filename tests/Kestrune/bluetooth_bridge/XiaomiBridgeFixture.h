#pragma once

// A Xiaomi bridge on the simulated Bluetooth host and the virtual main queue, with one timeline
// of what it did: every published state and every log line, stamped with the seconds since the
// test began ("23.000 BLE RECOVERY_ATTEMPT ..."). Operation identifiers are random, so the
// timeline names them "#1", "#2", ... in the order they first appear.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/dispatch/VirtualMainQueue.h"
#include "Kestrune/bluetooth_bridge/XiaomiBluetoothBridge.h"
#include "Kestrune/remote_profiles/RemoteConnectionRecovery.h"
#include "Platform/bluetooth/sim/SimBluetoothLowEnergy.h"
#include "Platform/bluetooth/sim/SimXiaomiVoiceRemote.h"
#include "tests/support/doubles/SequenceRandomSource.h"

namespace kestrune::test {

using Lines = std::vector<std::string>;
using Remote = lumaro::platform::SimXiaomiVoiceRemote;

inline lumaro::Uuid remoteIdentifier(int n) {
  lumaro::Uuid::Bytes bytes{0x5A, 0x1E, 0x00, 0x00, 0x00, 0x00, 0x40, 0x00,
                            0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  bytes[15] = static_cast<std::uint8_t>(n);
  return lumaro::Uuid(bytes);
}

// The remote that a case pairs with when it needs only one.
inline const lumaro::Uuid kRemote = remoteIdentifier(1);

// Records the bridge's reports and the log, in order.
class BridgeTimeline final : public XiaomiBluetoothBridgeDelegate, public lumaro::LogSink {
 public:
  BridgeTimeline(const lumaro::Clock& clock, lumaro::MonotonicTime start)
      : clock_(clock), start_(start) {}

  void bluetoothBridgeDidChangeState(XiaomiBluetoothBridge&,
                                     const BluetoothBridgeState& state) override {
    ++stateReports;
    add("state " + describe(state));
  }
  void bluetoothBridgeDeviceNameDidChange(XiaomiBluetoothBridge&) override {
    add("report name_changed");
  }
  void bluetoothBridgeDidStartVoice(XiaomiBluetoothBridge&) override {
    add("report voice_started");
  }
  void bluetoothBridgeDidStopVoice(XiaomiBluetoothBridge&) override { add("report voice_stopped"); }
  void bluetoothBridgeDidDecode(XiaomiBluetoothBridge&,
                                std::span<const std::int16_t> samples) override {
    decoded.insert(decoded.end(), samples.begin(), samples.end());
    add("report decoded");
  }
  void bluetoothBridgeDidUpdateBatteryLevel(XiaomiBluetoothBridge&,
                                            std::optional<int> level) override {
    add("report battery " + (level ? std::to_string(*level) : std::string("none")));
  }
  void bluetoothBridgeDidIdentifyRemoteModel(XiaomiBluetoothBridge&,
                                             XiaomiRemoteModel model) override {
    add("report model " + std::string(lumaro::toRaw(model)));
  }
  void bluetoothBridgeDidUpdatePowerState(XiaomiBluetoothBridge&,
                                          std::optional<RemotePowerState> state) override {
    static constexpr const char* names[] = {"on_battery", "external_power", "charging", "unknown"};
    add("report power " + std::string(state ? names[static_cast<int>(*state)] : "none"));
  }
  // Kept in `handedOver`, and noted.
  void bluetoothBridgeDidAdoptCandidate(XiaomiBluetoothBridge&,
                                        const lumaro::Uuid& identifier) override {
    handedOver.push_back(identifier);
    add("note handed_over " + identifier.uuidString());
  }
  void write(std::string line) override { add(line); }

  std::vector<lumaro::Uuid> handedOver;

  // Everything so far.
  const Lines& all() const { return entries_; }
  // The entries whose text (after the time) starts with the prefix.
  Lines matching(std::string_view prefix) const {
    Lines found;
    for (const auto& entry : entries_) {
      if (std::string_view(entry).substr(entry.find(' ') + 1).starts_with(prefix)) {
        found.push_back(entry);
      }
    }
    return found;
  }
  Lines states() const { return matching("state "); }
  // The entries without their times.
  Lines texts(std::string_view prefix = "") const {
    Lines found;
    for (const auto& entry : matching(prefix)) {
      found.push_back(entry.substr(entry.find(' ') + 1));
    }
    return found;
  }
  std::string text() const {
    std::string joined;
    for (const auto& entry : entries_) {
      joined += entry + "\n";
    }
    return joined;
  }
  void clear() { entries_.clear(); }

  int stateReports = 0;
  // Every decoded sample, in order.
  std::vector<std::int16_t> decoded;

 private:
  // A word of twelve lower-case hexadecimal digits is an operation identifier, unless it is the
  // last group of a device identifier.
  static bool isOperationID(std::string_view text, std::size_t begin, std::size_t end) {
    return end - begin == 12 && (begin == 0 || text[begin - 1] != '-') &&
           std::all_of(text.begin() + begin, text.begin() + end,
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  }

  void add(const std::string& what) {
    const auto isWordCharacter = [](unsigned char c) { return std::isalnum(c) || c == '_'; };
    std::string named;
    std::size_t position = 0;
    while (position < what.size()) {
      std::size_t end = position;
      while (end < what.size() && isWordCharacter(what[end])) {
        ++end;
      }
      if (end == position) {
        named += what[position++];
        continue;
      }
      if (isOperationID(what, position, end)) {
        auto [entry, fresh] =
            names_.try_emplace(what.substr(position, end - position), names_.size() + 1);
        named += "#" + std::to_string(entry->second);
      } else {
        named.append(what, position, end - position);
      }
      position = end;
    }
    const double seconds = std::chrono::duration<double>(clock_.uptime() - start_).count();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.3f ", seconds);
    entries_.push_back(stamp + named);
  }

  const lumaro::Clock& clock_;
  lumaro::MonotonicTime start_;
  std::map<std::string, std::size_t> names_;
  Lines entries_;
};

class XiaomiBridgeTest : public ::testing::Test {
 protected:
  // A profile bridge for the remote `target`, with this test's recovery unless given another.
  XiaomiBluetoothBridge& profileBridge(const lumaro::Uuid& target) {
    return profileBridge(target, recovery);
  }
  XiaomiBluetoothBridge& profileBridge(const lumaro::Uuid& target,
                                       RemoteConnectionRecovery& itsRecovery) {
    XiaomiBluetoothBridge::Configuration configuration;
    configuration.targetIdentifier = target;
    bridge = std::make_unique<XiaomiBluetoothBridge>(services(), timeline, std::move(configuration),
                                                     itsRecovery);
    return *bridge;
  }

  // The discovery bridge: candidates go to `handedOver`, known identifiers are `known`.
  XiaomiBluetoothBridge& discoveryBridge() {
    XiaomiBluetoothBridge::Configuration configuration;
    configuration.excludedIdentifiers = [this] { return excluded; };
    configuration.knownIdentifiers = [this] { return known; };
    configuration.handsOverCandidates = true;
    bridge = std::make_unique<XiaomiBluetoothBridge>(services(), timeline, std::move(configuration),
                                                     recovery);
    return *bridge;
  }

  XiaomiBluetoothBridge::Services services() { return {bluetooth, queue, random, streams}; }

  // Runs the queue up to the given seconds since the test began.
  void at(double seconds) {
    queue.advance(start + lumaro::fromSeconds(seconds) - queue.clock().uptime());
  }
  double now() const {
    return std::chrono::duration<double>(queue.clock().uptime() - start).count();
  }

  void timelineNote(const std::string& what) { timeline.write("note " + what); }

  lumaro::VirtualMainQueue queue;
  lumaro::MonotonicTime start = queue.clock().uptime();
  lumaro::platform::SimBluetoothLowEnergy bluetooth{queue};
  lumaro::test::SequenceRandomSource random;
  ATVVStreamCounter streams;
  RemoteConnectionRecovery recovery;
  BridgeTimeline timeline{queue.clock(), start};
  lumaro::ScopedLogSink logGuard{timeline};
  XiaomiBluetoothBridge::IdentifierSet excluded;
  XiaomiBluetoothBridge::IdentifierSet known;
  std::vector<lumaro::Uuid>& handedOver = timeline.handedOver;
  // Declared last: destroyed first, while what it refers to is still there.
  std::unique_ptr<XiaomiBluetoothBridge> bridge;
};

}  // namespace kestrune::test
