#pragma once

// The records a PacketLogger trace holds for the Chromecast remote on one HCI connection: the
// Mac's Read Request for the serial number, the remote's Read Response, its button
// notifications on attribute 0x002B (a consumer usage, 0 for the release) and the
// connection's end. Pure.

#include <cstdint>

#include "Foundation/Bytes.h"
#include "tests/support/PacketLoggerWriter.h"

namespace kestrune::test {

inline lumaro::Bytes hciSerialReadRequest(std::uint16_t handle) {
  return lumaro::test::pklgRecord(
      0x02, lumaro::test::aclPacket(handle, 0, lumaro::test::hexBytes("03 00 04 00 0A 2A 00")));
}

inline lumaro::Bytes hciReceived(std::uint16_t handle, const lumaro::Bytes& pdu) {
  return lumaro::test::pklgRecord(
      0x03, lumaro::test::aclPacket(handle, 2, lumaro::test::l2capFrame(pdu)));
}

inline lumaro::Bytes hciSerialResponse(std::uint16_t handle, const lumaro::Bytes& serial) {
  return hciReceived(handle, lumaro::test::joined({lumaro::test::hexBytes("0B"), serial}));
}

inline lumaro::Bytes hciButtonNotification(std::uint16_t handle, std::uint16_t usage) {
  return hciReceived(handle, {0x1B, 0x2B, 0x00, static_cast<std::uint8_t>(usage & 0xFF),
                              static_cast<std::uint8_t>(usage >> 8)});
}

inline lumaro::Bytes hciDisconnection(std::uint16_t handle) {
  return lumaro::test::pklgRecord(
      0x01, lumaro::Bytes{0x05, 0x04, 0x00, static_cast<std::uint8_t>(handle & 0xFF),
                          static_cast<std::uint8_t>(handle >> 8), 0x13});
}

}  // namespace kestrune::test
