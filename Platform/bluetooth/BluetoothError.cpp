#include "Platform/bluetooth/BluetoothError.h"

namespace lumaro::platform {

namespace {

std::string_view describe(BluetoothHostError error) {
  switch (error) {
    case BluetoothHostError::unknown:
      return "Unknown error.";
    case BluetoothHostError::invalidParameters:
      return "The specified parameters are invalid.";
    case BluetoothHostError::invalidHandle:
      return "The specified attribute handle is invalid.";
    case BluetoothHostError::notConnected:
      return "The device is not currently connected.";
    case BluetoothHostError::outOfSpace:
      return "The device has run out of space to complete the intended operation.";
    case BluetoothHostError::operationCancelled:
      return "The operation was cancelled.";
    case BluetoothHostError::connectionTimeout:
      return "The connection has timed out unexpectedly.";
    case BluetoothHostError::peripheralDisconnected:
      return "The specified device has disconnected from us.";
    case BluetoothHostError::uuidNotAllowed:
      return "The specified UUID is not allowed for this operation.";
    case BluetoothHostError::alreadyAdvertising:
      return "The peripheral is already advertising.";
    case BluetoothHostError::connectionFailed:
      return "The connection has failed unexpectedly.";
    case BluetoothHostError::connectionLimitReached:
      return "The system has reached the connection limit.";
    case BluetoothHostError::unknownDevice:
      return "Unknown device.";
    case BluetoothHostError::operationNotSupported:
      return "The operation is not supported.";
    case BluetoothHostError::peerRemovedPairingInformation:
      return "Peer removed pairing information.";
    case BluetoothHostError::encryptionTimedOut:
      return "The encryption has timed out.";
  }
  return "Unknown error.";
}

std::string_view describe(GattAttributeError error) {
  switch (error) {
    case GattAttributeError::invalidHandle:
      return "The handle is invalid.";
    case GattAttributeError::readNotPermitted:
      return "Reading is not permitted.";
    case GattAttributeError::writeNotPermitted:
      return "Writing is not permitted.";
    case GattAttributeError::invalidPdu:
      return "The command is invalid.";
    case GattAttributeError::insufficientAuthentication:
      return "Authentication is insufficient.";
    case GattAttributeError::requestNotSupported:
      return "The request is not supported.";
    case GattAttributeError::invalidOffset:
      return "The offset is invalid.";
    case GattAttributeError::insufficientAuthorization:
      return "Authorization is insufficient.";
    case GattAttributeError::attributeNotFound:
      return "The attribute could not be found.";
    case GattAttributeError::invalidAttributeValueLength:
      return "The value's length is invalid.";
    case GattAttributeError::unlikelyError:
      return "The request has failed unexpectedly.";
    case GattAttributeError::insufficientEncryption:
      return "Encryption is insufficient.";
  }
  return "The request has failed unexpectedly.";
}

}  // namespace

SystemError bluetoothHostError(BluetoothHostError error) {
  return {std::string(kBluetoothHostErrorDomain), static_cast<long long>(error),
          std::string(describe(error))};
}

SystemError bluetoothAttributeError(GattAttributeError error) {
  return {std::string(kBluetoothAttributeErrorDomain), static_cast<long long>(error),
          std::string(describe(error))};
}

}  // namespace lumaro::platform
