// The remote's GATT exchange: services and characteristics, the identity check, the capability
// negotiation, the values the remote sends and the writes to it.

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Kestrune/bluetooth/ATVVProtocol.h"
#include "Kestrune/chromecast_driver/K4T4TBluetoothBridge.h"
#include "Kestrune/chromecast_driver/K4T4THIDReport.h"
#include "Platform/text/Unicode.h"

namespace kestrune {

using lumaro::platform::GattProperty;
using lumaro::platform::GattWriteType;

namespace {

// A Device Information text; absent when the value is not valid UTF-8.
std::optional<std::string> deviceInformationText(const lumaro::Bytes& value) {
  std::string text(value.begin(), value.end());
  if (lumaro::platform::text::repairedUtf8(text) != text)
    return std::nullopt;
  return text;
}

// The PnP ID's vendor ID source: 2 when the USB Implementers Forum assigned the vendor ID.
constexpr std::uint8_t usbVendorIDSource = 2;

}  // namespace

void K4T4TBluetoothBridge::peripheralDidDiscoverServices(
    Peripheral& peripheral, const std::optional<lumaro::SystemError>& error) {
  if (!isCurrent(peripheral) || error)
    return;
  const auto services = peripheral.services();
  if (!services || std::none_of(services->begin(), services->end(),
                                [](const auto& service) { return service.uuid == serviceUUID(); }))
    return;
  // Without a Device Information service the connection waits for the initialization timeout.
  for (const auto& service : *services) {
    if (service.uuid == disUUID()) {
      peripheral.discoverCharacteristics(
          std::vector<lumaro::Uuid>{modelNumberUUID(), manufacturerNameUUID(), pnpIDUUID(),
                                    serialUUID()},
          service);
      return;
    }
  }
}

void K4T4TBluetoothBridge::peripheralDidDiscoverCharacteristics(
    Peripheral& peripheral, const lumaro::platform::GattService& service,
    const std::optional<lumaro::SystemError>& error) {
  if (!isCurrent(peripheral) || error || !service.characteristics)
    return;
  const auto& characteristics = *service.characteristics;
  if (service.uuid == disUUID()) {
    link_.hasPnPCharacteristic =
        std::any_of(characteristics.begin(), characteristics.end(),
                    [](const Characteristic& found) { return found.uuid == pnpIDUUID(); });
    link_.serialCharacteristic.reset();
    for (const Characteristic& found : characteristics) {
      if (found.uuid == serialUUID() && found.properties.contains(GattProperty::read)) {
        link_.serialCharacteristic = found;
        break;
      }
    }
  }
  for (const Characteristic& found : characteristics) {
    if (found.uuid == modelNumberUUID() || found.uuid == manufacturerNameUUID() ||
        found.uuid == pnpIDUUID()) {
      peripheral.readValue(found);
    } else if (found.uuid == transmitUUID()) {
      link_.transmit = found;
    } else if (found.uuid == audioUUID()) {
      link_.audio = found;
      peripheral.setNotifyValue(true, found);
    } else if (found.uuid == controlUUID()) {
      link_.control = found;
      peripheral.setNotifyValue(true, found);
    }
  }
  negotiate();
}

void K4T4TBluetoothBridge::peripheralDidUpdateNotificationState(
    Peripheral& peripheral, const Characteristic& characteristic,
    const std::optional<lumaro::SystemError>& error) {
  if (!isCurrent(peripheral))
    return;
  if (error) {
    fail("K4T4T LINK phase=failed reason=subscription_failed");
    return;
  }
  if (link_.audio && characteristic.handle == link_.audio->handle)
    link_.audioNotifying = characteristic.isNotifying;
  else if (link_.control && characteristic.handle == link_.control->handle)
    link_.controlNotifying = characteristic.isNotifying;
  negotiate();
}

void K4T4TBluetoothBridge::peripheralDidUpdateValue(
    Peripheral& peripheral, const Characteristic& characteristic,
    const std::optional<lumaro::SystemError>& error) {
  if (!isCurrent(peripheral) || error || !characteristic.value)
    return;
  const lumaro::Bytes& value = *characteristic.value;
  if (characteristic.uuid == modelNumberUUID()) {
    link_.model = deviceInformationText(value);
    verifyIdentity();
  } else if (characteristic.uuid == manufacturerNameUUID()) {
    link_.manufacturer = deviceInformationText(value);
    verifyIdentity();
  } else if (characteristic.uuid == pnpIDUUID()) {
    link_.pnpID = value;
    verifyIdentity();
  } else if (characteristic.uuid == serialUUID()) {
    serialValue(characteristic, value);
  } else if (characteristic.uuid == controlUUID()) {
    if (link_.admitted)
      controlValue(value);
  } else if (characteristic.uuid == audioUUID()) {
    if (link_.admitted) {
      voice_->audio(value, uptime());
      armIdleTimeout();
      armTailDrain();
    }
  }
}

void K4T4TBluetoothBridge::peripheralDidWriteValue(
    Peripheral& peripheral, const Characteristic&,
    const std::optional<lumaro::SystemError>& error) {
  if (isCurrent(peripheral) && error)
    fail("K4T4T WRITE phase=failed reason=transport_error");
}

void K4T4TBluetoothBridge::verifyIdentity() {
  if (!peripheral_ || link_.admitted)
    return;
  bool accepted = false;
  if (link_.pnpID) {
    // The PnP ID names the vendor and product outright, so it alone decides.
    accepted = K4T4TVoiceSession::matchesPnP(*link_.pnpID);
  } else if (link_.hasPnPCharacteristic || !link_.model || !link_.manufacturer) {
    return;
  } else {
    accepted = K4T4TVoiceSession::matches(link_.model, link_.manufacturer);
  }
  if (!accepted) {
    if (rejected_.size() < kRejectedLimit)
      rejected_.insert(peripheral_->identifier());
    log("K4T4T IDENTITY phase=rejected reason=dis_mismatch");
    clearConnection();
    discover();
    return;
  }
  link_.admitted = true;
  log("K4T4T IDENTITY phase=accepted model=k4t4t");
  const auto services = peripheral_->services();
  if (!services)
    return;
  for (const auto& service : *services) {
    if (service.uuid == serviceUUID())
      peripheral_->discoverCharacteristics(
          std::vector<lumaro::Uuid>{transmitUUID(), audioUUID(), controlUUID()}, service);
  }
}

void K4T4TBluetoothBridge::negotiate() {
  if (!link_.admitted || !link_.transmit || !link_.audioNotifying || !link_.controlNotifying ||
      link_.requestedCapabilities)
    return;
  link_.requestedCapabilities = true;
  write(lumaro::Bytes(ATVVProtocol::getCapabilitiesV10.begin(),
                      ATVVProtocol::getCapabilitiesV10.end()));
}

void K4T4TBluetoothBridge::controlValue(const lumaro::Bytes& value) {
  if (value.empty() || value[0] != ATVVProtocol::capabilitiesAnswerType) {
    voice_->control(value, uptime());
    armIdleTimeout();
    armTailDrain();
    return;
  }
  // One capability response per connection counts; a repeated one is ignored.
  if (voice_->capabilities())
    return;
  if (!link_.requestedCapabilities || !voice_->acceptCapabilities(value)) {
    clearConnection();
    setStatus(ChromecastLinkStatus::Unsupported{"invalid_capabilities"});
    return;
  }
  initializationTimeout_.cancel();
  capabilitiesChanged_.emit(ChromecastDeclaredCapabilities::controlEdges |
                            ChromecastDeclaredCapabilities::voiceStream);
  // A subscriber may have stopped the bridge.
  if (!peripheral_)
    return;
  setStatus(ChromecastLinkStatus::Connected{peripheral_->name().value_or("Chromecast Remote")});
  requestHCIIdentityRead();
}

void K4T4TBluetoothBridge::serialValue(const Characteristic& characteristic,
                                       const lumaro::Bytes& value) {
  if (!hciIdentityReadEnabled_ || !supportsHCIButtonChannel() ||
      characteristic.handle != link_.serialCharacteristic->handle ||
      value.size() < kMinimumSerialBytes || value.size() > kMaximumSerialBytes)
    return;
  hciIdentityRead_.emit(value);
}

void K4T4TBluetoothBridge::write(const lumaro::Bytes& bytes) {
  if (!link_.admitted || !peripheral_ || !link_.transmit)
    return;
  if (link_.transmit->properties.contains(GattProperty::write)) {
    peripheral_->writeValue(bytes, *link_.transmit, GattWriteType::withResponse);
  } else if (peripheral_->canSendWriteWithoutResponse()) {
    peripheral_->writeValue(bytes, *link_.transmit, GattWriteType::withoutResponse);
  } else {
    log("K4T4T WRITE phase=failed reason=backpressure");
    // The MIC_CLOSE this cancellation sends meets the same wall and cancels nothing further.
    if (bytes.empty() || bytes[0] != ATVVProtocol::microphoneCloseType)
      voice_->cancel("write_backpressure", uptime(), 0);
  }
}

bool K4T4TBluetoothBridge::supportsHCIButtonChannel() const {
  if (!link_.admitted || !std::holds_alternative<ChromecastLinkStatus::Connected>(status_.value) ||
      !link_.serialCharacteristic)
    return false;
  if (identifyK4T4THIDLayout(link_.model, link_.manufacturer) == K4T4THIDLayout::jieli)
    return true;
  return link_.pnpID && K4T4TVoiceSession::matchesPnP(*link_.pnpID) &&
         (*link_.pnpID)[0] == usbVendorIDSource;
}

void K4T4TBluetoothBridge::requestHCIIdentityRead() {
  if (hciIdentityReadEnabled_ && supportsHCIButtonChannel())
    peripheral_->readValue(*link_.serialCharacteristic);
}

}  // namespace kestrune
