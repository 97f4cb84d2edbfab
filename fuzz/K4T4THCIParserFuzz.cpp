// Fuzzes the Chromecast remote's HCI trace parser with sequences of steps: identify, open the
// identity window, let time pass, and records, either raw or built around the input's bytes (read
// requests, serial responses, notifications, fragments, disconnections), so that binding and
// pressing are reached. The edges always form a valid press sequence: a control begins only when
// none is held, and only the held one ends or is cancelled.

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "AppleRemoteAudioCore/AppleRemotePacketLoggerRecord.h"
#include "Foundation/Bytes.h"
#include "Foundation/Time.h"
#include "Kestrune/chromecast_driver/K4T4THCIParser.h"
#include "fuzz/FuzzBytes.h"
#include "fuzz/FuzzTarget.h"

namespace {

using kestrune::ChromecastRemoteControl;
using kestrune::ChromecastRemoteControlPhase;
using kestrune::K4T4THCIParser;
using lumaro::Bytes;
using lumaro::remoteaudio::packetLoggerRecord;

const Bytes hciFuzzSerial = lumaro::bytesOf("G0ABC12345");

void hciFuzzCheck(bool condition) {
  if (!condition)
    std::abort();
}

// An ACL packet on one of four handles, with the boundary flag the step picks.
Bytes hciFuzzACL(std::uint8_t step, const Bytes& data) {
  Bytes packet = {static_cast<std::uint8_t>(0x40 + ((step >> 4) & 0x03)),
                  static_cast<std::uint8_t>(((step >> 6) & 0x03) << 4),
                  static_cast<std::uint8_t>(data.size() & 0xFF),
                  static_cast<std::uint8_t>(data.size() >> 8)};
  packet.insert(packet.end(), data.begin(), data.end());
  return packet;
}

Bytes hciFuzzL2CAP(const Bytes& pdu) {
  Bytes frame = {static_cast<std::uint8_t>(pdu.size()), static_cast<std::uint8_t>(pdu.size() >> 8),
                 0x04, 0x00};
  frame.insert(frame.end(), pdu.begin(), pdu.end());
  return frame;
}

}  // namespace

LUMARO_FUZZ_TARGET(k4t4t_hci_parser)(const std::uint8_t* data, std::size_t size) {
  lumaro::fuzz::FuzzBytes bytes(data, size);
  K4T4THCIParser parser;
  lumaro::MonotonicTime now = lumaro::uptimeAt(std::chrono::seconds(100));
  std::optional<ChromecastRemoteControl> held;
  while (!bytes.done()) {
    const std::uint8_t step = bytes.next();
    Bytes record;
    switch (step & 0x07) {
      case 0:
        if (step & 0x80) {
          const auto serial = bytes.take(bytes.next() % 70);
          parser.identify(serial);
        } else {
          parser.identify(hciFuzzSerial);
        }
        // A new serial drops what is held without an edge; the same one keeps it.
        held = parser.pressed();
        continue;
      case 1:
        parser.beginIdentityWindow(now);
        continue;
      case 2:
        now += std::chrono::milliseconds(50 * (bytes.next() + 1));
        continue;
      case 3: {
        const std::size_t length = bytes.next() | (std::size_t{bytes.next()} << 8);
        const auto raw = bytes.take(length);
        record.assign(raw.begin(), raw.end());
        break;
      }
      case 4:
        record = packetLoggerRecord(0x02, hciFuzzACL(step, hciFuzzL2CAP({0x0A, 0x2A, 0x00})));
        break;
      case 5: {
        Bytes response = {0x0B};
        response.insert(response.end(), hciFuzzSerial.begin(), hciFuzzSerial.end());
        record = packetLoggerRecord(0x03, hciFuzzACL(step, hciFuzzL2CAP(response)));
        break;
      }
      case 6: {
        // A notification on the button attribute, cut or padded; or a fragment of any bytes.
        const auto value = bytes.take(bytes.next() % 6);
        Bytes pdu = {static_cast<std::uint8_t>(step & 0x08 ? 0x1D : 0x1B), 0x2B, 0x00};
        pdu.insert(pdu.end(), value.begin(), value.end());
        record = packetLoggerRecord(0x03, hciFuzzACL(step, step & 0x40 ? pdu : hciFuzzL2CAP(pdu)));
        break;
      }
      default:
        record = packetLoggerRecord(
            0x01, Bytes{0x05, 0x04, static_cast<std::uint8_t>(step & 0x08),
                        static_cast<std::uint8_t>(0x40 + ((step >> 4) & 0x03)), 0x00, 0x13});
        break;
    }
    for (const K4T4THCIParser::Edge& edge : parser.consume(record, now)) {
      if (edge.phase == ChromecastRemoteControlPhase::began) {
        hciFuzzCheck(!held);
        held = edge.control;
      } else {
        hciFuzzCheck(held == edge.control);
        held.reset();
      }
    }
    hciFuzzCheck(held == parser.pressed());
    hciFuzzCheck(!parser.handle() || *parser.handle() <= 0x0FFF);
    hciFuzzCheck(parser.readRequests().size() <= K4T4THCIParser::kMaximumHandles);
  }
  return 0;
}
