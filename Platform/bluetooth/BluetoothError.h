#pragma once

// The errors a Bluetooth operation completes with, as SystemError: the host's or the attribute
// protocol's domain and code, which log lines carry, and the standard description, which may be
// shown to the user.

#include <string_view>

#include "Foundation/SystemError.h"

namespace lumaro::platform {

// Codes of the host's own Bluetooth errors, with the host's numbering.
enum class BluetoothHostError {
  unknown = 0,
  invalidParameters = 1,
  invalidHandle = 2,
  notConnected = 3,
  outOfSpace = 4,
  operationCancelled = 5,
  connectionTimeout = 6,
  peripheralDisconnected = 7,
  uuidNotAllowed = 8,
  alreadyAdvertising = 9,
  connectionFailed = 10,
  connectionLimitReached = 11,
  unknownDevice = 12,
  operationNotSupported = 13,
  peerRemovedPairingInformation = 14,
  encryptionTimedOut = 15,
};

// Attribute protocol errors a peripheral answers with, numbered as on the wire.
enum class GattAttributeError {
  invalidHandle = 0x01,
  readNotPermitted = 0x02,
  writeNotPermitted = 0x03,
  invalidPdu = 0x04,
  insufficientAuthentication = 0x05,
  requestNotSupported = 0x06,
  invalidOffset = 0x07,
  insufficientAuthorization = 0x08,
  attributeNotFound = 0x0A,
  invalidAttributeValueLength = 0x0D,
  unlikelyError = 0x0E,
  insufficientEncryption = 0x0F,
};

inline constexpr std::string_view kBluetoothHostErrorDomain = "CBErrorDomain";
inline constexpr std::string_view kBluetoothAttributeErrorDomain = "CBATTErrorDomain";

// The host error with its standard description.
SystemError bluetoothHostError(BluetoothHostError error);
// The attribute error with its standard description.
SystemError bluetoothAttributeError(GattAttributeError error);

}  // namespace lumaro::platform
