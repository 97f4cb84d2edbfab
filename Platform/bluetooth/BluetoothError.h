#pragma once

// The error a Bluetooth operation completes with: the host's domain and code, which log lines
// carry, and a description that may be shown to the user.

#include <string>
#include <string_view>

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

struct BluetoothError {
  static constexpr std::string_view hostDomain = "CBErrorDomain";
  static constexpr std::string_view attributeDomain = "CBATTErrorDomain";

  std::string domain;
  long long code = 0;
  std::string description;

  // The host error with its standard description.
  static BluetoothError host(BluetoothHostError error);
  // The attribute error with its standard description.
  static BluetoothError attribute(GattAttributeError error);

  friend bool operator==(const BluetoothError&, const BluetoothError&) = default;
};

}  // namespace lumaro::platform
