#include "Platform/bluetooth/sim/SimChromecastVoiceRemote.h"

#include <utility>

namespace lumaro::platform {

Uuid SimChromecastVoiceRemote::pnpIDUuid() {
  return bluetoothUuid(0x2A50);
}
Uuid SimChromecastVoiceRemote::serialNumberUuid() {
  return bluetoothUuid(0x2A25);
}

SimChromecastVoiceRemote::Setup SimChromecastVoiceRemote::google(Uuid identifier) {
  Setup setup;
  setup.identifier = identifier;
  setup.modelNumber = "a0";
  setup.manufacturerName = "Google Inc.";
  setup.hasPnPID = true;
  setup.pnpID = Bytes{0x02, 0xD1, 0x18, 0x50, 0x94, 0x00, 0x01};
  setup.serialNumber = bytesOf("G4T0A1B2C3D4E5F6");
  return setup;
}

SimChromecastVoiceRemote::Setup SimChromecastVoiceRemote::jieli(Uuid identifier) {
  Setup setup;
  setup.identifier = identifier;
  setup.modelNumber = "hid_mouse";
  setup.manufacturerName = "zhuhai_jieli";
  setup.serialNumber = bytesOf("JL0123456789");
  return setup;
}

SimChromecastVoiceRemote::SimChromecastVoiceRemote(SimBluetoothLowEnergy& host, Setup setup)
    : SimATVVRemote(host,
                    Presence{setup.identifier, setup.name, setup.advertisedName,
                             setup.advertisesVoiceService, setup.bonded, setup.linkedToSystem},
                    setup.transmitTakesWriteWithResponse
                        ? GattProperty::write | GattProperty::writeWithoutResponse
                        : GattProperties(GattProperty::writeWithoutResponse),
                    setup.capabilities) {
  handles_.transmit = voiceHandles().command;
  handles_.audio = voiceHandles().audio;
  handles_.control = voiceHandles().control;

  const auto information = peripheral().addService(deviceInformationServiceUuid());
  if (setup.modelNumber) {
    handles_.modelNumber = peripheral().addCharacteristic(
        information, modelNumberUuid(), GattProperty::read, bytesOf(*setup.modelNumber));
  }
  if (setup.manufacturerName) {
    handles_.manufacturerName = peripheral().addCharacteristic(
        information, manufacturerNameUuid(), GattProperty::read, bytesOf(*setup.manufacturerName));
  }
  if (setup.hasPnPID) {
    handles_.pnpID = peripheral().addCharacteristic(information, pnpIDUuid(), GattProperty::read,
                                                    std::move(setup.pnpID));
  }
  if (setup.serialNumber) {
    handles_.serialNumber = peripheral().addCharacteristic(
        information, serialNumberUuid(),
        setup.serialNumberReadable ? GattProperties(GattProperty::read) : GattProperties(),
        std::move(setup.serialNumber));
  }
  appear();
}

}  // namespace lumaro::platform
