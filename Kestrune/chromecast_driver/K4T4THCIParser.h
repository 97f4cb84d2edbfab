#pragma once

// Recovers the Chromecast voice remote's button presses from the Bluetooth HCI trace, one
// PacketLogger record at a time. Inside a short identity window that its owner opens while it
// reads the remote's serial number, the parser notes which connections send an ATT Read Request
// and binds the one answered with the expected serial; the button notifications on that
// connection then become control edges. A plain value with no timers or I/O, owned by the HCI
// button channel, which serialises every call.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "Foundation/Bytes.h"
#include "Foundation/Time.h"
#include "Kestrune/chromecast/ChromecastRemoteControl.h"

namespace kestrune {

class K4T4THCIParser {
 public:
  struct Edge {
    ChromecastRemoteControl control = ChromecastRemoteControl::power;
    ChromecastRemoteControlPhase phase = ChromecastRemoteControlPhase::began;

    friend bool operator==(const Edge&, const Edge&) = default;
  };

  static constexpr std::size_t kMinimumSerialBytes = 8;
  static constexpr std::size_t kMaximumSerialBytes = 64;
  static constexpr lumaro::Duration kIdentityWindow = std::chrono::seconds(4);
  static constexpr std::size_t kMaximumRecordBytes = 65'552;
  static constexpr std::size_t kMaximumL2CAPLength = 128;
  // Connections collected per window, and connections with a packet in assembly.
  static constexpr std::size_t kMaximumHandles = 8;
  // The attribute the remote notifies its buttons on.
  static constexpr std::uint16_t kButtonAttribute = 0x002B;

  // Looks for `serial` (8 to 64 bytes; else ignored). A new serial starts afresh; the same one
  // keeps everything.
  void identify(std::span<const std::uint8_t> serial);
  // Accepts identity traffic until four seconds after `now`, while a serial is known and no
  // connection is bound or in conflict.
  void beginIdentityWindow(lumaro::MonotonicTime now);
  // The control edges one record produces, in order.
  std::vector<Edge> consume(std::span<const std::uint8_t> record, lumaro::MonotonicTime now);

  const std::optional<lumaro::Bytes>& expectedSerial() const { return expectedSerial_; }
  std::optional<std::uint16_t> handle() const { return handle_; }
  const std::set<std::uint16_t>& readRequests() const { return readRequests_; }
  std::optional<ChromecastRemoteControl> pressed() const { return pressed_; }
  bool identityConflict() const { return identityConflict_; }

 private:
  struct Fragment {
    // The PDU length the first fragment announced.
    std::size_t size = 0;
    // The PDU so far, L2CAP header excluded.
    lumaro::Bytes bytes;
  };

  std::vector<Edge> consumeEvent(std::span<const std::uint8_t> payload);
  void consumeSent(std::uint16_t handle, std::uint8_t boundary, std::span<const std::uint8_t> data);
  std::vector<Edge> consumeReceived(std::uint16_t handle, std::uint8_t boundary,
                                    std::span<const std::uint8_t> data, lumaro::MonotonicTime now);
  std::vector<Edge> consumeButton(std::span<const std::uint8_t> pdu);
  std::optional<lumaro::Bytes> receiveATT(std::span<const std::uint8_t> data, std::uint8_t boundary,
                                          std::uint16_t handle);
  // The cancelled edge of the held control, if any; nothing is held afterwards.
  std::vector<Edge> cancelPressed();
  bool windowOpen(lumaro::MonotonicTime now) const { return now <= identityDeadline_; }

  std::optional<lumaro::Bytes> expectedSerial_;
  std::optional<std::uint16_t> handle_;
  // The origin when no window was opened.
  lumaro::MonotonicTime identityDeadline_{};
  std::set<std::uint16_t> readRequests_;
  std::map<std::uint16_t, Fragment> receiveFragments_;
  std::optional<ChromecastRemoteControl> pressed_;
  bool identityConflict_ = false;
};

}  // namespace kestrune
